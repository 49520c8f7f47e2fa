/*
 * Runs the player's LAN command server: startServer listens, nouvelleConnexion admits sockets from
 * local networks up to MaxClients, and readSocket splits each socket's bytes into lines and
 * frames, keeping an unfinished frame for that socket between reads. Each line goes through
 * processFrames, which cuts and checks frames and hands each good one to m_commands, whose replies
 * come back through sendFrame; a bare "BOX" line also gets the box table. Replies go only to the
 * socket being read, held in m_requester while its lines are handled. The public slots store
 * player status in state(); slotReboot hands the reboot to the companion service or runs sudo
 * reboot.
 */
#include "classtcpserver.h"

#include "commandframe.h"
#include "companioncommand.h"

#include <QDebug>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "peercheck.h"

namespace {

const QString prefix = QStringLiteral("classTcpServer-->");

void log(const QString &text)
{
    qDebug().noquote() << text;
}

QString peerName(const QTcpSocket *socket)
{
    return socket->peerAddress().toString();
}

} // namespace

classTcpServer::classTcpServer(QObject *parent)
    : QObject(parent)
    , m_commands([this](char letter, const QByteArray &data) { sendFrame(letter, data); })
{
    // Registered so that signals carrying this type can cross queued connections.
    qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
    connect(&m_commands, &LocalCommandSet::signalSaveNetworkConfig, this, &classTcpServer::signalSaveNetworkConfig);
    connect(&m_commands, &LocalCommandSet::signalPlaylistSlide, this, &classTcpServer::signalPlaylistSlide);
    connect(&m_commands, &LocalCommandSet::signalPlaylistSlideMusic, this,
            &classTcpServer::signalPlaylistSlideMusic);
    connect(&m_commands, &LocalCommandSet::signalActions, this, &classTcpServer::signalActions);
    connect(&m_commands, &LocalCommandSet::signalSynchro, this, &classTcpServer::signalSynchro);
    connect(&m_commands, &LocalCommandSet::signalVideoSynchro, this, &classTcpServer::signalVideoSynchro);
    connect(&m_commands, &LocalCommandSet::rebootRequested, this, &classTcpServer::slotReboot);
}

classTcpServer::~classTcpServer()
{
    delete m_server; // its client sockets go with it
}

void classTcpServer::startServer(quint16 port)
{
    // The server is made on the first call only; a call while it is already listening does
    // nothing.
    if (!m_server)
        m_server = new QTcpServer;
    if (m_server->isListening())
        return;
    if (!m_server->listen(m_listenAddress, port)) {
        const QString error = m_server->errorString();
        log(tr("Le serveur n'a pas pu être démarré. Raison :<br />") + error);
        // An address in use, known by the error code or by its text, means another run holds the
        // port, and signalCloseApps asks for this one to end.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError
            || error.contains(QLatin1String("The bound address is already in use"))) {
            log(QStringLiteral("ATTENTION: Une autre execution est déjà en cours-> Nous devons terminer cette execution!!!"));
            emit signalCloseApps();
        }
        return;
    }
    log(tr("Le serveur a été démarré sur le port <strong>") + QString::number(m_server->serverPort())
        + tr("</strong>."));
    // UniqueConnection keeps a second successful start from wiring the slot twice.
    connect(m_server, &QTcpServer::newConnection, this, &classTcpServer::nouvelleConnexion, Qt::UniqueConnection);
}

quint16 classTcpServer::serverPort() const
{
    // Gives 0 before the first startServer.
    return m_server ? m_server->serverPort() : 0;
}

int classTcpServer::pendingBytes() const
{
    // Sums the unfinished bytes held for all clients.
    int total = 0;
    for (const QByteArray &bytes : m_pending)
        total += bytes.size();
    return total;
}

bool classTcpServer::isListening() const
{
    return m_server && m_server->isListening();
}

void classTcpServer::nouvelleConnexion()
{
    // Drains every connection waiting, not only the one that raised the signal.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // A peer outside the local networks is cut off and deleted at once, before it is counted.
        if (!peercheck::isAllowed(socket->peerAddress(), peercheck::localNetworks())) {
            log(prefix + QStringLiteral("Connexion refusée hors des réseaux locaux: ") + peerName(socket));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Past MaxClients, new peers are refused the same way; those already admitted keep their
        // place.
        if (m_clients.size() >= MaxClients) {
            log(prefix + QStringLiteral("Connexion refusée, trop de clients: ") + peerName(socket));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_clients.append(socket);
        log(prefix + QStringLiteral("Nouvelle connexion!!!-->Nombre de connexion:") + QString::number(m_clients.size()));
        connect(socket, &QTcpSocket::readyRead, this, &classTcpServer::readSocket);
        connect(socket, &QTcpSocket::disconnected, this, qOverload<>(&classTcpServer::clientDisconnected));
    }
}

void classTcpServer::clientDisconnected()
{
    // Only a socket sender is handled; any other caller is ignored.
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    emit clientDisconnected(peerName(socket));
    log(prefix + QStringLiteral("Déconnecté:") + peerName(socket));
    m_clients.removeAll(socket);
    // Its unfinished bytes go with it, so that nothing is kept under a dead pointer.
    m_pending.remove(socket);
    socket->deleteLater();
}

void classTcpServer::readSocket()
{
    // Handling a line can end with the socket deleted; the QPointer then turns null, and the loop
    // and the final store stop.
    QPointer<QTcpSocket> socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    // Any bytes kept from the previous read come out of the map first, and join appends the new
    // ones, reporting how many frames it dropped.
    QByteArray buffer = m_pending.take(socket);
    const int lost = CommandFrame::join(buffer, socket->readAll(), CommandFrame::LineEnd::Lf);
    if (lost > 0)
        log(prefix + CommandFrame::lostFrameText(lost) + QStringLiteral(", client ") + peerName(socket));

    // The socket becomes the only target of replies while its lines are handled.
    m_requester = socket;
    while (socket && !buffer.isEmpty()) {
        const int lineEnd = buffer.indexOf('\n');
        // Each complete line, its LF included, is handled in order.
        if (lineEnd >= 0) {
            const QByteArray line = buffer.left(lineEnd + 1);
            buffer.remove(0, lineEnd + 1);
            handleLine(line);
            continue;
        }
        // No line end: what is complete is handled now; a frame whose ETX has
        // not arrived yet waits for the next read.
        const int open = buffer.lastIndexOf(CommandFrame::STX);
        // For example, with bytes STX A ETX STX B, the last STX comes after the last ETX, so STX A
        // ETX is handled and STX B is kept.
        const bool unfinished = open >= 0 && open > buffer.lastIndexOf(CommandFrame::ETX);
        const QByteArray line = unfinished ? buffer.left(open) : buffer;
        buffer = unfinished ? buffer.mid(open) : QByteArray();
        if (!line.trimmed().isEmpty())
            handleLine(line);
        break;
    }
    // Outside a read, replies have no target and are dropped.
    m_requester = nullptr;
    // Nothing is kept for a socket that is gone, already disconnected, or has no bytes left.
    if (!socket || !m_clients.contains(socket) || buffer.isEmpty())
        return;
    // A frame that never ends cannot make the kept bytes grow without bound.
    if (buffer.size() > CommandFrame::ReceiveBuffer::MaxBytes) {
        // The bytes are dropped rather than stored, so the next read starts afresh.
        log(prefix + QStringLiteral("Trame sans fin abandonnée: ") + peerName(socket));
        return;
    }
    m_pending.insert(socket, buffer);
}

void classTcpServer::handleLine(const QByteArray &received)
{
    // Surrounding blanks and line ends are trimmed, so "BOX\r\n" still matches.
    const QByteArray line = received.trimmed();
    // A "BOX" line also goes through the frame checks first.
    processFrames(line);
    if (line == "BOX")
        sendBox();
}

void classTcpServer::processFrames(const QByteArray &line)
{
    QByteArray bytes = line;
    // The line is cut as received, without resynchronising.
    const QList<QByteArray> cut = CommandFrame::cut(bytes, CommandFrame::Cut::AsReceived);
    const CommandFrame::Checked checked = CommandFrame::check(cut);
    // Good frames run even when the line also holds a bad one.
    for (const CommandFrame::Frame &frame : checked.frames)
        m_commands.run(frame.letter(), frame.data());
    if (checked.error == CommandFrame::Error::None)
        return;

    const QString text = CommandFrame::errorText(checked.error, CommandFrame::Dialect::Player);
    // A length error logs every frame body with the received and computed lengths.
    if (checked.error == CommandFrame::Error::Length) {
        QStringList frames;
        for (const QByteArray &body : cut) {
            // A "T" frame carries the Wi-Fi pass phrase.
            frames << QString::fromUtf8(body.startsWith('T') ? body.left(3) : body);
        }
        log(QStringLiteral("TramesRecues=") + frames.join(QLatin1Char(' ')));
        log(text + QStringLiteral(" Taille reçu=") + QString::number(checked.receivedLength)
            + QStringLiteral(" Taille calculé=") + QString::number(checked.computedLength));
    } else {
        log(text);
    }
    // Each error also reaches the display as red text.
    emit SignalMessage(CommandFrame::redText(text));
}

void classTcpServer::sendBox()
{
    // Every cell goes on its own line and rows are not separated, so a row "a", "b" becomes
    // "a\nb\n"; an empty table writes nothing.
    const QList<QStringList> &table = m_commands.loadBox().table();
    QByteArray lines;
    for (const QStringList &row : table) {
        for (const QString &cell : row)
            lines += cell.toUtf8() + '\n';
    }
    writeToRequester(lines);
}

void classTcpServer::sendFrame(char letter, const QByteArray &data)
{
    const QByteArray frame = CommandFrame::encode(letter, data, CommandFrame::LineEnd::Lf);
    // An empty frame means the data was too long: only a message is raised, and nothing is sent.
    if (frame.isEmpty()) {
        emit SignalMessage(CommandFrame::redText(
            CommandFrame::errorText(CommandFrame::Error::TooLong, CommandFrame::Dialect::Player)));
        return;
    }
    writeToRequester(frame);
}

void classTcpServer::sendMessage(QString message)
{
    // Reaches a client only while one of its lines is being handled.
    writeToRequester(message.toUtf8() + '\n');
}

void classTcpServer::writeToRequester(const QByteArray &bytes)
{
    // Replies go to the socket whose line is being handled, and to no other.
    if (m_requester && !bytes.isEmpty())
        m_requester->write(bytes);
}

void classTcpServer::slotReboot()
{
    // With the companion service installed, the reboot becomes a REBOOT command for it.
    if (companion::installed()) {
        companion::appendCommand(QStringLiteral("REBOOT"));
        return;
    }
    auto *process = new QProcess(this);
    // The process deletes itself when it finishes, or when it fails to start.
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(QStringLiteral("sudo"), {QStringLiteral("reboot")});
    // Blocks the event loop for up to one second while sudo starts.
    process->waitForStarted(1000);
}

void classTcpServer::slotMessageBluetooth(QStringList list)
{
    state().messages = list;
    // The index starts again at 0 with each new list.
    state().indexA = 0;
}

void classTcpServer::slotPlaylistName(QStringList Nom, QStringList Priorite, QList<QStringList> Affiches)
{
    state().playlistNames = Nom;
    state().playlistPriorities = Priorite;
    state().slideLists = Affiches;
}

void classTcpServer::slotStatus(bool MiseAJour, int NumeroPlaylist, int Numeroffiche, int TempsEcoule, int playpause,
                                int etat_veille, int etat_parfum, int volume, int parfum, int lumino)
{
    LocalCommandState &s = state();
    // The update flag is only ever set here, never cleared.
    if (MiseAJour)
        s.updateFlag = true;
    s.playlist = NumeroPlaylist;
    s.slide = Numeroffiche;
    s.elapsedMs = TempsEcoule;
    s.playPause = playpause;
    s.standby = etat_veille;
    s.fragranceState = etat_parfum;
    s.volume = volume;
    s.fragranceLevel = parfum;
    s.luminosity = lumino;
}

void classTcpServer::slotStatusMusic(int NumeroPlaylist, int NumeroAffiche, int tempsEcoule, int playpause)
{
    LocalCommandState &s = state();
    s.musicPlaylist = NumeroPlaylist;
    s.musicSlide = NumeroAffiche;
    s.musicElapsedMs = tempsEcoule;
    s.musicPlayPause = playpause;
}

void classTcpServer::slotListSsid(QStringList Ssid)
{
    state().networkNames = Ssid;
}

void classTcpServer::slotSavFromWebSocket(int sav, QString urlsav)
{
    state().supportCode = sav;
    state().supportUrl = urlsav;
    log(QStringLiteral("slotSavFromWebSocket=") + QString::number(sav) + QLatin1Char(' ') + urlsav);
}

void classTcpServer::slotWebSocket(int connect)
{
    // Only 0 and 1 are taken: 1 gives support code 0 and 0 gives -1, each clearing the support
    // address.
    if (connect != 0 && connect != 1)
        return;
    state().supportCode = connect == 1 ? 0 : -1;
    state().supportUrl.clear();
}

void classTcpServer::slotInfoStatusOlfactif(QString m_strErreurOlfactif, QString m_capsuleId, QString m_fragranceId,
                                            QString m_fragranceName, QString m_current, QString m_end)
{
    // The error text is not stored; the other five values are copied as given.
    Q_UNUSED(m_strErreurOlfactif)
    LocalCommandState &s = state();
    s.capsuleId = m_capsuleId;
    s.fragranceId = m_fragranceId;
    s.fragranceName = m_fragranceName;
    s.current = m_current;
    s.end = m_end;
}
