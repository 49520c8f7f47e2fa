// The demo management server of the README's run command: serves the demo
// account of the repository to a Korvo started beside it, on 127.0.0.1.
#include "demoserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The two ends of a socket pair: the signal handler writes to end 1 and a notifier on end 0 wakes
// the event loop. Both stay -1 if the pair cannot be made, and then no handlers are installed.
int signalPipe[2] = {-1, -1};

// Only a write is safe in a signal handler: the event loop reads it and quits.
void onStopSignal(int)
{
    const char byte = 1;
    // The result is ignored, since any single byte is enough to make the notifier fire.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvo-demo-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo management server for Korvo, on 127.0.0.1 (free ports)."));
    parser.addHelpOption();
    // Without --account, the folder compiled in as KORVO_DEMO_ACCOUNT_DIR is served.
    const QCommandLineOption account(QStringLiteral("account"),
                                     QStringLiteral("Demo account folder (demo.json and its media)."),
                                     QStringLiteral("folder"), QStringLiteral(KORVO_DEMO_ACCOUNT_DIR));
    const QCommandLineOption work(QStringLiteral("work"),
                                  QStringLiteral("Working folder: the served copy of the account and the made media."),
                                  QStringLiteral("folder"));
    const QCommandLineOption device(QStringLiteral("device-data"),
                                    QStringLiteral("Data folder of the device: its maker file and settings are "
                                                   "written there, pointing at this server."),
                                    QStringLiteral("folder"));
    const QCommandLineOption ready(QStringLiteral("ready-file"),
                                   QStringLiteral("File written (JSON) once the server listens: addresses and ports."),
                                   QStringLiteral("file"));
    const QCommandLineOption pairAfter(QStringLiteral("pair-after"),
                                       QStringLiteral("Seconds a new device shows its short code before it is paired."),
                                       QStringLiteral("seconds"), QStringLiteral("15"));
    parser.addOptions({account, work, device, ready, pairAfter});
    // process() prints help and exits on --help, and it also exits on an unknown option.
    parser.process(app);
    // Exit code 2 marks a usage error, while 1 marks a failed start.
    if (!parser.isSet(work)) {
        qCritical().noquote() << "demo-server: --work is required";
        return 2;
    }
    bool numeric = false;
    // toInt fails on text that is not a whole number, such as "1.5" or "ten", so both are
    // rejected. Zero passes.
    const int pairSeconds = parser.value(pairAfter).toInt(&numeric);
    if (!numeric || pairSeconds < 0) {
        qCritical().noquote() << "demo-server: --pair-after takes a number of seconds";
        return 2;
    }

    DemoServer::Options options;
    options.accountSource = parser.value(account);
    options.workDir = parser.value(work);
    options.deviceDataDir = parser.value(device);
    options.readyFile = parser.value(ready);
    // For example, --pair-after 15 gives 15000 ms, the same value as the Options default.
    options.pairAfterMs = pairSeconds * 1000;
    DemoServer server;
    QString error;
    if (!server.start(options, &error)) {
        qCritical().noquote() << "demo-server:" << error;
        return 1;
    }
    // The pair and the handlers are set up only after a successful start, so a signal during start
    // still gets its default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        // Parented to app, so the notifier lives as long as the application.
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            qInfo().noquote() << "demo-server: stopping";
            QCoreApplication::quit();
        });
        std::signal(SIGTERM, onStopSignal);
        std::signal(SIGINT, onStopSignal);
    }
    // Runs until the notifier calls quit, and its return value becomes the exit code.
    return app.exec();
}
