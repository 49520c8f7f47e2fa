// The master and another player on a real network: each runs in its own
// network namespace, joined by a veth pair. The master finds the player and
// itself from its interfaces, and moves the player's video to its position
// when their times stay apart. Namespaces need root and iproute2; the test
// skips where they cannot be made.
#include "classtcpserver.h"
#include "classversion.h"
#include "listnetworkdevices.h"
#include "netnspair.h"
#include "tempdatadir.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A command server on the command port, showing slide 3 of playlist 1.
bool serve(classTcpServer &server, const QString &mode, int elapsedMs)
{
    classVersion::TELECOMMANDE = mode;
    server.startServer(ListNetworkDevices::CommandPort);
    server.state().playlist = 1;
    server.state().slide = 3;
    server.state().elapsedMs = elapsedMs;
    return server.isListening();
}

// A player 20 s into the slide.
int player()
{
    TempDataDir dir;
    classTcpServer server;
    if (!serve(server, QStringLiteral("5"), 20000))
        return 1;
    QObject::connect(&server, &classTcpServer::signalVideoSynchro,
                     [](int position) { say(QStringLiteral("moved to %1").arg(position)); });
    say(QStringLiteral("ready"));
    return QApplication::exec();
}

// The master: its own command server, 10 s into the same slide, and the
// search of its networks.
int master()
{
    TempDataDir dir;
    classTcpServer server;
    if (!serve(server, QStringLiteral("4"), 10000))
        return 1;
    ListNetworkDevices::Timing timing;
    timing.startDelayMs = 10;
    timing.checkPauseMs = 50;
    timing.statusWaitMs = 3000;
    ListNetworkDevices devices(ListNetworkDevices::systemAddresses, ListNetworkDevices::CommandPort, timing);
    devices.slotSynchroTime(4321);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&devices, &watch] {
        if (devices.getIndiceRecherche() < 7)
            return;
        QStringList found = devices.syncList();
        found.sort();
        say(QStringLiteral("found ") + found.join(QLatin1Char(' ')));
        watch.stop();
    });
    watch.start(20);
    return QApplication::exec();
}

} // namespace

class TestLanSyncNamespaces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void masterFindsAndMovesThePlayer();

private:
    static bool waitForLine(QProcess &process, QByteArray *line);

    NetnsPair m_spaces; // the master's, then the player's
    QProcess m_master;
    QProcess m_player;
};

void TestLanSyncNamespaces::initTestCase()
{
    QString why;
    const bool made = m_spaces.make(QStringLiteral("korvo-lan"), {"10.41.1.1/24"}, {"10.41.1.2/24"}, &why);
    if (!m_spaces.made())
        QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here: ") + why));
    QVERIFY2(made, qPrintable(why));
}

void TestLanSyncNamespaces::cleanupTestCase()
{
    for (QProcess *process : {&m_master, &m_player}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

bool TestLanSyncNamespaces::waitForLine(QProcess &process, QByteArray *line)
{
    if (!QTest::qWaitFor([&process] { return process.canReadLine() || process.state() != QProcess::Running; },
                         60000)
        || !process.canReadLine())
        return false;
    *line = process.readLine().trimmed();
    return true;
}

void TestLanSyncNamespaces::masterFindsAndMovesThePlayer()
{
    QByteArray line;
    QVERIFY(NetnsPair::startInside(m_player, m_spaces.second, {"--player"}));
    QVERIFY(waitForLine(m_player, &line));
    QCOMPARE(line, QByteArray("ready"));

    QVERIFY(NetnsPair::startInside(m_master, m_spaces.first, {"--master"}));
    QVERIFY(waitForLine(m_master, &line));
    QCOMPARE(line, QByteArray("found 10.41.1.1 10.41.1.2"));
    QVERIFY(waitForLine(m_player, &line));
    QCOMPARE(line, QByteArray("moved to 4321"));
}

int main(int argc, char **argv)
{
    const QByteArray role = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (role == "--player" || role == "--master") {
        QApplication app(argc, argv);
        return role == "--player" ? player() : master();
    }
    QApplication app(argc, argv);
    TestLanSyncNamespaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lansyncnamespaces.moc"
