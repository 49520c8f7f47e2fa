/*
 * Runs up to two player processes, called slots, so that the next playlist item can start and be
 * held in one slot while the current item plays in the other, and then take over. play, called
 * after setSource has set m_source, chooses the mode: one slot on older Pis, two slots with
 * hand-over on "raspberry4" and the mpv platforms, and a separate path on "osx". Single-shot
 * timers, one per step and slot, run the later steps. prepare starts item m_nextIndice, pause
 * holds a player, endSlot ends one, and restartStream restarts a refused stream. readSlot and
 * handleText read player output to notice when a waiting player has opened its item and to track
 * position and duration. A slot's status moves through STOPVIDEO, PAUSEVIDEO (started, waiting),
 * PAUSEVIDEOOK (held) and PLAYVIDEO.
 */
#include "videohandover.h"

#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "seams.h"
#include "videoarguments.h"
#include "videooutput.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

void logLine(const QString &text)
{
    qDebug().noquote() << text;
}

QString timeStamp()
{
    return korvo::now().toString(QStringLiteral("hh:mm:ss-->"));
}

// The file behind a source or overlay address, for the existence test.
QString localPath(const QString &value, const QString &platform)
{
    QString path = value;
    if (platform == QLatin1String("windows"))
        path.remove(QStringLiteral("file:///"));
    else if (videoargs::isPi(platform) || platform == QLatin1String("ubuntu") || platform == QLatin1String("osx")
             || platform == QLatin1String("dedevuvuz-stft-hawk"))
        path.remove(QStringLiteral("file:/"));
    return path;
}

bool isStream(const QString &value)
{
    // A substring test: any value containing "http" or "rtsp" counts as a stream and skips the
    // existence check in setSource.
    return value.contains(QLatin1String("http")) || value.contains(QLatin1String("rtsp"));
}

// mpv's IPC sockets live here; nobody else has to reach them.
void ensurePrivateFolder(const QString &folder)
{
    // An existing folder is left as it is. On Unix, mkdir creates only the last level, with mode
    // 0700, so the parent must already exist.
    if (QFileInfo::exists(folder))
        return;
#ifdef Q_OS_UNIX
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
#else
    QDir().mkpath(folder);
#endif
}

} // namespace

VideoHandover::VideoHandover(QProcess *slot1, QProcess *slot2, QProcess *probe, QObject *parent)
    : QObject(parent), m_slot1(1, slot1), m_slot2(2, slot2), m_probe(probe)
{
    // Each omxplayer start takes the current layer and then lowers it by one (slotTail), so it
    // starts high on the Pi.
    m_layer = videoargs::isPi(platform()) ? 32768 : 32;
    m_pause1 = newTimer(1, &VideoHandover::pause);
    m_pause2 = newTimer(2, &VideoHandover::pause);
    m_prepare1 = newTimer(1, &VideoHandover::prepare);
    m_prepare2 = newTimer(2, &VideoHandover::prepare);
    m_stop1 = newTimer(1, &VideoHandover::endSlot);
    m_stop2 = newTimer(2, &VideoHandover::endSlot);
    m_restart1 = newTimer(1, &VideoHandover::restartStream);
    m_restart2 = newTimer(2, &VideoHandover::restartStream);
}

// Each timer is single-shot and calls the given member with its own slot number, so one helper
// serves all eight timers.
QTimer *VideoHandover::newTimer(int slot, void (VideoHandover::*method)(int))
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, slot, method] { (this->*method)(slot); });
    return timer;
}

void VideoHandover::setTimings(const Timings &timings)
{
    m_timings = timings;
}

QString VideoHandover::platform() const
{
    return classVersion::System();
}

QString VideoHandover::socketPath(int slot) const
{
    // The folder is checked on every call. Example: screen 0, slot 2 gives
    // "TEMP/mpvsocket2-screen0" under dataPath.
    ensurePrivateFolder(dataPath(QStringLiteral("TEMP")));
    const QString name = slot == 2 ? QStringLiteral("TEMP/mpvsocket2-screen") : QStringLiteral("TEMP/mpvsocket-screen");
    return dataPath(name + QString::number(in.screen));
}

QString VideoHandover::volumeArgument(const QString &source) const
{
    return videoargs::volumeArgument(platform(), in.activeRadio, source, in.commandVolume);
}

QString VideoHandover::overlayFor(int item) const
{
    // value() gives an empty text for an index outside playlistText, so such an item has no
    // overlay.
    const QString text = in.playlistText.value(item);
    if (text.isEmpty())
        return QString();
    const QString path = localPath(text, platform());
    if (videoargs::looksLikeOption(text) || videoargs::looksLikeOption(path)) {
        logLine(QStringLiteral("Le fichier texte") + text + QStringLiteral("refusé"));
        return QString();
    }
    if (!QFileInfo::exists(path)) {
        logLine(QStringLiteral("Le fichier texte") + path + QStringLiteral("n'existe pas!!!!"));
        return QString();
    }
    return path;
}

QStringList VideoHandover::slotTail(int slot, const QString &source, bool withVolume, bool prepared)
{
    const QString volume = withVolume ? volumeArgument(source) : QString();
    // A prepared item takes its sound argument before the layer or socket.
    QStringList tail;
    // For a prepared item the volume is placed before the tail and left out of it, so it appears
    // only once.
    if (prepared && !volume.isEmpty())
        tail << volume;
    const QString tailVolume = prepared ? QString() : volume;
    if (videoargs::isPi(platform()))
        return tail + videoargs::omxTail(m_layer--, tailVolume, source);
    const bool osx = platform() == QLatin1String("osx");
    // The overlay follows the item being started: the next index for a prepared item, the current
    // one otherwise.
    const int item = prepared ? m_nextIndice : in.indice;
    tail << videoargs::mpvTail(socketPath(slot), tailVolume, source, osx ? QString() : overlayFor(item));
    if (prepared && !osx)
        tail << videoargs::mpvPreparedOptions();
    return tail;
}

bool VideoHandover::startSlot(int slot, const QStringList &arguments)
{
    VideoSlot &s = slotRef(slot);
    const QString program = videoargs::program(platform(), korvo::appDir());
    logLine(timeStamp() + (slot == 2 ? QStringLiteral("OMXPlayer2->play: (") : QStringLiteral("OMXPlayer->play: ("))
            + QString::number(in.screen) + QStringLiteral(")") + arguments.join(' '));
    // An empty program means the platform has no player; the slot is then stopped just as after a
    // failed start.
    if (!program.isEmpty() && s.start(program, arguments, m_timings.startWait))
        return true;
    // Nothing runs in the slot: a later play must start its item afresh.
    s.source.clear();
    s.setStatus(STOPVIDEO);
    return false;
}

void VideoHandover::quitSlot(int slot)
{
    slotRef(slot).quit();
}

void VideoHandover::armPreparation(int slot)
{
    QTimer *timer = prepareTimer(slot);
    timer->stop();
    // Preparation fires lead ms before the item's display time ends. Example: tempsAffiche 10000
    // and lead 2000 start it after 8000 ms. A negative interval leaves the timer stopped.
    const int interval = in.tempsAffiche - m_timings.lead;
    if (interval >= 0)
        timer->start(interval);
}

// Pending hand-over steps belong to players that are being replaced.
void VideoHandover::cancelHandOver()
{
    // The restart timers are not among these; init stops them separately.
    for (QTimer *timer : {m_pause1, m_pause2, m_prepare1, m_prepare2, m_stop1, m_stop2})
        timer->stop();
}

void VideoHandover::setSource(const QString &value)
{
    // An empty value keeps the previous source.
    if (value.isEmpty())
        return;
    logLine(QStringLiteral("OMXPlayer->setSource=") + value);
    if (videoargs::looksLikeOption(value)) {
        logLine(QStringLiteral("OMXPlayer->setSource [ERROR] Source refusée: ") + value);
        m_source.clear();
        return;
    }
    if (isStream(value)) {
        m_source = value;
        return;
    }
    const QString p = platform();
    if (!QFileInfo::exists(localPath(value, p))) {
        logLine(QStringLiteral("OMXPlayer->setSource [ERROR] Le fichier source n'existe pas"));
        m_source.clear();
        return;
    }
    m_source = value;
    // Only a Pi in commandPlayeur mode 1 probes the file with "omxplayer -i" to learn its
    // duration.
    if (!videoargs::isPi(p) || in.commandPlayeur != 1)
        return;

    // A probe still running from an earlier source is asked to quit with "q", then closed and
    // killed, before the new one starts.
    if (m_probe->state() != QProcess::NotRunning) {
        m_probe->write("q");
        m_probe->close();
        m_probe->kill();
    }
    m_probeLines.clear();
    const QStringList arguments{QStringLiteral("-o"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("0"),
                                QStringLiteral("/usr/bin/omxplayer"), QStringLiteral("-i"), value};
    logLine(QStringLiteral("OMXPlayerInfo->source: ") + arguments.join(' '));
    m_probe->start(QStringLiteral("stdbuf"), arguments, QIODevice::ReadWrite);
    if (!m_probe->waitForStarted(m_timings.startWait))
        logLine(QStringLiteral("qERROR: stdbuf start\n"));
    // The duration reads "0" until the probe's output gives one, so handleText's end-of-item
    // checks stay off until then.
    m_duration = QStringLiteral("0");
    emit durationChanged();
}

void VideoHandover::play(bool activeLoop)
{
    m_arguments.clear();
    m_activeLoop = activeLoop;
    m_paused = false;
    // play needs a source that setSource accepted. A refused or missing file leaves m_source
    // empty, and nothing starts.
    if (m_source.isEmpty()) {
        logLine(QStringLiteral("OMXPlayer->setSource [ERROR] Le fichier source est vide"));
        return;
    }

    const QString p = platform();
    videoargs::CommandSettings s;
    s.platform = p;
    s.brand = classVersion::Marque();
    s.windowArg = in.windowArg;
    s.orientationArg = in.orientationArg;
    s.seekText = in.seekText;
    s.secondOutput = in.display == 2 || activeHdmiOutput == 2;
    s.soundOutput = in.soundOutput;
    s.aspectMode = in.aspectMode;
    s.loop = activeLoop;
    s.appDir = korvo::appDir();

    // One slot on "raspbian" and "raspberry3", and on "raspberry4" only when activeSinglePlayeur
    // is set. Other platforms start nothing and leave m_arguments empty, which prepare later
    // checks.
    if (videoargs::isPi(p) && (p != QLatin1String("raspberry4") || in.activeSinglePlayeur)) {
        s.singlePlayer = true;
        m_arguments = videoargs::commonPrefix(s);
        // Floor kept as in two slots: an all-video zone never calls init, so the layer would fall below it.
        if (m_layer <= 2)
            m_layer = 32768;
        // The single slot's previous player is ended before the new one starts in its place.
        quitSlot(1);
        m_slot1.source = m_source;
        if (startSlot(1, m_arguments + slotTail(1, m_source, true, false)))
            m_slot1.setStatus(PLAYVIDEO);
    } else if (p == QLatin1String("raspberry4") || videoargs::isMpv(p)) {
        m_arguments = videoargs::commonPrefix(s);
        playTwoSlots(p == QLatin1String("raspberry4"));
    } else if (p == QLatin1String("osx")) {
        m_arguments = videoargs::commonPrefix(s);
        playOsx();
    }
}

// Turns a slot that already runs the wanted item into the playing one instead of starting a new
// player. Pending prepare and stop steps for that slot are cancelled first.
void VideoHandover::makePlaying(int slot, bool pi)
{
    VideoSlot &s = slotRef(slot);
    prepareTimer(slot)->stop();
    stopTimer(slot)->stop();
    if (pauseTimer(slot)->isActive()) {
        // Its pause key has not been sent yet: the player is still running.
        pauseTimer(slot)->stop();
    } else if (s.status() == PAUSEVIDEOOK) {
        if (pi && slot == 1)
            logLine(QStringLiteral("---------------------OmxPlay() m_source_play=") + m_source
                    + QStringLiteral("--------------------------------"));
        // A held player is sent the same pause call again; on the Pi that is omxplayer's "p" key
        // again.
        pause(slot);
    }
    s.setStatus(PLAYVIDEO);
    // A player already held in the other slot stays held: marking it as
    // waiting again would toggle its pause at its next output.
    if (other(slot).status() != PAUSEVIDEOOK)
        other(slot).setStatus(PAUSEVIDEO);
    // The slot now playing frees the other one to prepare the next item.
    armPreparation(slot == 1 ? 2 : 1);
}

void VideoHandover::playTwoSlots(bool pi)
{
    // The next index wraps: with three items and indice 2 it becomes 0.
    m_nextIndice = in.indice + 1 < in.playlist.size() ? in.indice + 1 : 0;
    if (pi && m_layer <= 2)
        m_layer = 32768;

    // mpv always hands over between slots; "raspberry4" does so only in commandPlayeur mode 1.
    const bool handOver = !pi || in.commandPlayeur == 1;
    // When both slots hold the same item and slot 2 is held, slot 1 is skipped so that the held
    // player in slot 2 is the one reused.
    const bool identical = m_slot1.source == m_slot2.source && !m_slot1.source.isEmpty()
        && m_slot2.status() == PAUSEVIDEOOK;
    if (identical)
        logLine(QStringLiteral("Source identique!!!!"));

    if (!identical && handOver && m_source == m_slot1.source && m_slot1.isRunning()) {
        if (pi)
            logLine(QStringLiteral("*********************Condition PLAY m_source==m_source_play*************************"));
        makePlaying(1, pi);
        return;
    }
    if (handOver && m_source == m_slot2.source && m_slot2.isRunning()) {
        makePlaying(2, pi);
        return;
    }

    if (pi)
        logLine(QStringLiteral("*********************Condition PLAY SOURCE*************************"));
    // No slot can be reused, so both players are ended and the item starts afresh in slot 1, with
    // slot 2 left waiting for its preparation.
    cancelHandOver();
    quitSlot(1);
    quitSlot(2);
    m_slot2.source.clear();
    m_slot1.source = m_source;
    if (startSlot(1, m_arguments + slotTail(1, m_source, true, false)))
        m_slot1.setStatus(PLAYVIDEO);
    m_slot2.setStatus(PAUSEVIDEO);
    if (!pi) {
        m_slot1.refused = false;
        armPreparation(2);
    } else {
        logLine(QStringLiteral("m_commandPlayeur=") + QString::number(in.commandPlayeur));
        if (in.commandPlayeur == 1)
            armPreparation(2);
    }
}

void VideoHandover::playOsx()
{
    // The osx path moves in.indice itself, so after this call it names the item that is loaded
    // next, not the one on screen.
    in.indice = in.indice + 1 < in.playlist.size() ? in.indice + 1 : 0;
    const bool identical = m_slot1.source == m_slot2.source && !m_slot1.source.isEmpty()
        && m_slot2.status() == PAUSEVIDEOOK;
    if (identical)
        logLine(QStringLiteral("Source identique!!!!"));

    for (int slot : {1, 2}) {
        VideoSlot &s = slotRef(slot);
        // Slot 1 is passed over when it matches only because slot 2 holds the same item.
        if ((slot == 1 && identical) || m_source != s.source || !s.isRunning())
            continue;
        if (s.status() == PAUSEVIDEOOK)
            pause(slot);
        s.setStatus(PLAYVIDEO);
        startNextOsx(slot == 1 ? 2 : 1);
        return;
    }

    quitSlot(1);
    quitSlot(2);
    m_slot1.source = m_source;
    // The first item here is started without a volume argument.
    if (startSlot(1, m_arguments + slotTail(1, m_source, false, false)))
        m_slot1.setStatus(PLAYVIDEO);
    startNextOsx(2);
}

void VideoHandover::startNextOsx(int slot)
{
    VideoSlot &s = slotRef(slot);
    const QString item = in.playlist.value(in.indice);
    quitSlot(slot);
    // An empty or option-like item leaves the slot stopped with no source, so a later play cannot
    // match it.
    if (item.isEmpty() || videoargs::looksLikeOption(item)) {
        s.source.clear();
        s.setStatus(STOPVIDEO);
        return;
    }
    s.source = item;
    if (startSlot(slot, m_arguments + slotTail(slot, item, true, false))) {
        m_paused = false;
        s.setStatus(PAUSEVIDEO);
    }
}

void VideoHandover::prepare(int slot)
{
    // Guards the at() below: an index outside the playlist prepares nothing.
    if (m_nextIndice < 0 || m_nextIndice >= in.playlist.size())
        return;
    VideoSlot &s = slotRef(slot);
    const QString item = in.playlist.at(m_nextIndice);
    logLine(slot == 2 ? QStringLiteral("<--API_OMXPLAYER-->startPlayPause()2 m_source_play2=") + item
                      : QStringLiteral("<--API_OMXPLAYER-->startPlayPause() m_source_play=") + item);
    // Whatever player the slot still holds is ended before the next item starts in it.
    quitSlot(slot);
    const QString p = platform();
    // Only "raspberry4" and the mpv platforms prepare, and only after play has built the common
    // arguments.
    const bool starts = (p == QLatin1String("raspberry4") || videoargs::isMpv(p)) && !m_arguments.isEmpty();
    if (item.isEmpty() || videoargs::looksLikeOption(item) || !starts) {
        if (videoargs::looksLikeOption(item))
            logLine(QStringLiteral("OMXPlayer->setSource [ERROR] Source refusée: ") + item);
        s.source.clear();
        s.setStatus(STOPVIDEO);
        return;
    }

    s.source = item;
    if (p == QLatin1String("raspberry4"))
        s.setStatus(PAUSEVIDEO);
    if (!startSlot(slot, m_arguments + slotTail(slot, item, true, true)))
        return;
    s.setStatus(PAUSEVIDEO);
    m_paused = false;
    if (in.commandPlayeur == 1)
        stopTimer(slot == 1 ? 2 : 1)->start(m_timings.stopDelay);
}

void VideoHandover::endSlot(int slot)
{
    VideoSlot &s = slotRef(slot);
    quitSlot(slot);
    s.source.clear();
    s.setStatus(STOPVIDEO);
}

// Only the Pi sends a key ("p"); on other platforms this call only sets m_paused. paused is
// emitted even when no player runs.
void VideoHandover::pause(int slot)
{
    VideoSlot &s = slotRef(slot);
    if (s.isRunning()) {
        logLine((slot == 2 ? QStringLiteral("<--API_OMXPLAYER-2-->pause(screen") : QStringLiteral("<--API_OMXPLAYER-->pause(screen"))
                + QString::number(in.screen) + QStringLiteral(")"));
        if (videoargs::isPi(platform()))
            s.sendKey("p");
        m_paused = true;
    }
    emit paused();
}

// Only playing slots are ended; a prepared player that is waiting or held is kept.
void VideoHandover::stop()
{
    for (int slot : {1, 2}) {
        VideoSlot &s = slotRef(slot);
        if (!s.isRunning() || s.status() != PLAYVIDEO)
            continue;
        logLine(slot == 2 ? QStringLiteral("OMXPlayer2->stop") : QStringLiteral("OMXPlayer->stop"));
        quitSlot(slot);
        s.source.clear();
        s.setStatus(STOPVIDEO);
    }
    emit stopped();
}

void VideoHandover::init()
{
    logLine(QStringLiteral("OMXPlayer->init"));
    m_slot1.setStatus(STOPVIDEO);
    m_slot2.setStatus(STOPVIDEO);
    m_paused = false;
    in.indice = 0;
    m_slot1.source.clear();
    m_slot2.source.clear();
    cancelHandOver();
    m_restart1->stop();
    m_restart2->stop();
    m_slot1.refused = false;
    m_slot2.refused = false;
    // The layer restarts from its initial value, like in the constructor.
    m_layer = videoargs::isPi(platform()) ? 32768 : 32;
    if (m_slot1.isRunning()) {
        logLine(QStringLiteral("_omx->write(q)"));
        quitSlot(1);
    }
    if (m_slot2.isRunning()) {
        logLine(QStringLiteral("_omx2->write(q)"));
        quitSlot(2);
    }
}

void VideoHandover::rewind()
{
    for (int slot : {1, 2}) {
        VideoSlot &s = slotRef(slot);
        if (s.isRunning() && s.status() == PLAYVIDEO) {
            // The left-arrow escape sequence, sent only to playing players.
            s.sendKey("\x1b[D");
            logLine(slot == 2 ? QStringLiteral("OMXPlayer2->rewind") : QStringLiteral("OMXPlayer->rewind"));
        }
    }
}

void VideoHandover::setVideoRunning(bool running)
{
    // Both slots are paused either way; a stop also cancels the pending preparations.
    if (!running) {
        m_prepare1->stop();
        m_prepare2->stop();
    }
    pause(1);
    pause(2);
}

void VideoHandover::readSlot(int slot)
{
    VideoSlot &s = slotRef(slot);
    const QByteArray chunk = s.process()->readAll();
    if (chunk.isEmpty())
        return;
    const QString text = s.lines.feed(chunk);
    // The raw chunk is checked as well as the fed text, so the message is noticed even when the
    // line buffer still holds it.
    if (chunk.contains("Connection refused") || text.contains(QLatin1String("Connection refused")))
        s.refused = true;
    // A held player's output does not update position or duration, so only the item on screen
    // drives the end checks.
    if (s.status() != PAUSEVIDEOOK && !text.isEmpty())
        handleText(text);
    if (s.status() != PAUSEVIDEO)
        return;

    const QString spoken = slot == 2 ? QStringLiteral("<--API_OMXPLAYER-2->statusVideo2==PAUSEVIDEOOK")
                                     : QStringLiteral("<--API_OMXPLAYER-->statusVideo==PAUSEVIDEOOK");
    // On the Pi any output ends the wait; mpv must first print a status line with a position.
    if (videoargs::isPi(platform())) {
        // Any output means omxplayer has opened its item: hold it shortly after.
        s.setStatus(PAUSEVIDEOOK);
        m_paused = false;
        logLine(spoken);
        // omxplayer is held pauseDelay ms later through the pause timer; makePlaying cancels that
        // step if the item is promoted first.
        pauseTimer(slot)->start(m_timings.pauseDelay);
    } else if (!text.isEmpty() && positionFromTrame(text) >= 0) {
        s.setStatus(PAUSEVIDEOOK);
        m_paused = false;
        logLine(spoken);
        pause(slot);
    }
}

void VideoHandover::handleText(const QString &text)
{
    const QString p = platform();
    if (videoargs::isPi(p)) {
        const qint64 position = videooutput::omxPositionMs(text);
        if (position >= 0) {
            m_position = position;
            const qint64 duration = m_duration.toLongLong();
            // Example: duration 10000 and position 9600 pause it, since 9600 + 500 > 10000. A
            // loop, a player already paused or an unknown duration of 0 prevent it.
            if (duration > 0 && !m_activeLoop && !m_paused && duration < m_position + 500) {
                if (m_slot1.status() == PLAYVIDEO) {
                    pause(1);
                    logLine(QStringLiteral("<--API_OMXPLAYER-->Traite Reception->pause"));
                } else if (m_slot2.status() == PLAYVIDEO) {
                    pause(2);
                    logLine(QStringLiteral("<--API_OMXPLAYER-->Traite Reception->pause2"));
                }
            }
            emit positionChanged();
        }
        if (text.contains(QLatin1String("V:PortSettingsChanged:")))
            logLine(QStringLiteral("<--API_OMXPLAYER-->") + timeStamp() + QStringLiteral("PortSettingsChanged"));
        const qint64 duration = videooutput::omxDurationMs(text);
        if (duration >= 0) {
            m_duration = QString::number(duration);
            emit durationChanged();
        }
        return;
    }
    if (!videoargs::hasMpvStatusLine(p))
        return;
    const videooutput::MpvStatus status = videooutput::mpvStatus(text);
    if (!status.found)
        return;
    m_position = status.positionMs;
    const qint64 duration = m_duration.toLongLong();
    // mpv pauses within one second of the end. Example: duration 10000 and position 9000 meet
    // 10000 >= 10000.
    if (duration > 0 && !m_activeLoop && m_position + 1000 >= duration) {
        if (m_slot1.status() == PLAYVIDEO)
            pause(1);
        else if (m_slot2.status() == PLAYVIDEO)
            pause(2);
    }
    emit positionChanged();
    if (status.hasDuration) {
        m_duration = QString::number(status.durationMs);
        emit durationChanged();
    }
}

qint64 VideoHandover::positionFromTrame(const QString &text) const
{
    // Every text checked is logged. The result is -1 when the text carries no position or the
    // platform has no known status line.
    logLine(QStringLiteral("<--API_OMXPLAYER-->traiterecpetion trame=") + text);
    const QString p = platform();
    if (videoargs::isPi(p))
        return videooutput::omxPositionMs(text);
    if (videoargs::hasMpvStatusLine(p)) {
        const videooutput::MpvStatus status = videooutput::mpvStatus(text);
        return status.found ? status.positionMs : -1;
    }
    return -1;
}

void VideoHandover::slotFinished(int slot, int exitCode)
{
    VideoSlot &s = slotRef(slot);
    logLine((slot == 2 ? QStringLiteral("<--API_OMXPLAYER-2->Finished: (") : QStringLiteral("<--API_OMXPLAYER-->Finished: ("))
            + QString::number(in.screen) + QStringLiteral(")") + QString::number(exitCode));
    const QString rest = s.lines.flush();
    if (rest.contains(QLatin1String("Connection refused")))
        s.refused = true;
    // A player that ended without being asked to quit is closed and killed so the process is left
    // in a clean state.
    if (!s.quitting()) {
        s.process()->close();
        s.process()->kill();
    }
    s.setStatus(STOPVIDEO);
    m_paused = false;
    logLine(slot == 2 ? QStringLiteral("<--API_OMXPLAYER-2->statusVideo2==STOPVIDEO")
                      : QStringLiteral("<--API_OMXPLAYER-->statusVideo==STOPVIDEO"));
    // Only exit codes 0 and 1 count as a normal end that is reported as stopped.
    if (exitCode == 0 || exitCode == 1)
        emit stopped();
    // Only a player that ended by itself is a refused stream to start again.
    if (s.refused && !s.quitting())
        restartTimer(slot)->start(m_timings.restartDelay);
}

bool VideoHandover::restartPending(int slot) const
{
    return restartTimer(slot)->isActive();
}

void VideoHandover::restartStream(int slot)
{
    VideoSlot &s = slotRef(slot);
    logLine(slot == 2 ? QStringLiteral("<--API_OMXPLAYER-->relanceStreaming2()") : QStringLiteral("<--API_OMXPLAYER-->relanceStreaming()"));
    if (!s.refused)
        return;
    // Restarting prepares the current item again, since prepare always loads m_nextIndice.
    m_nextIndice = in.indice;
    s.refused = false;
    prepare(slot);
    // The stream is the item on screen: it plays, it is not held for a hand-over.
    if (platform() == QLatin1String("raspberry4") && s.status() == PAUSEVIDEO)
        s.setStatus(PLAYVIDEO);
}

void VideoHandover::readProbe()
{
    const QByteArray chunk = m_probe->readAll();
    logLine(QStringLiteral("<--API_OMXPLAYER-->(readResultCommandOmxInfo)(") + QString::number(in.screen)
            + QStringLiteral(")") + QString::fromLatin1(chunk));
    // Probe output goes through the same handleText, so the duration printed by "omxplayer -i"
    // sets m_duration.
    const QString text = m_probeLines.feed(chunk);
    if (!text.isEmpty())
        handleText(text);
}

void VideoHandover::probeFinished(int exitCode)
{
    logLine(QStringLiteral("<--API_OMXPLAYER-->FinishedInfo: (") + QString::number(in.screen) + QStringLiteral(")")
            + QString::number(exitCode));
    // Text still held in the line buffer when the probe ends is handled too, so its last line is
    // not lost.
    const QString rest = m_probeLines.flush();
    if (!rest.isEmpty())
        handleText(rest);
    m_probe->close();
    m_probe->kill();
}
