#include "testca.h"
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
};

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
    client.open(QUrl(server->baseUrl() + QStringLiteral("/?token=abc%2B1")));
    QTRY_COMPARE(server->clientCount(), 1);
    QCOMPARE(server->requestUrls().first().query(QUrl::FullyEncoded), QStringLiteral("token=abc%2B1"));

    client.sendTextMessage(QStringLiteral("{\"command\":\"STATE\"}"));
    client.sendBinaryMessage("\x01\x02");
    QTRY_COMPARE(server->textMessages(), QStringList{QStringLiteral("{\"command\":\"STATE\"}")});
    QTRY_COMPARE(server->binaryMessages(), QList<QByteArray>{QByteArray("\x01\x02")});

    server->sendText(QStringLiteral("{\"command\":\"CMD\"}"));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), QStringLiteral("{\"command\":\"CMD\"}"));

    server->closeClients();
    QTRY_COMPARE(closed.size(), 1);
    QTRY_COMPARE(server->clientCount(), 0);
    QSslConfiguration::setDefaultConfiguration(before);
}

QTEST_MAIN(TestTestServers)
#include "tst_testservers.moc"
