/*
 * Drives the audience camera through a step machine ticked by m_stepTimer: setPort starts the
 * ticks, step 0 reads the address from the camera file, steps 1 and 2 connect, 3 to 5 ask for and
 * await the identity (G), 10 to 12 ask for and await the sampling (S), and 13 stops. Socket
 * signals feed connecte, deconnecte, erreurSocket and donneesRecues; received bytes go through
 * m_buffer, are cut and checked into frames, and handleFrame moves m_etape on G and S replies and
 * publishes the lists of A records. Failures lead to step 100 (connection) or 110 (communication),
 * which log and then unwire the timer for good.
 */
#include "api_ivrel.h"

#include "clock.h"
#include "datapath.h"
#include "ivrelrecords.h"
#include "settings.h"

#include <QDebug>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString cameraFile = QStringLiteral("DATA/IVREL.txt");

void log(const QString &text)
{
    qDebug().noquote() << text;
}

} // namespace

API_IVREL::API_IVREL(QObject *parent)
    : QObject(parent)
    , m_stepTimer(new QTimer(this))
    , m_socket(new QTcpSocket(this))
{
    // One tick every 100 ms until a test changes it through setStepInterval.
    m_stepTimer->setInterval(100);
    connect(m_stepTimer, &QTimer::timeout, this, &API_IVREL::SequencesConnexion);
    // Marks the timer as wired; machineEnMarche needs it, and steps 101 and 111 clear it.
    m_stepWired = true;
}

API_IVREL::~API_IVREL() = default;

void API_IVREL::setIp(const QString &ip)
{
    m_ip = ip;
    emit ipChanged();
}

void API_IVREL::setPort(const QString &port)
{
    m_port = port;
    // An empty or "NULL" port is stored but neither starts the machine nor emits portChanged.
    if (port.isEmpty() || port == QLatin1String("NULL"))
        return;
    m_stepTimer->start();
    emit portChanged();
}

void API_IVREL::setGender(const QStringList &gender)
{
    if (gender != m_gender)
        m_gender = gender;
    // The signal goes out even when the list is unchanged, so every A record notifies again.
    emit genderChanged();
}

void API_IVREL::setAge(const QStringList &age)
{
    if (age != m_age)
        m_age = age;
    emit ageChanged();
}

void API_IVREL::setStepInterval(int milliseconds)
{
    m_stepTimer->setInterval(milliseconds);
}

void API_IVREL::start()
{
}

void API_IVREL::Connexion(QString HostAddress, ushort port)
{
    // The socket's signals are wired on the first attempt only, so retries at step 1 do not call
    // each slot twice.
    if (!m_socketWired) {
        connect(m_socket, &QTcpSocket::readyRead, this, &API_IVREL::donneesRecues);
        connect(m_socket, &QTcpSocket::connected, this, &API_IVREL::connecte);
        connect(m_socket, &QTcpSocket::disconnected, this, &API_IVREL::deconnecte);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &API_IVREL::erreurSocket);
        m_socketWired = true;
    }
    // Any earlier attempt is dropped before the new one.
    m_socket->abort();
    m_socket->connectToHost(HostAddress, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    log(QStringLiteral("Tentative de connexion en cours..."));
    log(QStringLiteral("Adresse IP:") + HostAddress + QStringLiteral(" Port:") + QString::number(port));
}

void API_IVREL::communication(char Commande, QByteArray *Data)
{
    // A null Data sends the letter with empty data.
    const QByteArray data = Data ? *Data : QByteArray();
    // Camera frames carry no line end; an empty result means the data was too long, and nothing is
    // sent.
    const QByteArray frame = CommandFrame::encode(Commande, data, CommandFrame::LineEnd::None);
    if (frame.isEmpty()) {
        log(CommandFrame::errorText(CommandFrame::Error::TooLong, CommandFrame::Dialect::Camera));
        return;
    }
    m_socket->write(frame);
}

void API_IVREL::Envoyer(QByteArray *EnvoiTab)
{
    // Raw bytes, sent without framing.
    if (EnvoiTab)
        m_socket->write(*EnvoiTab);
}

void API_IVREL::donneesRecues()
{
    if (m_socket->bytesAvailable() > 0)
        traiterTrames(m_socket->readAll());
}

void API_IVREL::traiterTrames(const QByteArray &recu)
{
    CommandFrame::ReceiveBuffer::Emptied emptied;
    int lost = 0;
    const QList<QByteArray> cut = m_buffer.read(recu, &emptied, &lost);
    // lost counts frames that the buffer had to drop, and is logged with their number.
    if (lost > 0)
        log(QStringLiteral("Camera: ") + CommandFrame::lostFrameText(lost));
    if (emptied == CommandFrame::ReceiveBuffer::Emptied::TooManyEtx)
        log(QStringLiteral("Camera: plus de 200 trames en attente, tampon de réception vidé"));
    else if (emptied == CommandFrame::ReceiveBuffer::Emptied::TooLarge)
        log(QStringLiteral("Camera: trame sans fin de plus de 64 Kio, tampon de réception vidé"));

    // Every cut frame is logged before the checks, including those that the checks will refuse.
    for (const QByteArray &frame : cut)
        log(QStringLiteral("Trame recue:") + QString::fromUtf8(frame));
    const CommandFrame::Checked checked = CommandFrame::check(cut);
    // Frames that passed are handled even when the batch also reports an error, which is logged
    // after them.
    for (const CommandFrame::Frame &frame : checked.frames)
        handleFrame(frame);
    if (checked.error != CommandFrame::Error::None)
        log(CommandFrame::errorText(checked.error, CommandFrame::Dialect::Camera));
}

void API_IVREL::handleFrame(const CommandFrame::Frame &frame)
{
    const QByteArray data = frame.data();
    switch (frame.letter()) {
    case 'G':
        // Only a G reply of exactly IdentityBytes bytes counts as a camera identity.
        if (data.size() != IvrelRecords::IdentityBytes) {
            // Not a camera: a player's command server, for one, also answers
            // G, and its S would save network settings and restart it.
            abandonner(QStringLiteral("Camera: la réponse G n'est pas une identité de caméra (%1 octets au lieu de %2)")
                           .arg(data.size())
                           .arg(IvrelRecords::IdentityBytes));
            return;
        }
        log(QStringLiteral("      Date et Heure:")
            + korvo::now().toString(QStringLiteral("dd/MM/yyyy-hh:mm:ss")));
        for (const QString &line : IvrelRecords::identityLines(data))
            log(line);
        m_identityOk = true;
        // From step 5, this moves the machine to 6, which leads on to the S request.
        ++m_etape;
        break;
    case 'S':
        if (!m_identityOk) {
            abandonner(QStringLiteral("Camera: réponse S reçue avant l'identité de la caméra"));
            return;
        }
        // From step 12 this gives 13, where the machine stops.
        ++m_etape;
        break;
    case 'A': {
        const IvrelRecords::Audience audience = IvrelRecords::decodeAudience(data);
        // An A record that decodes to no gender leaves the published lists as they were.
        if (audience.gender.isEmpty())
            return;
        setGender(audience.gender);
        setAge(audience.age);
        break;
    }
    default:
        break;
    }
}

bool API_IVREL::machineEnMarche() const
{
    // Steps 13 and above (the stop and all abandon steps) count as not running, and so does a
    // machine whose timer was unwired.
    return m_stepWired && m_etape < 13;
}

void API_IVREL::abandonner(const QString &raison)
{
    log(raison);
    // An abandon already under way at 100, 101, 110 or 111 is not overwritten, because those steps
    // are not below 13.
    if (machineEnMarche())
        m_etape = 110;
}

void API_IVREL::connecte()
{
    // Only the first connection after a disconnection is logged.
    if (m_connected == 0) {
        m_connected = 1;
        log(QStringLiteral("Connexion réussie !"));
    }
}

void API_IVREL::deconnecte()
{
    m_connected = 0;
    log(QStringLiteral("ERR001: Déconnecté du serveur </em>"));
}

void API_IVREL::erreurSocket(QAbstractSocket::SocketError erreur)
{
    using CommandFrame::redText;
    // Every socket error clears the connection flag, so step 2 keeps waiting and retrying.
    m_connected = 0;
    const QString reseau = redText(QStringLiteral("ERR005: Problème sur le réseau. (Vérifier les câbles)."));
    switch (erreur) {
    case QAbstractSocket::ConnectionRefusedError:
        log(redText(QStringLiteral("ERR003: le serveur a refusé la connexion. (Vérifiez l'IP et le port).")));
        break;
    case QAbstractSocket::RemoteHostClosedError:
        log(redText(QStringLiteral("ERR004: le serveur a coupé la connexion.")));
        break;
    case QAbstractSocket::HostNotFoundError:
        log(redText(QStringLiteral("ERR002: le serveur n'a pas pu être trouvé. (Vérifiez l'IP et le port).")));
        break;
    case QAbstractSocket::NetworkError:
        log(reseau);
        break;
    case QAbstractSocket::UnknownSocketError:
        log(reseau + QLatin1Char(' ') + redText(QStringLiteral("ERR006: Erreur non connue.")));
        break;
    default:
        log(redText(QStringLiteral("ERR00X: ") + m_socket->errorString()));
        break;
    }
}

// Waiting steps: the awaited event moves the step on; without it the
// attempt is made again twice, then the machine gives up. The give-up test
// runs on every tick, so the third attempt gets one tick.
void API_IVREL::attendre(int retourEtape, int etapeAbandon)
{
    // With m_deadline valid and fewer than two retries, the machine goes back to retourEtape; once
    // two have been made, the next tick goes to etapeAbandon, for example step 5 with two retries
    // goes to 110.
    if (m_deadline.isValid() == 1 && m_retries < 2) {
        ++m_retries;
        m_etape = retourEtape;
    } else if (m_retries >= 2) {
        m_etape = etapeAbandon;
    }
}

// Sends a request without data and moves to the step that waits for it.
void API_IVREL::demander(char lettre, const QString &entete)
{
    log(entete);
    QByteArray none;
    communication(lettre, &none);
    // From 4 this gives 5, and from 11 it gives 12, the waiting steps.
    ++m_etape;
}

void API_IVREL::SequencesConnexion()
{
    log(korvo::now().toString(QStringLiteral("hh:mm:ss-->")) + QStringLiteral("EtapesConnexion Camera:")
        + QString::number(m_etape));
    switch (m_etape) {
    case 0: {
        // No camera file means no address, and the machine stops at step 0 until setPort starts
        // the timer again.
        const QString ip = QFile::exists(dataPath(cameraFile))
                               ? getParam(QStringLiteral("IpCamera"), cameraFile)
                               : QString();
        // An empty address, "NULL" or "PB_OPEN" also stops the ticks without leaving step 0.
        if (ip.isEmpty() || ip == QLatin1String("NULL") || ip == QLatin1String("PB_OPEN")) {
            m_stepTimer->stop();
            return;
        }
        m_ip = ip;
        emit ipChanged();
        m_etape = 1;
        break;
    }
    case 1:
        // The connection deadline starts before the attempt, so attendre measures from this point.
        m_deadline.Start(m_connectDeadlineMs);
        // A port text that is not a number gives port 0.
        Connexion(m_ip, m_port.toUShort());
        m_etape = 2;
        break;
    case 2:
        attendre(1, 100);
        // The connection is checked after attendre, so a connection that arrived wins over a retry
        // set in the same tick.
        if (m_connected == 1) {
            // The retries are cleared so that the identity wait gets its own two.
            m_retries = 0;
            m_ready = true;
            emit readyChanged();
            m_etape = 3;
        }
        break;
    case 3:
    case 10:
        // Steps 3 and 10 start the reply deadline just before the request goes out at 4 or 11.
        m_deadline.Start(m_replyDeadlineMs);
        ++m_etape;
        break;
    case 4:
        demander('G', QStringLiteral("----- Informations de la CPU ------"));
        break;
    case 5:
        attendre(3, 110);
        break;
    case 6:
        // The retries are cleared so that the sampling wait gets its own two.
        m_retries = 0;
        m_etape = 10;
        break;
    case 11: {
        // A missing identity sends the machine to 110 instead of sending S.
        if (!m_identityOk) {
            abandonner(QStringLiteral("Camera: pas d'identité de caméra, échantillonnage non lancé"));
            break;
        }
        demander('S', QStringLiteral("----- Start sampling------"));
        break;
    }
    case 12:
        attendre(10, 110);
        break;
    case 13:
        m_retries = 0;
        // The machine stays at 13; later ticks fall to the default branch and do nothing.
        m_stepTimer->stop();
        break;
    case 100:
        log(QStringLiteral("Connexion abandonnée!!!"));
        m_etape = 101;
        break;
    case 110:
        log(QStringLiteral("Communication abandonnée!!!"));
        m_etape = 111;
        break;
    case 101:
    case 111:
        // The machine is not started again in the life of the object.
        disconnect(m_stepTimer, &QTimer::timeout, this, &API_IVREL::SequencesConnexion);
        // With m_stepWired false, machineEnMarche is false, so a later abandonner only logs.
        m_stepWired = false;
        m_stepTimer->stop();
        // The step goes back to 0, but a later setPort starts a timer that is no longer connected
        // to this slot.
        m_etape = 0;
        break;
    default:
        break;
    }
}
