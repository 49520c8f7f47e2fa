/*
 * Serves scripted HTTP/1.1 answers to tests over loopback sockets. Each accepted socket gets a
 * connection object that parses requests one after another, with Content-Length or chunked bodies,
 * hands each completed request to the server to be recorded, and asks the server for the answer
 * routed to its path; unknown paths get 404. The connection then writes the status line and
 * headers and pumps the body in pieces, driven by bytesWritten, stopping at the pause, stall,
 * close and throttle points the route sets. A connection answers one request at a time and parses
 * the next only after the whole answer has left the socket. The TLS variant differs only in the
 * socket it creates and the scheme of its URLs.
 */
#include "testhttpserver.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Largest body piece read and written in one step of pump.
constexpr qint64 kPiece = 64 * 1024;
// pump stops queueing once this many bytes wait in the socket, so a large body or file is not
// copied into the socket buffer at once and bytesWritten drives the rest.
constexpr qint64 kHighWater = 256 * 1024;
// Each throttle tick grants bytesPerSecond * 50 / 1000 bytes, at least 1; for example 1000 bytes
// per second gives 50 bytes every 50 ms.
constexpr int kThrottleTickMs = 50;

// Linear, case-insensitive scan in which the first match wins; an absent header and an empty value
// both give an empty array.
QByteArray findHeader(const TestHttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// Statuses not listed get the generic phrase "Status". The phrase is used in the status line and
// as the body of statusOnly.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The value of a "key=value" or key="value" parameter of a header value.
QByteArray headerParameter(const QByteArray &value, const QByteArray &key)
{
    // Items are split on every ';' and the first whose key equals the wanted one,
    // case-insensitively, wins; for form-data; name="f"; filename="a.txt" the key name gives f,
    // because the whole key must match and filename does not. The leading media type has no '='
    // and is skipped by eq <= 0.
    for (QByteArray item : value.split(';')) {
        item = item.trimmed();
        const int eq = item.indexOf('=');
        if (eq <= 0 || item.left(eq).trimmed().toLower() != key.toLower())
            continue;
        QByteArray v = item.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

// Lines without a colon, or starting with one, are dropped; trimming both sides also strips the
// '\r' left by splitting on '\n'. Duplicate names stay, in order.
TestHttpHeaders parseHeaderLines(const QList<QByteArray> &lines)
{
    TestHttpHeaders headers;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

} // namespace

QByteArray TestMultipartPart::header(const QByteArray &name) const { return findHeader(headers, name); }
QByteArray TestHttpRequest::header(const QByteArray &name) const { return findHeader(headers, name); }

QUrlQuery TestHttpRequest::urlQuery() const
{
    // The query was already cut after the '?' while parsing, and it is decoded as UTF-8.
    return QUrlQuery(QString::fromUtf8(query));
}

// Walks the body delimiter by delimiter: a part's headers end at the first blank line and its body
// ends at the CRLF before the next delimiter, and that CRLF is not kept. It stops at the closing
// "--", or at the first part whose blank line or next delimiter is missing, and returns the parts
// found so far. It returns nothing when Content-Type has no boundary.
QList<TestMultipartPart> TestHttpRequest::parts() const
{
    QList<TestMultipartPart> result;
    const QByteArray boundary = headerParameter(header("Content-Type"), "boundary");
    if (boundary.isEmpty())
        return result;
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        // Exactly two bytes are assumed to follow each delimiter before the part headers.
        pos += 2; // CRLF after the delimiter
        const int headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        const int next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        TestMultipartPart part;
        part.headers = parseHeaderLines(body.mid(pos, headerEnd - pos).split('\n'));
        for (auto &h : part.headers)
            h.second = h.second.trimmed();
        const QByteArray disposition = part.header("Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        part.body = body.mid(headerEnd + 4, next - headerEnd - 4);
        result.append(part);
        // Skips the CRLF so that pos points at the next delimiter, which the top of the loop steps
        // over.
        pos = next + 2;
    }
    return result;
}

// The status stays at the default 200.
TestHttpRoute TestHttpRoute::ok(const QByteArray &body, const QByteArray &contentType)
{
    TestHttpRoute r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

// The body is the reason phrase, so 404 answers "Not Found".
TestHttpRoute TestHttpRoute::statusOnly(int status)
{
    TestHttpRoute r;
    r.status = status;
    r.body = reasonFor(status);
    return r;
}

// The body differs from any file content, so a client that shows it did not follow the redirect;
// startAnswer turns a status outside 300–399 into 302.
TestHttpRoute TestHttpRoute::redirect(const QByteArray &location, int status)
{
    TestHttpRoute r;
    r.status = status;
    r.redirectTo = location;
    r.body = "redirect body, not the file";
    return r;
}

// One client connection: reads requests one after another and plays the
// scripted answer of each.
class TestHttpConnection : public QObject
{
public:
    // The connection is a child of the server and owns the socket, so freeing either one frees the
    // socket. bytesWritten resumes pumping the body and disconnected runs close.
    TestHttpConnection(TestHttpServer *server, QTcpSocket *socket)
        : QObject(server), m_server(server), m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &TestHttpConnection::readMore);
        connect(socket, &QTcpSocket::bytesWritten, this, &TestHttpConnection::pump);
        connect(socket, &QTcpSocket::disconnected, this, &TestHttpConnection::close);
        m_throttle.setInterval(kThrottleTickMs);
        connect(&m_throttle, &QTimer::timeout, this, [this] {
            m_allowance += qMax<qint64>(1, m_route.bytesPerSecond * kThrottleTickMs / 1000);
            pump();
        });
    }

    // The guard makes a second call do nothing, whether it comes from closeAll or from the
    // disconnected signal that abort can raise. Deletion is deferred because close can run inside
    // one of the socket's own signals.
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_throttle.stop();
        m_socket->abort();
        m_server->forget(this);
        deleteLater();
    }

private:
    // Head waits for a complete request head, Body counts Content-Length bytes, ChunkedBody
    // decodes chunks, and Answering holds further parsing until the answer is sent.
    enum class State { Head, Body, ChunkedBody, Answering };

    void readMore()
    {
        // The buffer may hold the start of the next request as well as the rest of this one.
        m_in += m_socket->readAll();
        parse();
    }

    // Keeps making progress through the buffered bytes and returns as soon as a state needs more
    // input.
    void parse()
    {
        while (!m_closed) {
            if (m_state == State::Head) {
                const int end = m_in.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                QList<QByteArray> lines = m_in.left(end).split('\n');
                m_in.remove(0, end + 4);
                // "GET /a?b=1 HTTP/1.1" gives method GET and target /a?b=1; missing words become
                // empty through value().
                const QList<QByteArray> first = lines.takeFirst().trimmed().split(' ');
                m_request = TestHttpRequest();
                m_request.method = first.value(0);
                m_request.target = first.value(1);
                // "/a?b=1" splits into path "/a" and query "b=1". A proxy request keeps its whole
                // URL as the path.
                const int q = m_request.target.indexOf('?');
                m_request.path = q < 0 ? m_request.target : m_request.target.left(q);
                m_request.query = q < 0 ? QByteArray() : m_request.target.mid(q + 1);
                m_request.headers = parseHeaderLines(lines);
                // The interim answer is written at once, because clients that sent Expect wait for
                // it before sending the body.
                if (m_request.header("Expect").toLower() == "100-continue")
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                if (m_request.header("Transfer-Encoding").toLower().contains("chunked")) {
                    m_state = State::ChunkedBody;
                } else {
                    // A missing or non-numeric Content-Length reads as 0, so the request completes
                    // at once with an empty body.
                    m_remaining = m_request.header("Content-Length").toLongLong();
                    m_state = State::Body;
                }
            } else if (m_state == State::Body) {
                // Only the bytes of this body are taken; any excess stays in m_in for the next
                // request.
                const qint64 take = qMin<qint64>(m_remaining, m_in.size());
                keepBody(m_in.left(int(take)));
                m_in.remove(0, int(take));
                m_remaining -= take;
                if (m_remaining > 0)
                    return;
                requestComplete();
            } else if (m_state == State::ChunkedBody) {
                const int lineEnd = m_in.indexOf("\r\n");
                if (lineEnd < 0)
                    return;
                // The hex size comes before any ';' extension, so "1a;x=y" is 26. Nothing is
                // consumed until the size line, the data and the trailing CRLF have all arrived.
                const qint64 size = m_in.left(lineEnd).split(';').first().trimmed().toLongLong(nullptr, 16);
                if (m_in.size() < lineEnd + 2 + size + 2)
                    return;
                keepBody(m_in.mid(lineEnd + 2, int(size)));
                m_in.remove(0, int(lineEnd + 2 + size + 2));
                // The zero-size chunk "0\r\n\r\n" ends the body.
                if (size == 0)
                    requestComplete();
            } else {
                return; // the next request waits until this answer is sent
            }
        }
    }

    // bodySize always grows, but the bytes are kept only while the server records bodies.
    void keepBody(const QByteArray &bytes)
    {
        m_request.bodySize += bytes.size();
        if (m_server->m_recordBodies)
            m_request.body += bytes;
    }

    // Switching to Answering first stops parse from reading the next request.
    void requestComplete()
    {
        m_state = State::Answering;
        m_request.received.start();
        // record emits requestReceived, and a connected slot may close or delete this connection,
        // for example through closeAll, so both are checked afterwards.
        const QPointer<TestHttpConnection> alive(this);
        m_server->record(m_request);
        if (!alive || m_closed)
            return;
        // The route is chosen after recording, and a handler sees the complete request.
        m_route = m_server->answerFor(m_request);
        // Keep-alive holds unless the client sent Connection: close.
        m_keepAlive = m_request.header("Connection").toLower() != "close";
        // The single shot belongs to this object, so it is dropped if the connection is deleted
        // first; startAnswer also checks m_closed again.
        if (m_route.delayMs > 0)
            QTimer::singleShot(m_route.delayMs, this, &TestHttpConnection::startAnswer);
        else
            startAnswer();
    }

    void startAnswer()
    {
        if (m_closed)
            return;
        TestHttpRoute &r = m_route;
        m_bodySize = r.body.size();
        m_file.reset();
        // A body file takes the place of the in-memory body, and its size on disk is the body
        // size.
        if (!r.bodyFile.isEmpty()) {
            m_file.reset(new QFile(r.bodyFile));
            m_file->open(QIODevice::ReadOnly);
            m_bodySize = m_file->size();
        }
        int status = r.status;
        QByteArray head;
        // A redirect with a status outside 300–399 goes out as 302; for example, status 200 with
        // redirectTo set becomes 302 Found.
        if (!r.redirectTo.isEmpty()) {
            if (status < 300 || status > 399)
                status = 302;
        }
        head += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) + "\r\n";
        if (!r.redirectTo.isEmpty())
            head += "Location: " + r.redirectTo + "\r\n";
        for (const auto &h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        // HEAD gets the same headers, Content-Length included, but no body, because m_bodyDone
        // starts true.
        const bool isHead = m_request.method == "HEAD";
        // Chunked takes precedence over contentLength; with neither, the body ends when the
        // connection closes, so keep-alive is turned off.
        if (r.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (r.contentLength)
            head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
        else
            m_keepAlive = false; // the end of the body is the end of the connection
        if (!m_keepAlive)
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        // The per-answer progress is reset so that pause, stall and throttle count from the first
        // body byte.
        m_sent = 0;
        m_bodyDone = isHead;
        m_pauseDone = false;
        m_pausing = false;
        m_allowance = 0;
        if (r.bytesPerSecond > 0)
            m_throttle.start();
        pump();
    }

    // A file read moves the file position forward, while the in-memory body is cut at offset
    // m_sent.
    QByteArray nextPiece(qint64 max)
    {
        if (m_file)
            return m_file->read(max);
        return m_route.body.mid(int(m_sent), int(max));
    }

    // Runs after startAnswer, on each bytesWritten, on each throttle tick and when a pause ends.
    // Each piece is the smallest of kPiece, the bytes left, the distance to the stall, close and
    // pause points, and the throttle allowance. With pauseAfter 100 and a 1000-byte body, the
    // first piece is 100 bytes; the next pass schedules the pause and returns, and after it the
    // rest goes out as one 900-byte piece.
    void pump()
    {
        if (m_closed || m_state != State::Answering || m_pausing)
            return;
        const TestHttpRoute &r = m_route;
        while (!m_bodyDone && m_socket->bytesToWrite() < kHighWater) {
            qint64 max = qMin(kPiece, m_bodySize - m_sent);
            if (r.stallAfter >= 0)
                max = qMin(max, r.stallAfter - m_sent);
            if (r.closeAfter >= 0)
                max = qMin(max, r.closeAfter - m_sent);
            // The pause happens once per answer.
            if (r.pauseAfter >= 0 && !m_pauseDone) {
                if (m_sent >= r.pauseAfter) {
                    m_pauseDone = true;
                    m_pausing = true;
                    QTimer::singleShot(r.pauseMs, this, [this] {
                        m_pausing = false;
                        pump();
                    });
                    return;
                }
                max = qMin(max, r.pauseAfter - m_sent);
            }
            if (r.bytesPerSecond > 0)
                max = qMin(max, m_allowance);
            // At the close point the buffered bytes are flushed and the socket disconnects
            // gracefully; close then runs from the disconnected signal.
            if (r.closeAfter >= 0 && m_sent >= r.closeAfter) {
                m_socket->flush();
                m_socket->disconnectFromHost();
                return;
            }
            if (r.stallAfter >= 0 && m_sent >= r.stallAfter)
                return; // stalled: the connection stays open, nothing more comes
            // With chunked framing, the terminating zero chunk follows the last data. Breaking out
            // lets the check below see whether everything has been flushed.
            if (m_sent >= m_bodySize) {
                if (r.chunked)
                    m_socket->write("0\r\n\r\n");
                m_bodyDone = true;
                break;
            }
            // The throttle allowance is used up until the next tick.
            if (max <= 0)
                return; // waiting for the throttle
            const QByteArray piece = nextPiece(max);
            // With nothing left to read, pump stops without marking the body done.
            if (piece.isEmpty())
                return;
            // The chunk size is written in hex, so a 65536-byte piece is framed as "10000".
            if (r.chunked)
                m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            else
                m_socket->write(piece);
            m_sent += piece.size();
            m_allowance -= piece.size();
        }
        // The answer counts as sent only when the socket's buffer is empty; until then each
        // bytesWritten calls pump again, the loop is skipped and this check repeats.
        if (m_bodyDone && m_socket->bytesToWrite() == 0)
            answerSent();
    }

    // Either ends the connection or returns to Head and parses any pipelined request already
    // buffered.
    void answerSent()
    {
        m_throttle.stop();
        m_file.reset();
        if (!m_keepAlive) {
            m_socket->disconnectFromHost();
            return;
        }
        m_state = State::Head;
        parse();
    }

    TestHttpServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_in;
    State m_state = State::Head;
    // The Content-Length bytes still expected for the current request.
    qint64 m_remaining = 0;
    TestHttpRequest m_request;
    TestHttpRoute m_route;
    QScopedPointer<QFile> m_file;
    qint64 m_bodySize = 0;
    qint64 m_sent = 0;
    // The throttle credit, in bytes: it grows on each tick and shrinks by each piece sent.
    qint64 m_allowance = 0;
    bool m_bodyDone = false;
    bool m_pauseDone = false;
    bool m_pausing = false;
    bool m_keepAlive = true;
    bool m_closed = false;
    QTimer m_throttle;
};

TestHttpServer::TestHttpServer(QObject *parent) : QTcpServer(parent) {}

// Each close removes its connection from m_connections through forget.
TestHttpServer::~TestHttpServer()
{
    closeAll();
}

// Port 0 lets the system choose a free port, which serverPort then reports.
bool TestHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return QTcpServer::listen(address, port);
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort());
}

QString TestHttpServer::url(const QString &path) const
{
    // url("/a") and url("a") both give the base URL followed by "a".
    return baseUrl() + (path.startsWith('/') ? path.mid(1) : path);
}

void TestHttpServer::route(const QByteArray &path, const TestHttpRoute &answer)
{
    // The fixed answer is wrapped in a handler that returns a copy each time; routing the same
    // path again replaces the earlier route.
    m_routes.insert(path, [answer](const TestHttpRequest &) { return answer; });
}

void TestHttpServer::route(const QByteArray &path, const Handler &handler)
{
    m_routes.insert(path, handler);
}

void TestHttpServer::removeRoute(const QByteArray &path)
{
    m_routes.remove(path);
}

// Matches the exact path, which excludes the query.
QList<TestHttpRequest> TestHttpServer::requests(const QByteArray &path) const
{
    QList<TestHttpRequest> result;
    for (const auto &r : m_requests) {
        if (r.path == path)
            result.append(r);
    }
    return result;
}

void TestHttpServer::closeAll()
{
    // Iterates over a copy because each close removes its connection from the list.
    const auto connections = m_connections;
    for (TestHttpConnection *c : connections)
        c->close();
}

void TestHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = createSocket(socketDescriptor);
    if (!socket)
        return;
    // Small answers go out at once, not after the peer's delayed acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The connection is parented to the server, so it is freed with the server even if close never
    // runs.
    m_connections.append(new TestHttpConnection(this, socket));
}

QTcpSocket *TestHttpServer::createSocket(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

TestHttpRoute TestHttpServer::answerFor(const TestHttpRequest &request) const
{
    // The lookup uses the exact path, so the query plays no part in choosing a route.
    const auto it = m_routes.constFind(request.path);
    if (it == m_routes.constEnd())
        return TestHttpRoute::statusOnly(404);
    return it.value()(request);
}

void TestHttpServer::record(const TestHttpRequest &request)
{
    m_requests.append(request);
    emit requestReceived(request);
}

void TestHttpServer::forget(TestHttpConnection *connection)
{
    // The signal fires only when the connection was still listed, so at most once per connection.
    if (m_connections.removeOne(connection))
        emit connectionClosed();
}

TestHttpsServer::TestHttpsServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : TestHttpServer(parent), m_certificate(certificate), m_key(key)
{
}

QString TestHttpsServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort());
}

QTcpSocket *TestHttpsServer::createSocket(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return nullptr;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for a certificate
    // The handshake starts at once, and the connection reads decrypted bytes once it completes.
    socket->startServerEncryption();
    return socket;
}
