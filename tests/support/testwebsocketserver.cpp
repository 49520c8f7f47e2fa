/*
 * Wraps a QWebSocketServer on the loopback and keeps the list of currently connected clients. Each
 * new client's request URL is recorded when it connects, and every text or binary message from any
 * client is appended in arrival order; a signal is emitted with each record. Sends and closes go
 * to all clients at once. Recorded URLs and messages outlive the clients' disconnection.
 */
#include "testwebsocketserver.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

TestWebSocketServer::TestWebSocketServer(QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("korvo-test"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &TestWebSocketServer::onNewConnection);
}

// m_secure only selects the wss scheme in baseUrl.
TestWebSocketServer::TestWebSocketServer(const QSslConfiguration &tls, QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("korvo-test"), QWebSocketServer::SecureMode, this)),
      m_secure(true)
{
    m_server->setSslConfiguration(tls);
    connect(m_server, &QWebSocketServer::newConnection, this, &TestWebSocketServer::onNewConnection);
}

// Clients are dropped before the server stops listening.
TestWebSocketServer::~TestWebSocketServer()
{
    abortClients();
    m_server->close();
}

bool TestWebSocketServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
}

quint16 TestWebSocketServer::port() const
{
    return m_server->serverPort();
}

QString TestWebSocketServer::baseUrl() const
{
    // The URL has no trailing slash, unlike the HTTP server's.
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_secure ? QStringLiteral("wss") : QStringLiteral("ws")).arg(port());
}

void TestWebSocketServer::clearMessages()
{
    m_texts.clear();
    m_binaries.clear();
}

void TestWebSocketServer::sendText(const QString &message)
{
    for (QWebSocket *c : qAsConst(m_clients))
        c->sendTextMessage(message);
}

void TestWebSocketServer::sendBinary(const QByteArray &message)
{
    for (QWebSocket *c : qAsConst(m_clients))
        c->sendBinaryMessage(message);
}

void TestWebSocketServer::closeClients()
{
    // Iterates over a copy because a client's disconnected handler removes it from m_clients.
    const auto clients = m_clients;
    for (QWebSocket *c : clients)
        c->close();
}

void TestWebSocketServer::abortClients()
{
    const auto clients = m_clients;
    for (QWebSocket *c : clients)
        c->abort();
}

void TestWebSocketServer::onNewConnection()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QWebSocket *client = m_server->nextPendingConnection()) {
        // Reparenting makes the clients freed with this object if they never disconnect.
        client->setParent(this);
        m_clients.append(client);
        m_requestUrls.append(client->requestUrl());
        connect(client, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
            m_texts.append(message);
            emit textReceived(message);
        });
        connect(client, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &message) {
            m_binaries.append(message);
            emit binaryReceived(message);
        });
        // Removal and deferred deletion happen inside the client's own signal, so it is not
        // deleted at once.
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            m_clients.removeOne(client);
            client->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected(client->requestUrl());
    }
}
