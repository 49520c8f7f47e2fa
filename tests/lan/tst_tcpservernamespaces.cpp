// The peer check across real networks: the server runs in one network
// namespace, peers connect from another through a veth pair, once from an
// address of the server's network and once from an address outside it.
// Namespaces need root and iproute2; the test skips where they cannot be made.
#include "classtcpserver.h"
#include "commandframepeer.h"
#include "netnspair.h"
#include "tempdatadir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// Inside the server's namespace: listen and tell the test the port.
int serve()
{
    TempDataDir dir;
    classTcpServer server;
    server.startServer(0);
    if (!server.isListening())
        return 1;
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Inside the peers' namespace: one request from `source`; prints the reply
// letter, or "closed" when the server ends the connection without one.
int request(const QString &host, quint16 port, const QString &source)
{
    CommandFramePeer peer;
    peer.socket().bind(QHostAddress(source));
    if (!peer.connectTo(port, QHostAddress(host)))
        return 2;
    peer.sendFrame('F');
    QTcpSocket &socket = peer.socket();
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

    NetnsPair m_spaces; // the server's, then the peers'
    QProcess m_serving;
    quint16 m_port = 0;
};

void TestTcpServerNamespaces::initTestCase()
{
    QString why;
    const bool made = m_spaces.make(QStringLiteral("korvo-srv"), {"10.38.1.1/24"}, {"10.38.1.2/24", "10.39.1.2/24"},
                                    &why);
    if (!m_spaces.made())
        QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here: ") + why));
    QVERIFY2(made, qPrintable(why));
    // Replies to the outside address must find their way back.
    QVERIFY2(NetnsPair::ip({"-n", m_spaces.first, "route", "add", "10.39.1.0/24", "dev", m_spaces.firstLink}, &why),
             qPrintable(why));

    QVERIFY(NetnsPair::startInside(m_serving, m_spaces.first, {"--serve"}));
    QVERIFY(QTest::qWaitFor([this] { return m_serving.canReadLine() || m_serving.state() != QProcess::Running; },
                            30000));
    m_port = quint16(m_serving.readLine().trimmed().toUInt());
    QVERIFY(m_port != 0);
}

void TestTcpServerNamespaces::cleanupTestCase()
{
    if (m_serving.state() != QProcess::NotRunning) {
        m_serving.kill();
        m_serving.waitForFinished(10000);
    }
}

QString TestTcpServerNamespaces::ask(const QString &source)
{
    QProcess client;
    if (!NetnsPair::startInside(client, m_spaces.second, {"--request", "10.38.1.1", QString::number(m_port), source})
        || !client.waitForFinished(60000))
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
    if (arguments.value(1) == QLatin1String("--request") && arguments.size() == 5)
        return request(arguments.at(2), quint16(arguments.at(3).toUInt()), arguments.at(4));
    TestTcpServerNamespaces test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tcpservernamespaces.moc"
