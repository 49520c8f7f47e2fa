// The master and another player on a real network: each runs in its own
// network namespace, joined by a veth pair. The master finds the player and
// itself from its interfaces, and moves the player's video to its position
// when their times stay apart. Namespaces need root and iproute2; the test
// skips where they cannot be made.
#include "classtcpserver.h"
#include "classversion.h"
#include "listnetworkdevices.h"
#include "tempdatadir.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

bool run(const QStringList &arguments, QString *error = nullptr)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    const bool ok = ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    return ok;
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A player on the command port, 20 s into slide 3 of playlist 1.
int player()
{
    TempDataDir dir;
    classVersion::TELECOMMANDE = QStringLiteral("5");
    classTcpServer server;
    server.startServer(ListNetworkDevices::CommandPort);
    if (!server.isListening())
        return 1;
    server.state().playlist = 1;
    server.state().slide = 3;
    server.state().elapsedMs = 20000;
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
    classVersion::TELECOMMANDE = QStringLiteral("4");
    classTcpServer server;
    server.startServer(ListNetworkDevices::CommandPort);
    if (!server.isListening())
        return 1;
    server.state().playlist = 1;
    server.state().slide = 3;
    server.state().elapsedMs = 10000;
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
    bool start(QProcess &process, const QString &space, const QString &role);
    static bool waitForLine(QProcess &process, QByteArray *line);

    QString m_masterSpace;
    QString m_playerSpace;
    QProcess m_master;
    QProcess m_player;
    bool m_made = false;
};

void TestLanSyncNamespaces::initTestCase()
{
    const QString tag = QString::number(QCoreApplication::applicationPid());
    m_masterSpace = QStringLiteral("korvo-mst-") + tag;
    m_playerSpace = QStringLiteral("korvo-ply-") + tag;
    QString why;
    if (!run({"netns", "add", m_masterSpace}, &why))
        QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here: ") + why));
    m_made = true;
    const QString masterSide = QStringLiteral("km") + tag, playerSide = QStringLiteral("kl") + tag;
    const QList<QStringList> steps = {
        {"netns", "add", m_playerSpace},
        {"-n", m_masterSpace, "link", "add", masterSide, "type", "veth", "peer", "name", playerSide, "netns",
         m_playerSpace},
        {"-n", m_masterSpace, "addr", "add", "10.41.1.1/24", "dev", masterSide},
        {"-n", m_masterSpace, "link", "set", masterSide, "up"},
        {"-n", m_masterSpace, "link", "set", "lo", "up"},
        {"-n", m_playerSpace, "addr", "add", "10.41.1.2/24", "dev", playerSide},
        {"-n", m_playerSpace, "link", "set", playerSide, "up"},
        {"-n", m_playerSpace, "link", "set", "lo", "up"},
    };
    for (const QStringList &step : steps)
        QVERIFY2(run(step, &why), qPrintable(step.join(' ') + ": " + why));
}

void TestLanSyncNamespaces::cleanupTestCase()
{
    for (QProcess *process : {&m_master, &m_player}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    if (m_made) {
        run({"netns", "del", m_playerSpace});
        run({"netns", "del", m_masterSpace});
    }
}

bool TestLanSyncNamespaces::start(QProcess &process, const QString &space, const QString &role)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("ip"), {"netns", "exec", space, QCoreApplication::applicationFilePath(), role});
    return process.waitForStarted(10000);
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
    QVERIFY(start(m_player, m_playerSpace, QStringLiteral("--player")));
    QVERIFY(waitForLine(m_player, &line));
    QCOMPARE(line, QByteArray("ready"));

    QVERIFY(start(m_master, m_masterSpace, QStringLiteral("--master")));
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
