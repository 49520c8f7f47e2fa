#pragma once

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

class QWebSocket;
class QWebSocketServer;

// A WebSocket server on 127.0.0.1, plain or over TLS. Records the URL each
// client asked for and every text and binary message it received; sends to
// every connected client.
class TestWebSocketServer : public QObject
{
    Q_OBJECT
public:
    explicit TestWebSocketServer(QObject *parent = nullptr);
    // Secure server with the given configuration (TestCa::serverConfiguration()).
    explicit TestWebSocketServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~TestWebSocketServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    // "ws://127.0.0.1:port" or "wss://127.0.0.1:port"
    QString baseUrl() const;

    QList<QUrl> requestUrls() const { return m_requestUrls; }
    QStringList textMessages() const { return m_texts; }
    QList<QByteArray> binaryMessages() const { return m_binaries; }
    void clearMessages();
    int clientCount() const { return m_clients.size(); }

    void sendText(const QString &message);
    void sendBinary(const QByteArray &message);
    // Closes every client connection with a normal close frame.
    void closeClients();
    // Drops every client connection without a close frame.
    void abortClients();

signals:
    void clientConnected(const QUrl &requestUrl);
    void clientDisconnected();
    void textReceived(const QString &message);
    void binaryReceived(const QByteArray &message);

private:
    void onNewConnection();

    QWebSocketServer *m_server;
    QList<QWebSocket *> m_clients;
    QList<QUrl> m_requestUrls;
    QStringList m_texts;
    QList<QByteArray> m_binaries;
    bool m_secure = false;
};
