// The peer check across real networks: the server runs in one network
// namespace, peers connect from another through a veth pair, once from an
// address of the server's network and once from an address outside it.
// Namespaces need root and iproute2; the test skips where they cannot be made.
#include "classtcpserver.h"
#include "commandframepeer.h"
#include "tempdatadir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// Succeeds only when ip exits normally with code 0 within 10 s. On failure, ip's stderr is put in
// error. If ip cannot start at all, the error stays empty.
bool run(const QStringList &arguments, QString *error = nullptr)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    const bool ok = ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    return ok;
}

// Inside the server's namespace: listen and tell the test the port.
int serve()
{
    // The data directory exists before the server starts, for as long as the process lives.
    TempDataDir dir;
    classTcpServer server;
    server.startServer(0);
    if (!server.isListening())
        return 1;
    // The parent reads this line as the port. Flushing matters because stdout is a pipe there.
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    // Serves until cleanupTestCase kills the process.
    return QCoreApplication::exec();
}

// Inside the peers' namespace: one request from `source`; prints the reply
// letter, or "closed" when the server ends the connection without one.
int request(const QString &host, quint16 port, const QString &source)
{
    CommandFramePeer peer;
    // Binding before connecting chooses which of the peer namespace's two addresses the server
    // sees as the source.
    peer.socket().bind(QHostAddress(source));
    if (!peer.connectTo(port, QHostAddress(host)))
        return 2;
    peer.sendFrame('F');
    QTcpSocket &socket = peer.socket();
    // Waits up to 20 s for a reply line or for the server to close. If neither happens, "silent"
    // is printed.
    QTest::qWaitFor([&socket] { return socket.canReadLine() || socket.state() == QAbstractSocket::UnconnectedState; },
                    20000);
    QByteArray line;
    if (socket.canReadLine() && peer.nextLine(&line))
        std::printf("reply %c\n", CommandFramePeer::parse(line).letter);
    else
        std::printf(socket.state() == QAbstractSocket::UnconnectedState ? "closed\n" : "silent\n");
    return 0;
}

} // namespace

class TestTcpServerNamespaces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyTheLocalNetworkIsServed();

private:
    QString ask(const QString &source);

    QString m_server;
    QString m_peers;
    QProcess m_serving;
    quint16 m_port = 0;
    bool m_made = false;
};

void TestTcpServerNamespaces::initTestCase()
{
    // The process id makes namespace and interface names unique, so parallel runs do not clash.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    m_server = QStringLiteral("korvo-srv-") + tag;
    m_peers = QStringLiteral("korvo-peer-") + tag;
    QString why;
    // Failing to add the first namespace, for lack of root or of ip, skips the test. Failures
    // after this point are real failures.
    if (!run({"netns", "add", m_server}, &why))
        QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here: ") + why));
    // Set as soon as one namespace exists, so cleanupTestCase removes whatever was made.
    m_made = true;
    const QString serverSide = QStringLiteral("ks") + tag, peerSide = QStringLiteral("kp") + tag;
    // The order matters: the peer namespace must exist before the veth peer end is moved into it,
    // and links need their addresses before coming up. Both peer addresses sit on the same veth
    // end.
    const QList<QStringList> steps = {
        {"netns", "add", m_peers},
        {"-n", m_server, "link", "add", serverSide, "type", "veth", "peer", "name", peerSide, "netns", m_peers},
        {"-n", m_server, "addr", "add", "10.38.1.1/24", "dev", serverSide},
        {"-n", m_server, "link", "set", serverSide, "up"},
        {"-n", m_server, "link", "set", "lo", "up"},
        // Replies to the outside address must find their way back.
        {"-n", m_server, "route", "add", "10.39.1.0/24", "dev", serverSide},
        {"-n", m_peers, "addr", "add", "10.38.1.2/24", "dev", peerSide},
        {"-n", m_peers, "addr", "add", "10.39.1.2/24", "dev", peerSide},
        {"-n", m_peers, "link", "set", peerSide, "up"},
    };
    for (const QStringList &step : steps)
        QVERIFY2(run(step, &why), qPrintable(step.join(' ') + ": " + why));

    // The same binary, run with --serve inside the server's namespace.
    m_serving.start(QStringLiteral("ip"), {"netns", "exec", m_server, QCoreApplication::applicationFilePath(), "--serve"});
    QVERIFY(m_serving.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([this] { return m_serving.canReadLine() || m_serving.state() != QProcess::Running; },
                            30000));
    // If the server died before printing, the line is empty and reads as port 0, which the next
    // check rejects.
    m_port = quint16(m_serving.readLine().trimmed().toUInt());
    QVERIFY(m_port != 0);
}

void TestTcpServerNamespaces::cleanupTestCase()
{
    if (m_serving.state() != QProcess::NotRunning) {
        m_serving.kill();
        m_serving.waitForFinished(10000);
    }
    // Only namespaces this run created are deleted. Peers go first, then the server.
    if (m_made) {
        run({"netns", "del", m_peers});
        run({"netns", "del", m_server});
    }
}

QString TestTcpServerNamespaces::ask(const QString &source)
{
    QProcess client;
    // Runs this binary in --request mode inside the peers' namespace, aimed at the server's
    // address and port.
    client.start(QStringLiteral("ip"), {"netns", "exec", m_peers, QCoreApplication::applicationFilePath(), "--request",
                                        "10.38.1.1", QString::number(m_port), source});
    // A client that has not ended after 60 s is reported as "no end" instead of blocking the test.
    if (!client.waitForFinished(60000))
        return QStringLiteral("no end");
    return QString::fromLocal8Bit(client.readAllStandardOutput()).trimmed();
}

void TestTcpServerNamespaces::onlyTheLocalNetworkIsServed()
{
    QCOMPARE(ask("10.38.1.2"), QString("reply F"));
    QCOMPARE(ask("10.39.1.2"), QString("closed"));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--serve"))
        return serve();
    // --request needs exactly host, port and source after it. Anything else runs the tests.
    if (arguments.value(1) == QLatin1String("--request") && arguments.size() == 5)
        return request(arguments.at(2), quint16(arguments.at(3).toUInt()), arguments.at(4));
    TestTcpServerNamespaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tcpservernamespaces.moc"
