/*
 * Fetches the browser's page list from its remote-debugging HTTP endpoint, with one asynchronous
 * TCP exchange per poll: connect, write a fixed GET request, then collect the reply. The reply
 * counts as complete once the body reaches the header block's Content-Length, or, without one,
 * once the connection closes. One single-shot timer bounds first the connection and then the
 * answer; onConnected switches it to the answer limit. A non-null m_socket means an exchange is
 * running. m_connected tells the handlers whether a failure means the endpoint was never reached
 * (unreachable) or answered badly (noPage, or whatever part arrived). finish parses the answer and
 * emits pageUrl or noPage.
 */
#include "kioskendpoint.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

namespace {
// A page list is a few kilobytes; an "image=" address can carry a picture.
const int maxResponseBytes = 16 * 1024 * 1024;
const QByteArray headerEnd("\r\n\r\n");

// The Content-Length of the header block, or -1.
qint64 contentLength(const QByteArray &headers)
{
    // Header names are compared after trimming and lowering, so "content-length: 1234\r" gives
    // 1234 once the trailing carriage return is trimmed.
    for (const QByteArray &line : headers.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            // A non-numeric or negative length gives -1, so complete() keeps waiting and the close
            // of the connection ends the answer.
            return ok && length >= 0 ? length : -1;
        }
    }
    return -1;
}
} // namespace

const QByteArray DebuggingEndpoint::request("GET /json/list HTTP/1.1\r\nHost: localhost\r\n\r\n");

DebuggingEndpoint::DebuggingEndpoint(QObject *parent)
    : QObject(parent)
    , m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, &DebuggingEndpoint::onTimeout);
}

void DebuggingEndpoint::setAddress(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void DebuggingEndpoint::setTimeouts(int connectMs, int answerMs)
{
    m_connectMs = connectMs;
    m_answerMs = answerMs;
}

void DebuggingEndpoint::poll()
{
    // An exchange already running makes this a no-op, so a slow answer is never overlapped by a
    // second connection.
    if (m_socket)
        return;
    m_response.clear();
    m_connected = false;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &DebuggingEndpoint::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &DebuggingEndpoint::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &DebuggingEndpoint::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &DebuggingEndpoint::onError);
    // The timer first bounds the connection; onConnected restarts it with the answer limit.
    m_timeout->start(m_connectMs);
    m_socket->connectToHost(m_host, m_port);
}

void DebuggingEndpoint::abort()
{
    m_timeout->stop();
    drop();
}

void DebuggingEndpoint::drop()
{
    if (!m_socket)
        return;
    // m_socket is cleared and the socket's connections to this object are removed before abort, so
    // nothing abort triggers reaches the handlers. deleteLater is used because drop can run inside
    // one of the socket's own signals.
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void DebuggingEndpoint::onConnected()
{
    m_connected = true;
    m_timeout->start(m_answerMs);
    m_socket->write(request);
}

bool DebuggingEndpoint::complete() const
{
    const int end = m_response.indexOf(headerEnd);
    if (end < 0)
        return false;
    const qint64 length = contentLength(m_response.left(end));
    // Example: a header block ending at index 100 puts the body at 104; with Content-Length 50 the
    // answer is complete once 154 bytes have arrived.
    return length >= 0 && m_response.size() - (end + headerEnd.size()) >= length;
}

void DebuggingEndpoint::onReadyRead()
{
    m_response += m_socket->readAll();
    // The limit is checked on the whole buffer after each read, so one large chunk can exceed it
    // before the answer is dropped.
    if (m_response.size() > maxResponseBytes) {
        qDebug() << "Erreur: réponse du débogueur trop longue:" << m_response.size() << "octets";
        abort();
        emit noPage();
        return;
    }
    if (complete())
        finish();
}

void DebuggingEndpoint::onDisconnected()
{
    // An answer without Content-Length ends with the connection.
    if (m_socket && m_connected)
        finish();
}

void DebuggingEndpoint::onError()
{
    if (!m_socket)
        return;
    // Before the connection is made, any error means the endpoint was never reached.
    if (!m_connected) {
        abort();
        emit unreachable();
    } else {
        // Closed or broken after the request: whatever arrived is the answer.
        finish();
    }
}

void DebuggingEndpoint::onTimeout()
{
    const bool connected = m_connected;
    drop();
    // A timeout before the connection counts as unreachable; a timeout after it means the answer
    // never came.
    if (!connected) {
        emit unreachable();
        return;
    }
    qDebug() << "Erreur: Aucun contenu prêt à être lu.";
    emit noPage();
}

void DebuggingEndpoint::finish()
{
    if (!m_socket)
        return;
    // Bytes still buffered in the socket are taken before it is dropped.
    m_response += m_socket->readAll();
    m_timeout->stop();
    drop();
    const QByteArray response = m_response;
    m_response.clear();
    if (response.isEmpty()) {
        qDebug() << "Erreur: Aucun contenu prêt à être lu.";
        emit noPage();
        return;
    }
    QString url;
    if (parseAnswer(response, &url) == Answer::Page)
        emit pageUrl(url);
    else
        emit noPage();
}

DebuggingEndpoint::Answer DebuggingEndpoint::parseAnswer(const QByteArray &response, QString *url)
{
    const int end = response.indexOf(headerEnd);
    if (end < 0) {
        qDebug() << "Erreur: Impossible de trouver la partie JSON de la réponse.";
        return Answer::NoJsonPart;
    }
    // A body that is not a JSON array yields an empty array and so NoPage. Only the "url" of the
    // first entry is read.
    const QJsonArray pages = QJsonDocument::fromJson(response.mid(end + headerEnd.size())).array();
    if (pages.isEmpty()) {
        qDebug() << "Aucune page trouvée dans la réponse JSON.";
        return Answer::NoPage;
    }
    *url = pages.first().toObject().value(QStringLiteral("url")).toString();
    return Answer::Page;
}
