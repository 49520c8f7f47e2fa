/*
 * Wraps one outgoing TCP connection to a peer's command server. connectToServer creates the socket
 * once and wires its signals. readSocket joins the arriving bytes into m_pending. It splits them
 * at '\n' and emits each complete line, line end included, together with the peer's address text.
 * Bytes of an unfinished line wait in m_pending until more data arrives. If that waiting tail
 * grows past MaxLineBytes, the connection is dropped. Socket errors are forwarded as text and also
 * logged with a numbered code.
 */
#include "tcpsocketclient.h"

#include "commandframe.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

void log(const QString &text)
{
    qDebug().noquote() << text;
}

} // namespace

tcpSocketClient::tcpSocketClient(QObject *parent)
    : QObject(parent)
{
}

tcpSocketClient::~tcpSocketClient()
{
    // The socket is a child of this object and is deleted with it. Calling disconnectFromHost
    // first lets queued bytes be written before it closes.
    if (m_socket)
        m_socket->disconnectFromHost();
}

void tcpSocketClient::connectToServer(const QString &address, quint16 port)
{
    // A second call is ignored, even after a disconnect, because m_socket is never reset.
    if (m_socket)
        return;
    m_peerName = address;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &tcpSocketClient::readSocket);
    // QOverload picks the parameterless slot, since connected is also a signal taking a name.
    connect(m_socket, &QTcpSocket::connected, this, QOverload<>::of(&tcpSocketClient::connected));
    connect(m_socket, &QTcpSocket::disconnected, this, &tcpSocketClient::disconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &tcpSocketClient::onSocketErrorOccurred);
    m_socket->connectToHost(QHostAddress(address), port, QIODevice::ReadWrite);
}

void tcpSocketClient::sendFrame(char cmd, const QByteArray &data)
{
    const QByteArray frame = CommandFrame::encode(cmd, data, CommandFrame::LineEnd::Lf);
    // A frame that fails to encode is dropped silently, and so is any frame sent before
    // connectToServer.
    if (frame.isEmpty() || !m_socket)
        return;
    m_socket->write(frame);
}

void tcpSocketClient::sendMessage(char cmd, QString message)
{
    sendFrame(cmd, message.toUtf8());
}

void tcpSocketClient::readSocket()
{
    // A positive return from join counts frames it reports as lost; they are only logged.
    const int lost = CommandFrame::join(m_pending, m_socket->readAll(), CommandFrame::LineEnd::Lf);
    if (lost > 0)
        log(CommandFrame::lostFrameText(lost) + QStringLiteral(", serveur ") + m_peerName);
    int lineEnd;
    while ((lineEnd = m_pending.indexOf('\n')) >= 0) {
        // The line keeps its '\n', so receivers see it exactly as it came.
        const QByteArray line = m_pending.left(lineEnd + 1);
        m_pending.remove(0, lineEnd + 1);
        emit messageReceived(m_peerName, QString::fromUtf8(line));
    }
    // This runs after every complete line has been removed, so only the unfinished tail is
    // measured against the limit.
    if (m_pending.size() > MaxLineBytes) {
        log(QStringLiteral("Ligne sans fin abandonnée: ") + m_peerName);
        m_pending.clear();
        // abort closes at once and discards unsent data, unlike the destructor's graceful
        // disconnect.
        m_socket->abort();
    }
}

void tcpSocketClient::connected()
{
    log(QStringLiteral("Connected"));
    emit connected(m_peerName);
}

void tcpSocketClient::onSocketErrorOccurred(QAbstractSocket::SocketError erreur)
{
    const QString errorString = m_socket->errorString();
    // The error signal is emitted for every error, NetworkError included, before the log text is
    // chosen.
    emit socketErrorOccurred(errorString);
    QString text;
    switch (erreur) {
    case QAbstractSocket::UnknownSocketError:
        text = QStringLiteral("ERR006: ") + tr("Erreur non connue.");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        text = QStringLiteral("ERR003: ") + tr("le serveur a refusé la connexion. (Vérifiez l'IP et le port).");
        break;
    case QAbstractSocket::RemoteHostClosedError:
        text = QStringLiteral("ERR004: ") + tr("le serveur a coupé la connexion.");
        break;
    case QAbstractSocket::HostNotFoundError:
        text = QStringLiteral("ERR002: ")
               + tr("le serveur n'a pas pu être trouvé. (Vérifiez l'IP et le port).");
        break;
    case QAbstractSocket::NetworkError:
        // NetworkError is forwarded through the signal but is not logged.
        return;
    default:
        text = QStringLiteral("ERR00X: ") + errorString;
        break;
    }
    log(CommandFrame::redText(text));
}
