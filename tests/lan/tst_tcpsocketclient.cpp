/*
 * Tests tcpSocketClient against a plain QTcpServer on 127.0.0.1. Before each test, init makes a
 * fresh LogCatcher, a server on a free port and a new client. connectClient joins the client to
 * the server and keeps the server's end of the connection in m_peer. Tests then write raw bytes
 * into m_peer, or read what arrives there, to check the frames the client sends, how it splits
 * incoming data into lines, that it connects only once, and how refused or dropped connections are
 * signalled and logged.
 */
#include "commandframe.h"
#include "logcatcher.h"
#include "tcpsocketclient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

class TestTcpSocketClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sendsFramesAndHandsOverWholeLines();
    void unfinishedFrameGivesWayToTheNext();
    void connectsOnceInItsLife();
    void refusedConnectionReportsThenLogs();
    void droppedConnectionIsReported();

private:
    // A client connected to a fresh server on 127.0.0.1; the server side of
    // the connection in m_peer.
    bool connectClient();

    QTcpServer *m_server = nullptr;
    QTcpSocket *m_peer = nullptr;
    tcpSocketClient *m_client = nullptr;
    std::unique_ptr<LogCatcher> m_log;
};

void TestTcpSocketClient::init()
{
    m_log = std::make_unique<LogCatcher>();
    m_server = new QTcpServer;
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    m_client = new tcpSocketClient;
}

void TestTcpSocketClient::cleanup()
{
    delete m_client;
    delete m_server;
    m_client = nullptr;
    m_server = nullptr;
    m_peer = nullptr;
    m_log.reset();
}

bool TestTcpSocketClient::connectClient()
{
    // The spy exists before connecting, so an early connected signal is still counted.
    QSignalSpy joined(m_client, QOverload<QString>::of(&tcpSocketClient::connected));
    m_client->connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort());
    if (!m_server->waitForNewConnection(10000))
        return false;
    m_peer = m_server->nextPendingConnection();
    // The size check covers a signal that arrived before wait began.
    return joined.wait(10000) || joined.size() == 1;
}

void TestTcpSocketClient::sendsFramesAndHandsOverWholeLines()
{
    QVERIFY(connectClient());
    QVERIFY(m_log->anyContains(QStringLiteral("Connected")));

    // Over-long data send nothing: the next frame is the first to arrive.
    m_client->sendMessage('K', QString(256, QLatin1Char('1')));
    m_client->sendMessage('G', QString());
    m_client->sendMessage('Y', QStringLiteral("10000"));
    QByteArray got;
    // readAll empties the socket, so got gathers bytes across retries until both frames are in.
    // The over-long K never shows up.
    QTRY_COMPARE_WITH_TIMEOUT(got += m_peer->readAll(), QByteArray("\x02G0057\x03\n\x02Y05100004F\x03\n"), 10000);

    QSignalSpy received(m_client, &tcpSocketClient::messageReceived);
    // Two whole lines come out at once. "thi" stays held until its newline arrives.
    m_peer->write("first\nsecond\nthi");
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(0), (QVariantList{QStringLiteral("127.0.0.1"), QStringLiteral("first\n")}));
    QCOMPARE(received.at(1).at(1).toString(), QStringLiteral("second\n"));
    // The held bytes are joined with the rest before decoding, so the two-byte UTF-8 "é" comes out
    // whole.
    m_peer->write("rd é\n");
    QTRY_COMPARE(received.size(), 3);
    QCOMPARE(received.at(2).at(1).toString(), QStringLiteral("third é\n"));
}

void TestTcpSocketClient::unfinishedFrameGivesWayToTheNext()
{
    QVERIFY(connectClient());
    QSignalSpy received(m_client, &tcpSocketClient::messageReceived);
    // Three bytes of a frame with no end are kept pending. The next STX drops them and logs the
    // loss of 3 bytes.
    m_peer->write("\x02" "D2");
    QTRY_COMPARE(m_client->pendingBytes(), 3);
    m_peer->write("\x02" "D005A\x03\n");
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("\x02" "D005A\x03\n"));
    QCOMPARE(m_client->pendingBytes(), 0);
    QVERIFY(m_log->anyContains(CommandFrame::lostFrameText(3)));
}

void TestTcpSocketClient::connectsOnceInItsLife()
{
    QVERIFY(connectClient());
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    // A second connectToServer is ignored. The D frame goes to the first peer, and the other
    // server never gets a connection.
    m_client->connectToServer(QStringLiteral("127.0.0.1"), other.serverPort());
    m_client->sendMessage('D', QString());
    QByteArray got;
    QTRY_COMPARE_WITH_TIMEOUT(got += m_peer->readAll(), QByteArray("\x02" "D005A\x03\n"), 10000);
    QVERIFY(!other.hasPendingConnections());
}

void TestTcpSocketClient::refusedConnectionReportsThenLogs()
{
    const quint16 port = m_server->serverPort();
    m_server->close(); // nothing listens there now

    bool loggedBeforeSignal = true;
    // Records whether ERR003 was already logged when the signal fired. The test expects it was
    // not, so the signal comes before the log line.
    connect(m_client, &tcpSocketClient::socketErrorOccurred, this,
            [this, &loggedBeforeSignal] { loggedBeforeSignal = m_log->anyContains(QStringLiteral("ERR003")); });
    QSignalSpy errors(m_client, &tcpSocketClient::socketErrorOccurred);
    m_client->connectToServer(QStringLiteral("127.0.0.1"), port);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
    QVERIFY(!loggedBeforeSignal);
    QVERIFY(m_log->contains(CommandFrame::redText(
        QStringLiteral("ERR003: le serveur a refusé la connexion. (Vérifiez l'IP et le port)."))));
    // Sending after a refused connection must not crash.
    m_client->sendMessage('G', QString()); // lost without a crash
}

void TestTcpSocketClient::droppedConnectionIsReported()
{
    QVERIFY(connectClient());
    QSignalSpy gone(m_client, &tcpSocketClient::disconnected);
    m_peer->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    QVERIFY(m_log->contains(CommandFrame::redText(QStringLiteral("ERR004: le serveur a coupé la connexion."))));
}

QTEST_MAIN(TestTcpSocketClient)
#include "tst_tcpsocketclient.moc"
