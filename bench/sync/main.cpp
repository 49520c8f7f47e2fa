// A content set installed by the update cycle from the management-server
// fixture (in a child process on the loopback), against the same set fetched
// with curl, checked with md5sum and moved with mv, file by file, in the same
// run; and the peak memory of this process, which runs the whole synchronisation
// window. Headless.
//
//   bench_sync [files] [total MB] [tick ms]
//   (defaults 200, 500 and 1; the device's own tick is 1000 ms, see
//   docs/PERFORMANCE.md)

#include "../benchfiles.h"
#include "classversion.h"
#include "cyclepace.h"
#include "fakebin.h"
#include "fendra.h"
#include "filechecksum.h"
#include "managementserver.h"
#include "tempdatadir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The account and serial tie the server child's media and player file to the box file stored for
// the window, so both processes must use the same pair.
const QString kAccount = QStringLiteral("ACME");
const QString kSerial = QStringLiteral("K100");

using bench::peakRssKb;
using bench::writePatternFile;

// The server child: the device's player file names every file of the folder.
int serve(const QString &folder)
{
    // Runs in the child process: it loads every file of the folder into the server in name order
    // and serves them until it is killed.
    ManagementServer server;
    server.http().setRecordBodies(false);
    if (!server.listen())
        return 1;
    QStringList names, sums;
    // Each file is registered as "IMAGE/<name>", and the value setMedia returns is collected in
    // the same order, so the two '|'-joined lists in the player file line up entry by entry.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile f(folder + QLatin1Char('/') + name);
        // An unreadable file ends the child with 1 before it prints its domain, so the parent's
        // wait for that first line runs out.
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        names << QStringLiteral("IMAGE/") + name;
        sums << server.setMedia(kAccount, names.last(), f.readAll());
    }
    server.setPlaylistList(kAccount, kSerial, {});
    server.setPlayerFile(QStringLiteral("qo_%1/%2").arg(kAccount, kSerial),
                         {{QStringLiteral("SLIDENAMEIMAGE"), names.join(QLatin1Char('|'))},
                          {QStringLiteral("SLIDENAMEIMAGECHK"), sums.join(QLatin1Char('|'))}});
    // The parent reads this one line as the base address. The flush sends it at once, because
    // stdout to a pipe is buffered.
    std::printf("%s\n", qPrintable(server.domain()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Runs a program and waits up to 600000 ms (ten minutes). Returns false on a timeout, a crash or a
// non-zero exit code, and copies standard output into output only on success.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The same binary serves as the server child: exactly "--serve <folder>" takes this branch and
    // never reaches the benchmark.
    if (argc == 3 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    // offscreen lets the QApplication that the window needs start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The start of the update cycle runs system tools (sudo, kill...): the test kit's fakes stand in.
    qputenv("PATH", FakeBin::folder().toLocal8Bit() + ':' + qgetenv("PATH"));
    QApplication app(argc, argv);
    bench::silenceLogs();
    // A missing argument takes the fallback. Text that is not a number reads as 0, which the qMax
    // calls raise to 1 for the file count and the tick.
    const auto argument = [&](int i, qint64 fallback) { return argc > i ? QByteArray(argv[i]).toLongLong() : fallback; };
    const int fileCount = int(qMax<qint64>(1, argument(1, 200)));
    const qint64 totalMb = argument(2, 500);
    const int tickMs = int(qMax<qint64>(1, argument(3, 1)));
    // Integer split of the total: with the defaults, 500 * 1048576 / 200 gives 2621440 bytes,
    // printed as 2560 KB per file. Any remainder is dropped.
    const qint64 fileBytes = totalMb * 1024 * 1024 / fileCount;

    TempDataDir data;
    data.setPlatform(QStringLiteral("ubuntu"));
    FakeBin fake;
    const QString served = data.root() + QStringLiteral("/served");
    QDir().mkpath(served);
    QStringList names;
    for (int i = 0; i < fileCount; ++i) {
        // Zero-padded to four digits: file 7 is "m0007.jpg", so name order matches creation order
        // up to 9999 files.
        names << QStringLiteral("m%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!writePatternFile(served + QLatin1Char('/') + names.last(), fileBytes, i)) {
            std::fprintf(stderr, "cannot write the test files\n");
            return 1;
        }
    }
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), served});
    // Waits up to 120 s for the child's domain line, which the child prints only after it has
    // loaded the whole set into memory.
    if (!server.waitForReadyRead(120000)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const QString domain = QString::fromLatin1(server.readLine().trimmed());
    QDir(served).removeRecursively(); // the server holds the set in memory

    // Set before the window is built below, with both domain globals pointing at the child's
    // address.
    classVersion::MARQUE = QStringLiteral("TALVO");
    classVersion::NOMDEDOMAINE = domain;
    classVersion::NOMDEDOMAINEDATETIME = domain;
    ManagementServer::storeBoxFile(data, kAccount, kSerial);
    // Peak resident size before the window exists, the baseline for the figure taken after the
    // install.
    const qint64 rssStart = peakRssKb();

    // The update cycle: from the window's start to the end of its first install.
    ::sync();
    // The sync just before this flushes the test files' dirty pages, so their writeback does not
    // land in the timed window.
    QElapsedTimer clock;
    clock.start();
    // Stays -1 when status 2 never arrives within the 30-minute cap (1800000 ms); the report and
    // the exit code treat that as a failure.
    double playerSeconds = -1;
    {
        // Scoped so the window is destroyed before the curl runs start; the peak read after the
        // block still includes what the window used.
        FENDRA window;
        runCycleAtTestPace(window, tickMs);
        QEventLoop loop;
        // Only status 2 stops the loop, and elapsed() is read inside the handler, so the time runs
        // from the window's start to that status.
        QObject::connect(&window, &FENDRA::signalStatus, &loop, [&](int status) {
            if (status == 2) {
                playerSeconds = clock.elapsed() / 1000.0;
                loop.quit();
            }
        });
        QTimer::singleShot(1800000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const qint64 rssPlayer = peakRssKb();
    // Counts the files of the set present under VARNELLE/IMAGE in the data folder. The exit code
    // requires all of them.
    int installed = 0;
    for (const QString &name : qAsConst(names))
        installed += QFileInfo::exists(data.dataFile(QStringLiteral("VARNELLE/IMAGE/") + name)) ? 1 : 0;

    // curl, md5sum and mv, file by file, then a sync of the set.
    const QString download = data.root() + QStringLiteral("/curl/download/");
    const QString target = data.root() + QStringLiteral("/curl/player/");
    QDir().mkpath(download);
    QDir().mkpath(target);
    ::sync();
    clock.restart();
    // Once a step fails, the && chain skips curl, md5sum and mv for every later file, so
    // curlSeconds then covers only part of the set.
    bool curlOk = true;
    QStringList moved;
    for (const QString &name : qAsConst(names)) {
        const QString file = download + name;
        QByteArray sum;
        // -f makes curl exit non-zero on an HTTP error status, so a missing file fails run()
        // instead of leaving an error page to be checksummed.
        curlOk = curlOk && run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), file,
                                                        domain + QStringLiteral("zembo/qo_") + kAccount
                                                            + QStringLiteral("/IMAGE/") + name})
            && run(QStringLiteral("md5sum"), {file}, &sum) && !sum.isEmpty()
            && run(QStringLiteral("mv"), {file, target + name});
        moved << target + name;
    }
    const double curlSeconds = clock.elapsed() / 1000.0;
    // The clock is not restarted here, so curlSyncSeconds includes curlSeconds plus the sync.
    const bool synced = run(QStringLiteral("sync"), QStringList{QStringLiteral("-d")} + moved);
    const double curlSyncSeconds = clock.elapsed() / 1000.0;

    // The same with one process each: curl over one connection for the whole
    // set, one md5sum, one mv. Process starts no longer count.
    const QString batchDownload = data.root() + QStringLiteral("/batch/download/");
    const QString batchTarget = data.root() + QStringLiteral("/batch/player/");
    QDir().mkpath(batchDownload);
    QDir().mkpath(batchTarget);
    // Each file adds an -o/url pair to this one argument list, so a single curl process fetches
    // the whole set.
    QStringList curlArguments{QStringLiteral("-s"), QStringLiteral("-f")};
    QStringList fetched;
    for (const QString &name : qAsConst(names)) {
        fetched << batchDownload + name;
        curlArguments << QStringLiteral("-o") << fetched.last()
                      << domain + QStringLiteral("zembo/qo_") + kAccount + QStringLiteral("/IMAGE/") + name;
    }
    ::sync();
    clock.restart();
    QByteArray sums;
    // md5sum prints one line per file, so a line count other than fileCount marks the batch as
    // failed. mv gets the directory last and moves every fetched file into it.
    const bool batchOk = run(QStringLiteral("curl"), curlArguments) && run(QStringLiteral("md5sum"), fetched, &sums)
        && sums.count('\n') == fileCount && run(QStringLiteral("mv"), fetched + QStringList{batchTarget});
    const double batchSeconds = clock.elapsed() / 1000.0;
    QStringList batchMoved;
    for (const QString &name : qAsConst(names))
        batchMoved << batchTarget + name;
    const bool batchSynced = run(QStringLiteral("sync"), QStringList{QStringLiteral("-d")} + batchMoved);
    // Measured from the same restart as batchSeconds, so it includes the batch as well as the
    // sync.
    const double batchSyncSeconds = clock.elapsed() / 1000.0;
    // The child serves until it is killed; waitForFinished reaps it before the report.
    server.kill();
    server.waitForFinished();

    std::printf("set: %d files, %lld MB (%lld KB each), tick %d ms\n", fileCount, totalMb, fileBytes / 1024, tickMs);
    std::printf("update cycle (start to install, synced): %.3f s, %d of %d files installed\n", playerSeconds, installed,
                fileCount);
    std::printf("curl + md5sum + mv: %.3f s%s; with a final sync: %.3f s%s\n", curlSeconds, curlOk ? "" : " (FAILED)",
                curlSyncSeconds, synced ? "" : " (sync FAILED)");
    // Ratios are printed only when both timings are positive, so a failed or timed-out update
    // cycle never yields a negative ratio.
    if (playerSeconds > 0 && curlSeconds > 0)
        std::printf("ratio update cycle / (curl + md5sum + mv): %.2f; / (the same + sync): %.2f\n",
                    playerSeconds / curlSeconds, playerSeconds / curlSyncSeconds);
    std::printf("one curl, one md5sum, one mv: %.3f s%s; with a final sync: %.3f s%s\n", batchSeconds,
                batchOk ? "" : " (FAILED)", batchSyncSeconds, batchSynced ? "" : " (sync FAILED)");
    if (playerSeconds > 0 && batchSeconds > 0)
        std::printf("ratio update cycle / (one curl + md5sum + mv): %.2f; / (the same + sync): %.2f\n",
                    playerSeconds / batchSeconds, playerSeconds / batchSyncSeconds);
    std::printf("peak RSS: %.1f MB before the window, %.1f MB after the install\n", rssStart / 1024.0,
                rssPlayer / 1024.0);
    // The exit status covers only the update cycle and the file-by-file curl run; the batch and
    // sync results appear only in the printed report.
    return playerSeconds > 0 && installed == fileCount && curlOk ? 0 : 1;
}
