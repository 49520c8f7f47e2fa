/*
 * Exercises the diagnostics message handler: the dated switch file that turns debugging on, the
 * format of each line in the daily file and in the live buffer, and the on/off switches with their
 * notices. It also covers the reaction to fatal display errors and logging from several threads at
 * once. A fixed clock set through korvo::setClock makes every timestamp and daily file name
 * predictable. init turns both outputs off and empties the live buffer before each test. Tests
 * either call messageHandler directly through handle or install it with InstalledHandler so
 * ordinary qDebug calls reach it.
 */
#include "clock.h"
#include "diagnostics.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The fixed moment given to korvo::setClock; the expected timestamps and the daily file name are
// derived from it.
const QDateTime testNow(QDate(2026, 3, 7), QTime(9, 5, 2));

// Our handler for the life of a test; QTest's own comes back afterwards.
struct InstalledHandler {
    // Installed in the member initializer and restored by the destructor, so the handler is
    // removed even when a failed check returns early.
    QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    ~InstalledHandler() { qInstallMessageHandler(previous); }
};

// Calls the handler directly with an empty context, bypassing whichever handler is installed.
void handle(QtMsgType type, const QString &message)
{
    messageHandler(type, QMessageLogContext(), message);
}

QByteArray dailyFile(const TempDataDir &tmp)
{
    // The daily file name carries the fixed clock's two-digit year, then month, then day.
    return TempDataDir::readFile(tmp.dataDir() + "Qdebug-26-03-07.txt");
}

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void checkDebugActif_data();
    void checkDebugActif();
    void debugFileUnwritable();
    void bothFlagsOff();
    void lines_data();
    void lines();
    void switches();
    void failingDailyFileDoesNotRecurse();
    void fatalDisplayError_data();
    void fatalDisplayError();
    void concurrentLogging();
};

void TestDiagnostics::init()
{
    // Both outputs off and the live buffer drained, so nothing from a previous test leaks into the
    // next.
    diagnostics::setFileDebug(false);
    desactiveDebugLive();
    diagnostics::takeLiveDebug();
}

void TestDiagnostics::checkDebugActif_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<bool>("expected");

    QTest::newRow("today") << QByteArray("07/03/2026") << true;
    // The date is read as day/month/year; a date up to five days old still enables debugging, even
    // when followed by a line end.
    QTest::newRow("five days ago") << QByteArray("02/03/2026\n") << true;
    QTest::newRow("six days ago") << QByteArray("01/03/2026") << false;
    // A date in the future is refused.
    QTest::newRow("tomorrow") << QByteArray("08/03/2026") << false;
    QTest::newRow("not a date") << QByteArray("2026-03-07") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Only the first line is read, so a valid date on a later line does not count.
    QTest::newRow("only the first line counts") << QByteArray("junk\n07/03/2026") << false;
    // A missing file enables debugging and is created holding the current date.
    QTest::newRow("missing") << QByteArray("<missing>") << true;
}

void TestDiagnostics::checkDebugActif()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, expected);

    TempDataDir tmp;
    korvo::setClock(testNow);
    const QString path = tmp.dataDir() + "DebugActif.txt";
    if (content != "<missing>")
        tmp.writeFile(path, content);
    QCOMPARE(::checkDebugActif(), expected);
    if (content == "<missing>")
        QCOMPARE(TempDataDir::readFile(path), QByteArray("07/03/2026")); // no line end
}

void TestDiagnostics::debugFileUnwritable()
{
    TempDataDir tmp;
    const QString path = tmp.dataDir() + "DebugActif.txt";
    // A symbolic link into a folder that does not exist makes the file look present while it
    // cannot be written.
    QVERIFY(QFile::link(tmp.root() + "/missing/DebugActif.txt", path));
    // The failure must be logged with exactly this text, path included; QTest fails the test if
    // the message never appears.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("qERROR: " + path + " write\n"));
    QVERIFY(!::checkDebugActif());
}

void TestDiagnostics::bothFlagsOff()
{
    TempDataDir tmp;
    InstalledHandler installed;
    qDebug() << "nothing";
    qWarning() << "nowhere";
    qCritical() << "at all";
    // With file and live output both off, no daily file appears and the live buffer stays empty.
    QCOMPARE(QDir(tmp.dataDir()).entryList({"Qdebug-*"}), QStringList());
    QCOMPARE(diagnostics::takeLiveDebug(), QString());
}

void TestDiagnostics::lines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("debug") << int(QtDebugMsg) << "Démarrage" << "Debug: Démarrage";
    QTest::newRow("warning") << int(QtWarningMsg) << "w" << "Warning: w";
    QTest::newRow("critical") << int(QtCriticalMsg) << "c" << "Critical: c";
    QTest::newRow("fatal") << int(QtFatalMsg) << "f" << "Fatal: f";
    // Only info lines are wrapped in a yellow font tag.
    QTest::newRow("info") << int(QtInfoMsg) << "i" << "<font color='yellow'>Info: i</font>";
    // The message is copied as is, so percent signs and %1 are not treated as placeholders.
    QTest::newRow("placeholders kept") << int(QtDebugMsg) << "100% %1" << "Debug: 100% %1";
}

void TestDiagnostics::lines()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, text);

    TempDataDir tmp;
    korvo::setClock(testNow);
    diagnostics::setFileDebug(true);
    activeDebugLive();
    // Drained after activation, which adds its own notice line, so only the handled message is
    // compared.
    diagnostics::takeLiveDebug();

    handle(QtMsgType(type), message);
    // Each line is the time between double asterisks, the type label, the message and a line end.
    const QString line = "**09:05:02** " + text + "\n";
    QCOMPARE(QString::fromLocal8Bit(dailyFile(tmp)), line);
    QCOMPARE(diagnostics::takeLiveDebug(), line);
    QCOMPARE(diagnostics::takeLiveDebug(), QString()); // taken means emptied
}

void TestDiagnostics::switches()
{
    TempDataDir tmp;
    korvo::setClock(testNow);
    InstalledHandler installed;

    activeDebug();
    qDebug() << "one";
    // Switching the file output off writes its own notice first, so the notice appears in the file
    // but "two" does not.
    desactiveDebug();
    qDebug() << "two";
    QCOMPARE(QString::fromLocal8Bit(dailyFile(tmp)),
             QStringLiteral("**09:05:02** Debug: one\n**09:05:02** Debug: DebugActif désactivée!!!\n"));

    // Live activation and deactivation each add a notice to the buffer; "three", logged after
    // deactivation, is not kept.
    activeDebugLive();
    desactiveDebugLive();
    qDebug() << "three";
    QCOMPARE(diagnostics::takeLiveDebug(),
             QStringLiteral("**09:05:02** Debug: DebugActif LIVE activée!!!\n"
                            "**09:05:02** Debug: DebugActif LIVE désactivée!!!\n"));
}

void TestDiagnostics::failingDailyFileDoesNotRecurse()
{
    TempDataDir tmp;
    korvo::setClock(testNow);
    // A folder at the daily file path makes opening the file fail.
    QVERIFY(QDir().mkpath(tmp.dataDir() + "Qdebug-26-03-07.txt")); // a folder: cannot be opened
    InstalledHandler installed;
    diagnostics::setFileDebug(true);
    activeDebugLive();
    diagnostics::takeLiveDebug();

    qDebug() << "still alive";
    // The writer's own failure line is not fed back through the handler.
    QCOMPARE(diagnostics::takeLiveDebug(), QStringLiteral("**09:05:02** Debug: still alive\n"));
}

void TestDiagnostics::fatalDisplayError_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("pending"); // "#200#" before; empty: no file
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("quits");

    // In these rows the xcb text triggers only as a warning on ubuntu, and the drm text only as a
    // critical message; cmd is the command expected in the queue afterwards.
    const QString xcb = QStringLiteral("QXcbConnection: XCB error: 3 (BadWindow), sequence: 1234");
    const QString drm = QStringLiteral("Could not queue DRM page flip on screen HDMI1 (Permission denied)");
    const QString cmd = QStringLiteral("ERRORMESSAGE: Fatal Error HDMI");

    QTest::newRow("xcb warning on ubuntu") << "ubuntu" << int(QtWarningMsg) << xcb << "" << cmd << true;
    QTest::newRow("xcb warning elsewhere") << "raspberry4" << int(QtWarningMsg) << xcb << "" << "" << false;
    QTest::newRow("xcb text as debug") << "ubuntu" << int(QtDebugMsg) << xcb << "" << "" << false;
    QTest::newRow("drm critical") << "raspberry4" << int(QtCriticalMsg) << drm << "" << cmd << true;
    QTest::newRow("drm warning") << "raspberry4" << int(QtWarningMsg) << drm << "" << "" << false;
    // A pending command is kept, and the new one is appended after a semicolon.
    QTest::newRow("pending command kept") << "ubuntu" << int(QtWarningMsg) << xcb << "sudo killall Gardo"
                                          << "sudo killall Gardo;" + cmd << true;
    // A pending "0" is replaced by the command.
    QTest::newRow("handled command replaced") << "ubuntu" << int(QtWarningMsg) << xcb << "0" << cmd << true;
    // A queue that already ends with the command is left as it is.
    QTest::newRow("not repeated") << "ubuntu" << int(QtWarningMsg) << xcb << "reboot;" + cmd << "reboot;" + cmd
                                  << true;
}

void TestDiagnostics::fatalDisplayError()
{
    QFETCH(QString, platform);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, pending);
    QFETCH(QString, after);
    QFETCH(bool, quits);

    TempDataDir tmp(platform);
    // A row with an empty pending value leaves the file absent.
    if (!pending.isEmpty())
        QVERIFY(setParam("#200#", pending, "DATA/WARDEL.txt"));

    // Logged from inside a running event loop, as in the program.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { handle(QtMsgType(type), message); });
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, QCoreApplication::instance(), [] { QCoreApplication::exit(42); });
    // When the program must quit, the handler is expected to end the loop with code 0 well within
    // 10 s; otherwise the loop is stopped after 300 ms with code 42.
    stop.start(quits ? 10000 : 300);
    const int exitCode = QCoreApplication::exec();

    // Exit code 0 means the handler ended the event loop, and 42 means the stop timer did.
    QCOMPARE(exitCode == 0, quits);
    // Reads back the command queue, which is empty when nothing was queued.
    QCOMPARE(getParam("#200#", "DATA/WARDEL.txt"), after);
}

void TestDiagnostics::concurrentLogging()
{
    TempDataDir tmp;
    korvo::setClock(testNow);
    InstalledHandler installed;
    activeDebugLive();
    diagnostics::takeLiveDebug();
    diagnostics::setFileDebug(true);

    // Four threads of 500 messages each give 2000 lines to find in both outputs.
    const int threads = 4;
    const int perThread = 500;
    std::atomic<int> running{threads};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &running] {
            for (int i = 0; i < perThread; ++i)
                qDebug().noquote() << QStringLiteral("t%1 m%2").arg(t).arg(i);
            --running;
        });
    }
    QString taken;
    // The main thread drains the live buffer while the workers are still writing, so the buffer is
    // read and filled at the same time.
    while (running > 0)
        taken += diagnostics::takeLiveDebug();
    for (std::thread &w : workers)
        w.join();
    // A last drain after joining picks up lines added after the loop's final check.
    taken += diagnostics::takeLiveDebug();
    diagnostics::setFileDebug(false);
    // The deactivation notice may land in an output; it is removed below if present.
    desactiveDebugLive();

    // Every line whole, none lost, each thread's lines in their order: in the
    // buffer and in the daily file alike.
    const QStringList outputs = {taken, QString::fromLocal8Bit(dailyFile(tmp))};
    for (const QString &output : outputs) {
        QStringList lines = output.split('\n');
        // Every line ends with a line end, so splitting leaves one empty last element.
        QCOMPARE(lines.takeLast(), QString());
        lines.removeAll(QStringLiteral("**09:05:02** Debug: DebugActif LIVE désactivée!!!"));
        // The count proves that no line was lost or doubled, and the pattern below proves that no
        // line was cut or mixed with another.
        QCOMPARE(lines.size(), threads * perThread);
        QVector<int> next(threads, 0);
        for (const QString &line : lines) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^\\*\\*09:05:02\\*\\* Debug: t(\\d) m(\\d+)$")).match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            const int t = m.captured(1).toInt();
            // For each thread, message numbers must appear as 0, 1, 2 and so on in order; next
            // holds the number expected next for each thread.
            QCOMPARE(m.captured(2).toInt(), next[t]++);
        }
    }
}

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
