/*
 * Searches the local networks for players, then keeps the synchronized ones in step. A stage timer
 * calls slotRechercheIp on every tick; each call runs one stage and sets the next, so connecting,
 * sending a request, waiting on m_deadline and reading the replies happen on successive ticks.
 * Replies from every tcpSocketClient arrive through onMessageReceived and stay in m_replies until
 * a stage reads them, while requests go out through the sendMessage signal that every client made
 * here is connected to. Stages 7 to 13 loop for as long as the stage timer runs.
 */
#include "listnetworkdevices.h"

#include "commandframe.h"
#include "lanprobeaddresses.h"
#include "synchroreplies.h"
#include "tcpsocketclient.h"
#include "timerprocess.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {

void log(const QString &text)
{
    qDebug().noquote() << text;
}

// A difference within this many milliseconds counts as in step.
constexpr int TimeTolerance = 1000;

// Needs a non-empty list, as both iterators are dereferenced; compare only calls it with two or
// more values. {1200, 3500} gives 2300.
int spread(const QList<int> &values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

} // namespace

QStringList ListNetworkDevices::systemAddresses()
{
    QStringList lines;
    // The search's log lines are collected first and written to the debug output here.
    const QStringList addresses = lanProbeAddresses(LanInterface::fromSystem(), &lines);
    for (const QString &line : qAsConst(lines))
        log(line);
    return addresses;
}

ListNetworkDevices::ListNetworkDevices(QObject *parent)
    : ListNetworkDevices(systemAddresses, CommandPort, Timing(), parent)
{
}

ListNetworkDevices::ListNetworkDevices(AddressSource addresses, quint16 port, const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_addressSource(std::move(addresses))
    , m_port(port)
    , m_timing(timing)
    , m_stageTimer(new QTimer(this))
    , m_startTimer(new QTimer(this))
    , m_deadline(new TimerProcess)
{
    // The stage timer repeats, one stage per tick; the start timer fires once, so discovery begins
    // startDelayMs after construction.
    m_stageTimer->setInterval(m_timing.stepMs);
    connect(m_stageTimer, &QTimer::timeout, this, &ListNetworkDevices::slotRechercheIp);
    m_startTimer->setInterval(m_timing.startDelayMs);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &ListNetworkDevices::slotUpdateTcpDevicesDiscoverExecute);
    m_startTimer->start();
}

ListNetworkDevices::~ListNetworkDevices() = default;

void ListNetworkDevices::slotUpdateTcpDevicesDiscover()
{
    // QTimer::start restarts a running timer, so requests within the start delay lead to a single
    // search.
    m_startTimer->start();
}

void ListNetworkDevices::slotUpdateTcpDevicesDiscoverExecute()
{
    m_addressList.clear();
    m_nameList.clear();
    m_syncList.clear();
    m_replies.clear();
    // All lists are reset before a run, and the stage timer is started again here, also after
    // stage 110 stopped it.
    m_addressList = m_addressSource();
    m_stage = 0;
    m_message.clear();
    m_stageTimer->start();
}

void ListNetworkDevices::slotSynchroTime(int pos)
{
    m_masterPosition = pos;
}

void ListNetworkDevices::slotSendMessage(char mcmd, QString message)
{
    emit sendMessage(mcmd, message);
}

void ListNetworkDevices::slotSendSynchro()
{
    // leftJustified pads to four characters and never truncates: "-1" is sent as "-1" and two
    // blanks.
    emit sendMessage('K', QStringLiteral("-1").leftJustified(4));
}

void ListNetworkDevices::slotSendVideoSynchro(QString pos)
{
    emit sendMessage('K', pos.leftJustified(4));
}

void ListNetworkDevices::connectToDevice(const QString &address)
{
    auto *client = new tcpSocketClient(this);
    connect(client, &tcpSocketClient::messageReceived, this, &ListNetworkDevices::onMessageReceived);
    connect(client, &tcpSocketClient::disconnected, this, [] { log(QStringLiteral("clientDisconnected()")); });
    connect(client, QOverload<QString>::of(&tcpSocketClient::connected), this,
            [](const QString &name) { log(QStringLiteral("Joined with %1.\n").arg(name)); });
    connect(this, &ListNetworkDevices::sendMessage, client, &tcpSocketClient::sendMessage);
    client->connectToServer(address, m_port);
    // Stage 5 deletes the clients listed here; those stage 6 adds are unlisted again at once, so
    // they stay.
    if (m_stage < 10)
        m_discoveryClients << client;
}

void ListNetworkDevices::onMessageReceived(const QString &sender, const QString &message)
{
    // Until stage 5 fills m_syncList every sender is accepted; afterwards only the players kept
    // for synchronization are heard.
    if (m_syncList.isEmpty() || m_syncList.contains(sender))
        processFrames(message.toUtf8(), sender);
}

void ListNetworkDevices::processFrames(const QByteArray &line, const QString &sender)
{
    QByteArray bytes = line;
    // Each message is cut as received; only the valid frames before the first error are kept,
    // without their checksum digits, so a reply text starts with its letter.
    const CommandFrame::Checked checked =
        CommandFrame::check(CommandFrame::cut(bytes, CommandFrame::Cut::AsReceived));
    for (const CommandFrame::Frame &frame : checked.frames)
        m_replies << Reply{sender, QString::fromUtf8(frame.withoutChecksum())};
    if (checked.error != CommandFrame::Error::None)
        log(CommandFrame::redText(CommandFrame::errorText(checked.error, CommandFrame::Dialect::Player)));
}

bool ListNetworkDevices::deadlinePassed() const
{
    // Stages 2, 4, 8 and 9 poll this on each tick instead of waiting on a signal.
    return m_deadline->isValid() == 1;
}

void ListNetworkDevices::slotRechercheIp()
{
    switch (m_stage) {
    case 0:
        m_message = tr("Recherche en cours...");
        m_nameList.clear();
        m_syncList.clear();
        // An empty address list jumps to stage 110, which reports no device and stops the timer.
        m_stage = m_addressList.isEmpty() ? 110 : 1;
        break;
    case 1:
        log(QStringLiteral("Nbre d'adresse IP=") + QString::number(m_addressList.size()));
        for (const QString &address : qAsConst(m_addressList))
            connectToDevice(address);
        m_deadline->Start(m_timing.connectWaitMs);
        m_stage = 2;
        break;
    case 2:
    case 4:
        if (deadlinePassed())
            ++m_stage;
        break;
    case 3:
        m_replies.clear();
        // The signal reaches every client connected to it, so a single emit asks all probed
        // addresses for their identity.
        emit sendMessage('G', QString());
        m_deadline->Start(m_timing.identityWaitMs);
        m_stage = 4;
        break;
    case 5:
        readIdentityReplies();
        for (tcpSocketClient *client : qAsConst(m_discoveryClients))
            client->deleteLater();
        m_discoveryClients.clear();
        m_stage = 6;
        break;
    case 6:
        m_syncList.removeDuplicates();
        for (const QString &address : qAsConst(m_syncList)) {
            log(QStringLiteral("Adresse IP à controler=") + address);
            connectToDevice(address);
        }
        m_discoveryClients.clear(); // these stay for the life of the object
        m_outOfStep = 0;
        m_stage = 7;
        break;
    case 7:
        m_replies.clear();
        m_elapsed.clear();
        m_playlists.clear();
        m_slides.clear();
        m_deadline->Start(m_timing.checkPauseMs);
        m_stage = 8;
        break;
    case 8:
        if (deadlinePassed()) {
            emit sendMessage('D', QString());
            m_deadline->Start(m_timing.statusWaitMs);
            m_stage = 9;
        }
        break;
    case 9:
        // Stops waiting early once there are as many replies as synchronized players; any reply
        // counts, whatever its letter.
        if (deadlinePassed() || m_replies.size() >= m_syncList.size())
            m_stage = 10;
        break;
    case 10:
        readStatusReplies();
        m_stage = 11;
        break;
    case 11:
        // compare returns 7 to check again, 12 to send Y, or 13 to resend the master position; 12
        // and 13 both go back to 7.
        m_stage = compare();
        break;
    case 12:
        emit sendMessage('Y', QStringLiteral("10000"));
        m_stage = 7;
        break;
    case 13:
        log(QStringLiteral("Nous synchronisons l'affiche à ") + QString::number(m_masterPosition)
            + QStringLiteral("ms"));
        emit sendMessage('K', QString::number(m_masterPosition).leftJustified(4));
        m_stage = 7;
        break;
    case 110:
        m_message = tr("Aucun appareil compatible trouvé");
        m_stageTimer->stop();
        break;
    default:
        break;
    }
}

void ListNetworkDevices::readIdentityReplies()
{
    for (const Reply &reply : qAsConst(m_replies)) {
        if (!reply.text.startsWith(QLatin1Char('G')))
            continue;
        const synchroreplies::Identity id = synchroreplies::parseIdentity(reply.text);
        log(tr("       S/N") + QStringLiteral(": ") + id.serialNumber);
        log(tr("    Compte") + QStringLiteral(": ") + id.account);
        log(tr("    Marque") + QStringLiteral(": ") + id.brand);
        log(tr("    Modèle") + QStringLiteral(": ") + id.model);
        log(tr("   Version") + QStringLiteral(": ") + id.version);
        log(tr("   Domaine") + QStringLiteral(": ") + id.domain);
        log(tr("       Nom") + QStringLiteral(": ") + id.name);
        log(tr("  Commande") + QStringLiteral(": ") + id.mode);
        // Only players whose mode is 4 or 5 join the synchronization list; their name line falls
        // back to the model when the name is empty.
        if (id.mode == QLatin1String("4") || id.mode == QLatin1String("5")) {
            log(tr("Adresse IP") + QStringLiteral(": ") + reply.sender);
            m_syncList << reply.sender;
            const QString name = id.name.isEmpty() ? id.model : id.name;
            m_nameList << QStringList{name, id.serialNumber, id.version, reply.sender}.join(QLatin1Char(';'));
        }
        log(QStringLiteral("----------------------------"));
    }
}

void ListNetworkDevices::readStatusReplies()
{
    for (const Reply &reply : qAsConst(m_replies)) {
        if (!reply.text.startsWith(QLatin1Char('D')))
            continue;
        synchroreplies::Status status;
        // Unreadable status replies are skipped whole, so the three lists grow together and stay
        // the same length.
        if (!synchroreplies::parseStatus(reply.text, &status)) {
            log(QStringLiteral("Etat illisible de ") + reply.sender + QStringLiteral(": ") + reply.text);
            continue;
        }
        m_playlists << status.playlist;
        m_slides << status.slide;
        m_elapsed << status.elapsedMs;
        log(QStringLiteral("      m_tps:") + QStringLiteral(": ") + QString::number(status.elapsedMs));
    }
}

int ListNetworkDevices::compare()
{
    // With fewer than two players answering there is nothing to bring in step.
    const bool comparable = m_playlists.size() >= 2;
    const int playlistDifference = comparable ? spread(m_playlists) : 0;
    const int slideDifference = comparable ? spread(m_slides) : 0;
    const int timeDifference = comparable ? spread(m_elapsed) : 0;
    log(QStringLiteral("differencePlaylist:: ") + QString::number(playlistDifference));
    log(QStringLiteral("differenceSlide:: ") + QString::number(slideDifference));
    log(QStringLiteral("  Nbre synchro:: ") + QString::number(m_playlists.size()));
    log(QStringLiteral("difference(ms):: ") + QString::number(timeDifference));
    log(QStringLiteral("  validSynchro:: ") + QString::number(m_outOfStep));

    const bool sameSlide = playlistDifference == 0 && slideDifference == 0;
    // In step means the same playlist and slide everywhere and elapsed times within 1000 ms of
    // each other.
    if (sameSlide && timeDifference <= TimeTolerance) {
        m_outOfStep = 0;
        return 7;
    }
    // Two out-of-step checks in a row are tolerated: m_outOfStep goes 0 to 1 to 2, returning 7
    // each time, and only the third acts and resets it.
    if (m_outOfStep <= 1) {
        ++m_outOfStep;
        return 7;
    }
    m_outOfStep = 0;
    // A time drift alone resends the master position; a different playlist or slide sends Y
    // instead.
    return sameSlide ? 13 : 12;
}
