/*
 * Checks the test kit's HTTP and WebSocket servers from bare clients, so that the transfer tests
 * can rely on them. The HTTP case drives a raw QTcpSocket through two requests on one kept-alive
 * connection and checks that a route's pause splits the answer in time. The WebSocket case runs
 * twice through its data table, once plain and once over TLS. In the TLS run the test CA is
 * trusted in the process-wide default SSL configuration, which the case saves first and puts back
 * at its end.
 */
#include "testca.h"
#include "testhttpserver.h"
#include "testwebsocketserver.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

// The WebSocket server of the test kit, plain and over TLS, as later tests use it.
class TestTestServers : public QObject
{
    Q_OBJECT
private slots:
    void webSocket_data();
    void webSocket();
    void httpPausedBodyOnOneConnection();
};

// A raw client: the answer bytes and when each part of them arrived.
void TestTestServers::httpPausedBodyOnOneConnection()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    // Content-Length 3 in the requests below matches the three-byte body "abc" that the server
    // must record.
    TestHttpRoute split = TestHttpRoute::ok("{\"erreur\":\"\",\"data\":1}", "application/json");
    // With pauseAfter and pauseMs set, the server sends the answer in two pieces, and the loop
    // below measures the gap between them.
    split.pauseAfter = 10;
    // Far longer than the gap checked below: a loaded machine may read the
    // first piece late, which shortens the gap the client sees.
    split.pauseMs = 400;
    server.route("/json", split);

    QTcpSocket client;
    client.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server.serverPort());
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    // Both rounds write on the same socket, so the second answer must come over the connection the
    // first one used.
    for (int round = 0; round < 2; ++round) { // the second request reuses the connection
        client.write("POST /json?id=7 HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        qint64 firstPieceAt = -1;
        // The loop stops once the body's last two bytes have come, or after 5 s so that a broken
        // server fails the checks instead of hanging the test.
        while (!answer.endsWith("1}") && clock.elapsed() < 5000) {
            QTest::qWait(2); // the server runs in this thread's event loop
            const QByteArray piece = client.readAll();
            // Only the first non-empty read sets firstPieceAt, so the gap measured is from the
            // first piece to the end of the body.
            if (!piece.isEmpty() && firstPieceAt < 0)
                firstPieceAt = clock.elapsed();
            answer += piece;
        }
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        // 22 is the byte length of the JSON body given to the route.
        QVERIFY(answer.contains("Content-Length: 22\r\n"));
        QVERIFY(answer.endsWith("\r\n\r\n{\"erreur\":\"\",\"data\":1}"));
        // 40 ms is a tenth of pauseMs, which leaves room for a first piece that was read late.
        QVERIFY(clock.elapsed() - firstPieceAt >= 40);
    }
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().last().body, QByteArray("abc"));
    QCOMPARE(server.requests().last().urlQuery().queryItemValue(QStringLiteral("id")), QStringLiteral("7"));
    // A single open connection after two rounds shows the server did not close the connection
    // between requests.
    QCOMPARE(server.openConnections(), 1);
}

void TestTestServers::webSocket_data()
{
    QTest::addColumn<bool>("secure");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

void TestTestServers::webSocket()
{
    QFETCH(bool, secure);
    QScopedPointer<TestCa> ca;
    QScopedPointer<TestWebSocketServer> server;
    // The default configuration is saved in both rows. In the TLS row it is replaced by what
    // trustInDefaultConfiguration returns, and it is set back at the end of the case.
    QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    if (secure) {
        ca.reset(new TestCa);
        QVERIFY2(ca->isValid(), qPrintable(ca->error()));
        before = ca->trustInDefaultConfiguration();
        server.reset(new TestWebSocketServer(ca->serverConfiguration()));
    } else {
        server.reset(new TestWebSocketServer);
    }
    QVERIFY(server->listen());
    QVERIFY(server->baseUrl().startsWith(secure ? QStringLiteral("wss://") : QStringLiteral("ws://")));

    QWebSocket client;
    QSignalSpy received(&client, &QWebSocket::textMessageReceived);
    QSignalSpy closed(&client, &QWebSocket::disconnected);
    // The encoded plus sign in the token tests that the server keeps the query fully encoded
    // instead of turning %2B into a plus sign.
    client.open(QUrl(server->baseUrl() + QStringLiteral("/?token=abc%2B1")));
    // Waiting on the server's count first shows the handshake was accepted on the server side
    // before the client state is checked.
    QTRY_COMPARE(server->clientCount(), 1);
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server->requestUrls().first().query(QUrl::FullyEncoded), QStringLiteral("token=abc%2B1"));

    client.sendTextMessage(QStringLiteral("{\"command\":\"STATE\"}"));
    client.sendBinaryMessage("\x01\x02");
    // QTRY_COMPARE spins the event loop until the frames arrive, and it also checks that text and
    // binary frames are kept apart.
    QTRY_COMPARE(server->textMessages(), QStringList{QStringLiteral("{\"command\":\"STATE\"}")});
    QTRY_COMPARE(server->binaryMessages(), QList<QByteArray>{QByteArray("\x01\x02")});

    server->sendText(QStringLiteral("{\"command\":\"CMD\"}"));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), QStringLiteral("{\"command\":\"CMD\"}"));

    // Closing from the server side must reach the client as a disconnected signal and also bring
    // the server's own count back to zero.
    server->closeClients();
    QTRY_COMPARE(closed.size(), 1);
    QTRY_COMPARE(server->clientCount(), 0);
    QSslConfiguration::setDefaultConfiguration(before);
}

QTEST_MAIN(TestTestServers)
#include "tst_testservers.moc"
