// Download and upload throughput of the transfer thread against curl, through
// the test kit's HTTP server running in a child process on the loopback, and
// the peak memory of this process.
//
//   bench_transfer [download MB] [upload MB]      (defaults 256 and 64)

#include "controller.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

bool writePatternFile(const QString &path, qint64 megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) & 0xff);
    for (qint64 i = 0; i < megabytes; ++i) {
        block[0] = char(i);
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

// Peak resident memory of this process so far, in kB.
qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Each run starts with no dirty pages left by the one before.
void settle()
{
    ::sync();
}

double curlSeconds(const QStringList &arguments)
{
    settle();
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return clock.elapsed() / 1000.0;
}

// Seconds from the request to the final status of the flag, or -1 on failure.
double workerSeconds(Controller &controller, const QString &flag, const std::function<void()> &request)
{
    QEventLoop loop;
    int result = 0;
    auto connection = QObject::connect(&controller, &Controller::signalHTTPStatus, &loop,
                                       [&](const QString &name, int value) {
                                           if (name == flag && value >= 2) {
                                               result = value;
                                               loop.quit();
                                           }
                                       });
    settle();
    QElapsedTimer clock;
    clock.start();
    request();
    loop.exec();
    QObject::disconnect(connection);
    return result == 2 ? clock.elapsed() / 1000.0 : -1;
}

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
    if (argc == 3 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet); // the device logs nothing to the console either
    const qint64 downloadMb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const qint64 uploadMb = argc > 2 ? QByteArray(argv[2]).toLongLong() : 64;

    TempDataDir data;
    const QString served = data.root() + QStringLiteral("/served");
    QDir().mkpath(served);
    const qint64 smallMb = qMax<qint64>(1, downloadMb / 4);
    if (!writePatternFile(served + QStringLiteral("/small.bin"), smallMb)
        || !writePatternFile(served + QStringLiteral("/big.bin"), downloadMb)
        || !writePatternFile(data.dataFile(QStringLiteral("DATA/up.bin")), uploadMb)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), served});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(server.readLine().trimmed()));

    Controller controller;
    emit controller.signalInfo(base, QStringLiteral("DATA/"), QStringLiteral("B"), QStringLiteral("M"),
                               QStringLiteral("acc"), QStringLiteral("S1"));
    const qint64 rssStart = peakRssKb();

    const double workerSmall = workerSeconds(controller, QStringLiteral("m_FLAG_FichierTelecharge"), [&] {
        emit controller.signalurltodownload(base + QStringLiteral("small.bin"), QStringLiteral("DL/"), 0);
    });
    const qint64 rssSmall = peakRssKb();

    // Best of three rounds each, alternating which one goes first.
    // curl alone leaves the file in the page cache; the worker also syncs it to
    // disk before the rename, so curl followed by "sync -d" is the like-for-like figure.
    const QString curlFile = data.root() + QStringLiteral("/curl.bin");
    double curlDown = 1e9, curlSyncedDown = 1e9, workerDown = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto runCurl = [&] {
            curlDown = qMin(curlDown, curlSeconds({QStringLiteral("-s"), QStringLiteral("-o"), curlFile,
                                                   base + QStringLiteral("big.bin")}));
            QElapsedTimer clock;
            const double plain = curlSeconds({QStringLiteral("-s"), QStringLiteral("-o"), curlFile,
                                              base + QStringLiteral("big.bin")});
            clock.start();
            QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-d"), curlFile});
            curlSyncedDown = qMin(curlSyncedDown, plain + clock.elapsed() / 1000.0);
        };
        const auto runWorker = [&] {
            workerDown = qMin(workerDown, workerSeconds(controller, QStringLiteral("m_FLAG_FichierTelecharge"), [&] {
                emit controller.signalurltodownload(base + QStringLiteral("big.bin"), QStringLiteral("DL/"), 0);
            }));
        };
        if (round % 2 == 0) {
            runCurl();
            runWorker();
        } else {
            runWorker();
            runCurl();
        }
    }
    const qint64 rssBig = peakRssKb();

    double curlUp = 1e9, workerUp = 1e9;
    for (int round = 0; round < 3; ++round) {
        curlUp = qMin(curlUp, curlSeconds({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                           QStringLiteral("-F"), QStringLiteral("file=@") + data.dataFile(QStringLiteral("DATA/up.bin")),
                                           base + QStringLiteral("upload.php?Upload_Path=x/&Time=000000")}));
        workerUp = qMin(workerUp, workerSeconds(controller, QStringLiteral("m_FLAG_FichierEnvoye"), [&] {
            emit controller.signalurltoUpload(QStringLiteral("x/up.bin"), QStringLiteral("DATA/up.bin"), QString(), 2);
        }));
    }
    const qint64 rssEnd = peakRssKb();
    server.kill();
    server.waitForFinished();

    const bool same = QFile(data.dataFile(QStringLiteral("DL/big.bin"))).size() == downloadMb * 1024 * 1024;
    if (workerSmall < 0 || workerDown < 0 || workerUp < 0 || curlDown < 0 || curlUp < 0 || !same) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    QTextStream out(stdout);
    out << "download " << downloadMb << " MB: worker " << downloadMb / workerDown << " MB/s, curl "
        << downloadMb / curlDown << " MB/s, ratio " << curlDown / workerDown << "; curl + sync "
        << downloadMb / curlSyncedDown << " MB/s, ratio " << curlSyncedDown / workerDown << "\n";
    out << "upload " << uploadMb << " MB: worker " << uploadMb / workerUp << " MB/s, curl " << uploadMb / curlUp
        << " MB/s, ratio " << curlUp / workerUp << "\n";
    out << "peak RSS kB: before transfers " << rssStart << ", after " << smallMb << " MB download " << rssSmall
        << ", after " << downloadMb << " MB downloads " << rssBig << ", after uploads " << rssEnd << "\n";
    return 0;
}
