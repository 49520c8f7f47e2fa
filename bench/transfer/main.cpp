// Download and upload throughput of the transfer thread against curl, through
// the test kit's HTTP server running in a child process on the loopback, and
// the peak memory of this process. Headless: needs no display.
//
//   bench_transfer [large MB] [files] [file KB] [rounds] [upload MB]
//   (defaults 256, 500, 200, 7 and 64)
//
// Each case runs `rounds` alternated pairs (worker first, then curl first) and
// reports the median and the range. Every run writes new files, with a sync
// before it so that no run inherits another's dirty pages. The content set is
// also fetched with a PAC copy present, one whose answers are kept per host
// and one that reads the clock (evaluated for every request).

#include "../benchfiles.h"
#include "controller.h"
#include "durability.h"
#include "settingsfile.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

using bench::peakRssKb;
using bench::writePatternFile;

// Seconds a program takes, or -1 when it fails.
double runSeconds(const QString &program, const QStringList &arguments)
{
    // The clock starts before the process, so process startup is part of the time. A ten-minute
    // timeout or a non-zero exit code counts as failure, and the program's standard error is
    // printed.
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    return clock.elapsed() / 1000.0;
}

// Downloads urls one after the other (the next request once the previous one
// reported 2), as the update cycle does; seconds until the last one ended, or -1.
double workerSeconds(Controller &controller, const QStringList &urls, const QString &folder, bool deferred)
{
    // Sequential: the next request is emitted from the status handler only after the previous one
    // reported its end, so one download runs at a time.
    QEventLoop loop;
    int next = 0;
    bool failed = false;
    // deferred picks the other request signal, which the set benchmark follows with one
    // makeDurable call. next always indexes the url about to be sent.
    const auto request = [&] {
        if (deferred)
            emit controller.signalurltodownloadDeferred(urls.at(next), folder, 0);
        else
            emit controller.signalurltodownload(urls.at(next), folder, 0);
        ++next;
    };
    auto connection = QObject::connect(&controller, &Controller::signalHTTPStatus, &loop,
                                       [&](const QString &name, int value) {
                                           // Only the download flag counts, and values below 2 are
                                           // progress. A value of 2 is success; any higher value
                                           // marks the run failed and ends it.
                                           if (name != QLatin1String("m_FLAG_FichierTelecharge") || value < 2)
                                               return;
                                           failed = failed || value != 2;
                                           // After the last url's answer, next equals urls.size()
                                           // and the loop ends. With three urls, the handler sends
                                           // urls 1 and 2 and quits on the third answer.
                                           if (failed || next == urls.size())
                                               loop.quit();
                                           else
                                               request();
                                       });
    QElapsedTimer clock;
    clock.start();
    request();
    loop.exec();
    // Disconnected so that the handler, which captures this call's locals, cannot run during a
    // later call.
    QObject::disconnect(connection);
    // Returns -1 when any download failed, otherwise the seconds from the first request to the
    // last answer.
    return failed ? -1 : clock.elapsed() / 1000.0;
}

// Emits one upload of DATA/up.bin and waits for the upload flag to reach 2 or more. Only 2 counts
// as success; any other final value gives -1.
double uploadSeconds(Controller &controller)
{
    QEventLoop loop;
    int result = 0;
    auto connection = QObject::connect(&controller, &Controller::signalHTTPStatus, &loop,
                                       [&](const QString &name, int value) {
                                           if (name == QLatin1String("m_FLAG_FichierEnvoye") && value >= 2) {
                                               result = value;
                                               loop.quit();
                                           }
                                       });
    QElapsedTimer clock;
    clock.start();
    emit controller.signalurltoUpload(QStringLiteral("x/up.bin"), QStringLiteral("DATA/up.bin"), QString(), 2);
    loop.exec();
    QObject::disconnect(connection);
    return result == 2 ? clock.elapsed() / 1000.0 : -1;
}

// Timings of one case across all rounds. A single negative entry marks the whole series failed,
// and main then prints no report.
struct Series
{
    QList<double> values;
    bool failed = false;
    void add(double seconds)
    {
        failed = failed || seconds < 0;
        values.append(seconds);
    }
    double median() const
    {
        // Sorts a copy, so values keeps round order. An odd count takes the middle ({3, 1, 2}
        // gives 2), an even count averages the two middle values ({4, 1, 3, 2} gives 2.5), and an
        // empty series gives 0.
        QList<double> v = values;
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0 : (v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2);
    }
    // low and high give the range printed next to the median; both are 0 for an empty series.
    double low() const { return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Builds one report row: the name left-aligned in 24 columns, then the median, the range, and the
// median divided by reference, which is the worker's median for that case.
QString line(const char *name, const Series &s, double reference)
{
    return QStringLiteral("  %1 median %2 s (%3 - %4 s), %5x the worker's time")
        .arg(QLatin1String(name), -24)
        .arg(s.median(), 0, 'f', 3)
        .arg(s.low(), 0, 'f', 3)
        .arg(s.high(), 0, 'f', 3)
        .arg(s.median() / reference, 0, 'f', 2);
}

// Child process: serves each file of the folder from disk at "/<name>", plus an upload.php route
// that answers OK. It prints its port as its only line, which the parent turns into the base url.
int serve(const QString &folder)
{
    TestHttpServer server;
    server.setRecordBodies(false);
    if (!server.listen())
        return 1;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString &name : files) {
        TestHttpRoute route;
        route.bodyFile = folder + QLatin1Char('/') + name;
        server.route("/" + name.toUtf8(), route);
    }
    server.route("/upload.php", TestHttpRoute::ok("OK", "text/plain"));
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly "--serve <folder>" makes this binary act as the server child.
    if (argc == 3 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    bench::silenceLogs();
    const auto argument = [&](int i, qint64 fallback) { return argc > i ? QByteArray(argv[i]).toLongLong() : fallback; };
    const qint64 largeMb = argument(1, 256);
    const int fileCount = int(argument(2, 500));
    const qint64 fileKb = argument(3, 200);
    // At least one round, so the median and the ratios have a value; the other sizes are used as
    // given.
    const int rounds = int(qMax<qint64>(1, argument(4, 7)));
    const qint64 uploadMb = argument(5, 64);

    TempDataDir data;
    const QString served = data.root() + QStringLiteral("/served");
    QDir().mkpath(served);
    // The large file and the upload source are written once. The upload source sits under DATA/ in
    // the data folder, which is where uploadSeconds names it.
    bool written = writePatternFile(served + QStringLiteral("/big.bin"), largeMb * 1024 * 1024)
        && writePatternFile(data.dataFile(QStringLiteral("DATA/up.bin")), uploadMb * 1024 * 1024);
    QStringList setNames;
    // Stops at the first failed write; the check below then exits before the server starts.
    for (int i = 0; i < fileCount && written; ++i) {
        setNames << QStringLiteral("m%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        written = writePatternFile(served + QLatin1Char('/') + setNames.last(), fileKb * 1024);
    }
    if (!written) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), served});
    // The child prints its port only after it has routed every file; 10 s is allowed for that.
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(server.readLine().trimmed()));
    QStringList setUrls;
    for (const QString &name : qAsConst(setNames))
        setUrls << base + name;

    Controller controller;
    // Hands the controller the server's base url and the DATA/ folder before any transfer; the
    // other strings are fixed test values.
    emit controller.signalInfo(base, QStringLiteral("DATA/"), QStringLiteral("B"), QStringLiteral("M"),
                               QStringLiteral("acc"), QStringLiteral("S1"));
    const qint64 rssStart = peakRssKb();
    const QString scratch = data.root() + QStringLiteral("/curl");
    // Counter shared by every freshFolder call, so each curl run gets its own runN folder under
    // the given root.
    int run = 0;
    // A fresh folder for every run: nobody overwrites a file that a sync just wrote.
    const auto freshFolder = [&](const QString &under) {
        const QString name = QStringLiteral("%1/run%2/").arg(under).arg(++run);
        QDir().mkpath(name);
        return name;
    };
    // Each run deletes its files afterwards, so disk use stays at one run's output.
    const auto forget = [](const QString &folder) { QDir(folder).removeRecursively(); };

    // One large file: the worker (synced at the commit) against curl alone and
    // curl followed by a sync of its file.
    Series largeWorker, largeCurl, largeCurlSync;
    // Even rounds run the worker first and odd rounds run curl first, so any advantage of going
    // second is shared; with 7 rounds the worker goes first four times.
    for (int round = 0; round < rounds; ++round) {
        const auto worker = [&] {
            const QString folder = QStringLiteral("DL/large%1/").arg(round);
            ::sync();
            // The worker's folder is relative to the data folder, so it is removed through
            // dataFile. The round number keeps each round's folder separate.
            largeWorker.add(workerSeconds(controller, {base + QStringLiteral("big.bin")}, folder, false));
            forget(data.dataFile(folder));
        };
        const auto curl = [&] {
            const QString folder = freshFolder(scratch);
            const QString file = folder + QStringLiteral("big.bin");
            ::sync();
            const double plain = runSeconds(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), file,
                                                                    base + QStringLiteral("big.bin")});
            const double synced = runSeconds(QStringLiteral("sync"), {QStringLiteral("-d"), file});
            largeCurl.add(plain);
            // The synced figure is the sum of the two process times, or -1 if either one failed.
            largeCurlSync.add(plain < 0 || synced < 0 ? -1 : plain + synced);
            forget(folder);
        };
        if (round % 2 == 0) {
            worker();
            curl();
        } else {
            curl();
            worker();
        }
    }
    const qint64 rssLarge = peakRssKb();

    // A content set: many small files over one connection. The worker downloads
    // them one by one without a sync each and makes the set durable at the end,
    // as the update cycle does; curl gets them in one run and one sync follows.
    // The worker with a sync per file is given for comparison.
    Series setWorker, setWorkerEach, setCurl, setCurlSync;
    for (int round = 0; round < rounds; ++round) {
        const auto worker = [&] {
            const QString folder = QStringLiteral("DL/set%1/").arg(round);
            ::sync();
            QElapsedTimer clock;
            clock.start();
            // Timing starts before the fetch and stops after makeDurable, so the set figure
            // includes making every file durable in one step.
            const double fetched = workerSeconds(controller, setUrls, folder, true);
            QStringList files;
            for (const QString &name : qAsConst(setNames))
                files << data.dataFile(folder + name);
            const bool durable = korvo::durability::makeDurable(files);
            // A failed fetch or a false result from makeDurable records -1 and fails the series.
            setWorker.add(fetched < 0 || !durable ? -1 : clock.elapsed() / 1000.0);
            forget(data.dataFile(folder));
        };
        const auto workerEach = [&] {
            const QString folder = QStringLiteral("DL/each%1/").arg(round);
            ::sync();
            setWorkerEach.add(workerSeconds(controller, setUrls, folder, false));
            forget(data.dataFile(folder));
        };
        const auto curl = [&] {
            const QString folder = freshFolder(scratch);
            QStringList arguments{QStringLiteral("-s")};
            QStringList files;
            for (int i = 0; i < setNames.size(); ++i) {
                files << folder + setNames.at(i);
                arguments << QStringLiteral("-o") << files.last() << setUrls.at(i);
            }
            ::sync();
            const double plain = runSeconds(QStringLiteral("curl"), arguments);
            // The folder itself is synced after its files, so the new directory entries are
            // covered too.
            const double synced = runSeconds(QStringLiteral("sync"), QStringList{QStringLiteral("-d")} + files
                                                                         + QStringList{folder});
            setCurl.add(plain);
            setCurlSync.add(plain < 0 || synced < 0 ? -1 : plain + synced);
            forget(folder);
        };
        // The three cases alternate: even rounds run worker, curl, then workerEach; odd rounds
        // reverse that order.
        if (round % 2 == 0) {
            worker();
            curl();
            workerEach();
        } else {
            workerEach();
            curl();
            worker();
        }
    }
    const qint64 rssSet = peakRssKb();

    // The same set behind a PAC copy: each request asks the proxy of its host.
    const QString pacCopy = data.dataFile(QStringLiteral("DATA/proxy-vqz.pac"));
    // Both PAC texts answer DIRECT for plain host names and 127.* hosts, so the loopback fetches
    // stay direct and only evaluating the PAC adds time.
    const QByteArray pacDirectHere("function FindProxyForURL(url, host) {\n"
                                   "    if (isPlainHostName(host) || shExpMatch(host, \"127.*\")) return \"DIRECT\";\n");
    const QByteArray pacKept = pacDirectHere + "    return \"PROXY cache.shop:3128\";\n}\n";
    // weekdayRange makes the answer depend on the current day, which is what the clock-reading
    // case measures.
    const QByteArray pacClock =
        pacDirectHere + "    if (weekdayRange(\"SAT\", \"SAT\")) return \"DIRECT\";\n    return \"PROXY cache.shop:3128\";\n}\n";
    Series pacNone, pacKeptSeries, pacClockSeries;
    for (int round = 0; round < rounds; ++round) {
        // An empty pac removes the copy, giving the no-PAC case. A failed atomic write adds -1,
        // which fails the series, and the fetch still runs.
        const auto fetch = [&](Series &series, const QByteArray &pac, const char *name) {
            if (pac.isEmpty())
                QFile::remove(pacCopy);
            else if (!korvo::settingsfile::writeFileAtomically(pacCopy, pac))
                series.add(-1);
            const QString folder = QStringLiteral("DL/%1%2/").arg(QLatin1String(name)).arg(round);
            ::sync();
            // Deferred and without a sync, so the three series differ only in which PAC copy is
            // present.
            series.add(workerSeconds(controller, setUrls, folder, true));
            forget(data.dataFile(folder));
        };
        const auto none = [&] { fetch(pacNone, QByteArray(), "nopac"); };
        const auto kept = [&] { fetch(pacKeptSeries, pacKept, "packept"); };
        const auto clock = [&] { fetch(pacClockSeries, pacClock, "pacclock"); };
        if (round % 2 == 0) {
            none();
            kept();
            clock();
        } else {
            clock();
            kept();
            none();
        }
    }
    // Removed so that no PAC copy is present during the upload runs.
    QFile::remove(pacCopy);

    Series upWorker, upCurl;
    // At most three upload rounds whatever rounds is, with curl first in each round.
    for (int round = 0; round < qMin(rounds, 3); ++round) {
        upCurl.add(runSeconds(QStringLiteral("curl"),
                              // No "Expect: 100-continue": curl would wait a second for an answer the server never sends.
                              {QStringLiteral("-s"), QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-F"),
                               QStringLiteral("file=@") + data.dataFile(QStringLiteral("DATA/up.bin")),
                               base + QStringLiteral("upload.php?Upload_Path=x/&Time=000000")}));
        upWorker.add(uploadSeconds(controller));
    }
    // The last peak is read before the child is stopped.
    const qint64 rssEnd = peakRssKb();
    server.kill();
    server.waitForFinished();

    // Any failed series ends the run with exit 1 before the report, so every median below comes
    // from successful timings only.
    if (largeWorker.failed || largeCurl.failed || largeCurlSync.failed || setWorker.failed || setWorkerEach.failed
        || setCurl.failed || setCurlSync.failed || upWorker.failed || upCurl.failed || pacNone.failed
        || pacKeptSeries.failed || pacClockSeries.failed) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    QTextStream out(stdout);
    // MB/s is largeMb divided by the worker's median. A "speed against curl" above 1 means the
    // worker was faster.
    out << "download of one " << largeMb << " MB file, " << rounds << " alternated pairs; worker "
        << largeMb / largeWorker.median() << " MB/s\n"
        << line("worker", largeWorker, largeWorker.median()) << "\n"
        << line("curl", largeCurl, largeWorker.median()) << "\n"
        << line("curl + sync of the file", largeCurlSync, largeWorker.median()) << "\n"
        << "  speed against curl: " << largeCurl.median() / largeWorker.median() << "\n";
    out << "download of " << fileCount << " files of " << fileKb << " KB, " << rounds << " alternated rounds\n"
        << line("worker, one set sync", setWorker, setWorker.median()) << "\n"
        << line("worker, sync per file", setWorkerEach, setWorker.median()) << "\n"
        << line("curl", setCurl, setWorker.median()) << "\n"
        << line("curl + sync of the set", setCurlSync, setWorker.median()) << "\n"
        << "  worker time against curl + sync: " << setWorker.median() / setCurlSync.median() << "\n";
    out << "the set fetched (no sync) with a PAC copy, " << rounds << " alternated rounds\n"
        << line("no PAC copy", pacNone, pacNone.median()) << "\n"
        << line("PAC, answers kept", pacKeptSeries, pacNone.median()) << "\n"
        << line("PAC reading the clock", pacClockSeries, pacNone.median()) << "\n"
        << "  per request, over no PAC copy: kept " << (pacKeptSeries.median() - pacNone.median()) * 1000 / fileCount
        << " ms, clock " << (pacClockSeries.median() - pacNone.median()) * 1000 / fileCount << " ms\n";
    // Each upload rate divides uploadMb by that side's median; a speed above 1 means the worker
    // beat curl.
    out << "upload " << uploadMb << " MB: worker " << uploadMb / upWorker.median() << " MB/s, curl "
        << uploadMb / upCurl.median() << " MB/s, speed against curl " << upCurl.median() / upWorker.median() << "\n";
    out << "peak RSS kB: before transfers " << rssStart << ", after the " << largeMb << " MB downloads " << rssLarge
        << ", after the sets " << rssSet << ", after uploads " << rssEnd << "\n";
    return 0;
}
