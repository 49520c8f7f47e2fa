#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;
class TestHttpConnection;

using TestHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct TestMultipartPart
{
    QByteArray name;     // from Content-Disposition
    QByteArray fileName; // from Content-Disposition, empty when none
    TestHttpHeaders headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

// What the server received, in arrival order.
struct TestHttpRequest
{
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;
    QByteArray query;
    TestHttpHeaders headers;
    QByteArray body;      // empty when bodies are not recorded
    qint64 bodySize = 0;  // always counted
    QElapsedTimer received; // started when the whole request had come: msecsTo() between two
    QByteArray header(const QByteArray &name) const; // case-insensitive, first match
    QUrlQuery urlQuery() const;
    QList<TestMultipartPart> parts() const;
};

// The scripted answer of a route.
struct TestHttpRoute
{
    int status = 200;
    TestHttpHeaders headers;
    QByteArray body;
    QString bodyFile;           // streamed from disk instead of body
    bool contentLength = true;  // send Content-Length (ignored when chunked)
    bool chunked = false;
    int delayMs = 0;            // before the status line
    qint64 pauseAfter = -1;     // after this many body bytes (0: right after the headers)...
    int pauseMs = 0;            // ...wait this long, then send the rest
    qint64 stallAfter = -1;     // stop sending after this many body bytes, keep the connection
    qint64 closeAfter = -1;     // close the connection after this many body bytes
    QByteArray redirectTo;      // answers 302 with this Location
    qint64 bytesPerSecond = 0;  // throttle; 0 sends as fast as the socket takes it

    static TestHttpRoute ok(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    static TestHttpRoute statusOnly(int status);
    static TestHttpRoute redirect(const QByteArray &location, int status = 302);
};

// A scriptable HTTP/1.1 server on the loopback. Unknown paths answer 404.
// Connections are kept alive as HTTP/1.1 asks. Used as a proxy, it sees the
// whole URL as the path ("http://host/file"), so routes can name outside hosts
// without any outside connection.
class TestHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<TestHttpRoute(const TestHttpRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool listen(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0);
    // "http://127.0.0.1:port/"
    virtual QString baseUrl() const;
    QString url(const QString &path) const; // baseUrl + path without its leading "/"

    void route(const QByteArray &path, const TestHttpRoute &answer);
    void route(const QByteArray &path, const Handler &handler);
    void removeRoute(const QByteArray &path);

    // Large uploads: count body bytes without keeping them.
    void setRecordBodies(bool record) { m_recordBodies = record; }

    QList<TestHttpRequest> requests() const { return m_requests; }
    QList<TestHttpRequest> requests(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }
    int openConnections() const { return m_connections.size(); }
    // Drops every connection at once.
    void closeAll();

signals:
    void requestReceived(const TestHttpRequest &request);
    void connectionClosed();

protected:
    void incomingConnection(qintptr socketDescriptor) override;
    // The socket of a new connection; the TLS variant makes an encrypted one.
    virtual QTcpSocket *createSocket(qintptr socketDescriptor);

private:
    friend class TestHttpConnection;
    TestHttpRoute answerFor(const TestHttpRequest &request) const;
    void record(const TestHttpRequest &request);
    void forget(TestHttpConnection *connection);

    QHash<QByteArray, Handler> m_routes;
    QList<TestHttpRequest> m_requests;
    QList<TestHttpConnection *> m_connections;
    bool m_recordBodies = true;
};

// The same server over TLS with the given certificate and key.
class TestHttpsServer : public TestHttpServer
{
    Q_OBJECT
public:
    TestHttpsServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);
    QString baseUrl() const override;

protected:
    QTcpSocket *createSocket(qintptr socketDescriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};
