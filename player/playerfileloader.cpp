/*
 * Reads the players' PLAYER.orvik files into PlayerRecord entries and announces them.
 * listPlayerFiles first loads the folder without "PLAYLIST" in its name, then the PLAYLIST
 * folders; "Fusion" files are merged into the first record. It then runs priorityWalk, which
 * collects the event players, the ticket player and the first high-priority player, and arms the
 * single-shot display timer. getPathTicket sets the ticket mode that priorityWalk reads, so that
 * mode takes effect at the next walk.
 */
#include "playerfileloader.h"

#include "classversion.h"
#include "datapath.h"
#include "paramstore.h"
#include "playertext.h"
#include "seams.h"

#include <QDir>
#include <QFile>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

const QString kPlayerFolder = QStringLiteral("VARNELLE/DATA/");
const QString kPlayerFile = QStringLiteral("PLAYER.orvik");
const QString kNull = QStringLiteral("NULL");
const QString kRejected = QStringLiteral("VISUELS NON AJOUTES - PLAYLIST NON VALIDE!!!!");
const QString kTicketAccount = QStringLiteral("34130_SOLVANE");
constexpr int kMinimumPeriodMs = 10000;

using playertext::isNone;

QStringList splitParts(const QString &value)
{
    return value.split(QLatin1Char('|'));
}

} // namespace

int highPriorityPeriodMs(const QString &frequence)
{
    // Only "hh:mm" or "hh:mm:ss" is read. "00:05" gives 300000 ms and "00:00:30" gives 30000 ms,
    // while "00:00:05", any other text, or an invalid time gives the 10000 ms floor.
    QTime time;
    if (frequence.size() == 5)
        time = QTime::fromString(frequence, QStringLiteral("hh:mm"));
    else if (frequence.size() == 8)
        time = QTime::fromString(frequence, QStringLiteral("hh:mm:ss"));
    const int seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    return std::max(seconds * 1000, kMinimumPeriodMs);
}

PlayerFileLoader::PlayerFileLoader(QObject *parent)
    : QObject(parent)
    , m_timerAFFICH(new QTimer(this))
{
    m_timerAFFICH->setSingleShot(true);
}

void PlayerFileLoader::clear()
{
    m_records.clear();
    m_listeIndiceEvenement.clear();
    m_indiceBoucleHaute = -1;
    m_indicePlaylistTicket = -1;
    m_timerAFFICH->stop();
}

void PlayerFileLoader::loadPlayerFile(QString Path)
{
    ParamStore store;
    const bool loaded = store.loadParams(Path, QStringList{QStringLiteral("ALL")});
    playertext::log(QStringLiteral("Chemin du player: ") + Path);
    if (!loaded) {
        // The store would still hold the previous file's table: never let
        // it pass for this one.
        playertext::log(kRejected);
        return;
    }

    // SLIDEENABLE is a "|" list, and the file is taken only when at least one entry is exactly
    // "ON".
    const QStringList enable = splitParts(store.value(QStringLiteral("SLIDEENABLE")));
    const QString priority = store.value(QStringLiteral("PRIORITE"));

    if (!enable.contains(QStringLiteral("ON"))) {
        playertext::log(kRejected);
    } else if (priority != QLatin1String("Fusion")) {
        if (priority == QLatin1String("Texte") || priority == QLatin1String("Musique"))
            emit signalShowSinglePlayeur();
        m_records.append(readRecord(store, Path, false));
        emitPlaylistName();
    } else {
        playertext::log(QStringLiteral("PLAYLIST FUSION!!!!!!!!"));
        // A Fusion file has its slide lists appended to the first record. If it is the first file
        // loaded, it becomes that record instead, with an empty priority, power times of ["NULL"]
        // and a display name taken from its folder.
        if (m_records.isEmpty())
            m_records.append(readRecord(store, Path, true));
        else
            mergeIntoFirst(readRecord(store, Path, true));
        emitPlaylistName();
    }

    // Brand and interaction are updated even for a playlist rejected for lacking "ON", and the
    // values of the last loaded file win.
    m_marque = classVersion::Marque();
    m_interaction = store.value(QStringLiteral("INTERACTION"));
}

PlayerRecord PlayerFileLoader::readRecord(const ParamStore &store, const QString &path,
                                          bool asFusion) const
{
    PlayerRecord record;
    for (const auto &slideKey : PlayerRecord::slideKeys())
        record.*slideKey.list = splitParts(store.value(QLatin1String(slideKey.key)));
    record.CONFIGECRAN = splitParts(store.value(QStringLiteral("CONFIGECRAN")));
    record.POWERTIME = splitParts(asFusion ? kNull : store.value(QStringLiteral("POWERTIME")));
    record.POWERTIME1 = splitParts(asFusion ? kNull : store.value(QStringLiteral("POWERTIME1")));
    record.SLIDERSSREFRESH = store.value(QStringLiteral("SLIDERSSREFRESH"));
    record.SLIDERSSMAXITEM = store.value(QStringLiteral("SLIDERSSMAXITEM"));
    record.ROTATION2 = store.value(QStringLiteral("ROTATION2"));
    record.ECRANLARGEUR = store.value(QStringLiteral("ECRANLARGEUR"));
    record.ECRANHAUTEUR = store.value(QStringLiteral("ECRANHAUTEUR"));
    record.PRIORITE = asFusion ? QString() : store.value(QStringLiteral("PRIORITE"));
    record.DISPLAYNAME = displayName(asFusion ? kNull : store.value(QStringLiteral("DISPLAYNAME")), path);
    record.FREQUENCE = store.value(QStringLiteral("FREQUENCE"));
    record.NBREAFFICHEHAUTE = store.value(QStringLiteral("NBREAFFICHEHAUTE"));
    record.rebuildAffiches();
    return record;
}

QString PlayerFileLoader::displayName(const QString &value, const QString &path) const
{
    if (!isNone(value))
        return value;
    // "VARNELLE/DATA/<folder>/PLAYER.orvik": the folder names the playlist.
    const QString folder = path.split(QLatin1Char('/')).value(2);
    playertext::log(QStringLiteral("Le nome de la playlist=") + folder);
    if (folder.contains(kPlayerFile))
        return m_serialNumber;
    return folder;
}

void PlayerFileLoader::mergeIntoFirst(const PlayerRecord &fusion)
{
    PlayerRecord &first = m_records.first();
    for (const auto &slideKey : PlayerRecord::slideKeys())
        (first.*slideKey.list).append(fusion.*slideKey.list);
    first.rebuildAffiches();
}

void PlayerFileLoader::emitPlaylistName()
{
    QStringList names;
    QStringList priorities;
    QList<QStringList> affiches;
    // The three lists run in parallel: entry i of each one belongs to record i, which is the
    // player index.
    for (const PlayerRecord &record : qAsConst(m_records)) {
        names.append(record.DISPLAYNAME);
        priorities.append(record.PRIORITE);
        affiches.append(record.listAffiches);
    }
    emit signalPlaylistName(names, priorities, affiches);
}

void PlayerFileLoader::listPlayerFiles()
{
    m_records.clear();
    const QDir folder(dataPath(kPlayerFolder));
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase);
    if (names.isEmpty()) {
        loadPlayerFile(kPlayerFolder + kPlayerFile);
    } else {
        // At most one folder without "PLAYLIST" in its name: it is player 0.
        for (const QString &name : names) {
            playertext::log(QStringLiteral("Listfile: ") + name);
            if (!name.contains(QLatin1String("PLAYLIST"))) {
                loadPlayerFile(kPlayerFolder + name + '/' + kPlayerFile);
                break;
            }
        }
        // PLAYLIST folders follow in name order, ignoring case, so player indices after 0 follow
        // the folder names.
        for (const QString &name : names) {
            if (name.contains(QLatin1String("PLAYLIST")))
                loadPlayerFile(kPlayerFolder + name + '/' + kPlayerFile);
        }
    }

    const bool hasPrice = std::any_of(m_records.cbegin(), m_records.cend(), [](const PlayerRecord &r) {
        return r.SLIDETYPE.contains(QStringLiteral("WIDGETPRIX"));
    });
    if (hasPrice)
        emit signalStartPrice();
    if (!m_records.isEmpty())
        emit signalShowFirstPlayer();

    priorityWalk();
}

void PlayerFileLoader::priorityWalk()
{
    m_listeIndiceEvenement.clear();
    m_indiceBoucleHaute = -1;
    m_indicePlaylistTicket = -1;
    // Events are collected in player order. A "Ticket" priority outside ticket mode counts as an
    // ordinary event.
    for (int i = 0; i < m_records.size(); ++i) {
        const PlayerRecord &record = m_records.at(i);
        playertext::log(QStringLiteral("PrioriteLIST.at(%1 -->%2").arg(i).arg(record.PRIORITE));
        if (record.PRIORITE == QLatin1String("Haute")) {
            m_indiceBoucleHaute = i;
            // In ticket mode the high-priority player is still marked, but its timer is not
            // started.
            if (!m_modeTicket) {
                m_Freq = highPriorityPeriodMs(record.FREQUENCE);
                playertext::log(QStringLiteral("timerAFFICH->start"));
                playertext::log(QStringLiteral("m_Freq=%1").arg(m_Freq));
                m_timerAFFICH->start(m_Freq);
            }
            // Players after the first high-priority one take no part in the walk.
            return;
        }
        if (record.PRIORITE == QLatin1String("Ticket") && m_modeTicket)
            m_indicePlaylistTicket = i;
        else if (!isNone(record.PRIORITE))
            m_listeIndiceEvenement.append(EventEntry{record.DISPLAYNAME, record.PRIORITE, i});
        else
            m_timerAFFICH->stop();
    }
}

void PlayerFileLoader::getPathTicket()
{
    // On Windows the file sits beside the program; on other systems it is in the data folder.
    const QString path = classVersion::System() == QLatin1String("windows")
        ? korvo::appDir() + QStringLiteral("/PathSolvaneTicket.txt")
        : dataPath(QStringLiteral("PathSolvaneTicket.txt"));

    QString text;
    if (QFile::exists(path)) {
        playertext::log(QStringLiteral("pathFileTicket=") + path);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            text = QString::fromLocal8Bit(file.readAll());
            playertext::log(QStringLiteral("lecture pathFileTicket=") + text);
        } else {
            playertext::log(QStringLiteral("qERROR: ") + path + QStringLiteral(" read\n"));
        }
    }

    // Line ends go first, so that a file holding only "NULL" and its line
    // end leaves ticket mode off.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // Any other text is taken as the JSON path. The ticket mode name is set only when the
    // associated account is the ticket account.
    if (!isNone(text)) {
        m_modeTicket = true;
        m_jsonPath = text;
        m_ticketMode = classVersion::NomCompteAssociation() == kTicketAccount ? kTicketAccount : QString();
    } else {
        m_modeTicket = false;
        m_jsonPath.clear();
        m_ticketMode.clear();
    }
}

bool PlayerFileLoader::setSlideValue(int player, int slide, QStringList PlayerRecord::*list, const QString &value)
{
    // A player or slide out of range answers false and changes nothing; slideCount bounds the
    // slide index.
    if (player < 0 || player >= m_records.size())
        return false;
    PlayerRecord &record = m_records[player];
    if (slide < 0 || slide >= record.slideCount())
        return false;
    QStringList &values = record.*list;
    // A list shorter than the slide index is padded with empty strings. For example, slide 3 of a
    // 2-entry list adds entry 2 empty and entry 3 holding the value.
    while (values.size() <= slide)
        values.append(QString());
    values[slide] = value;
    return true;
}
