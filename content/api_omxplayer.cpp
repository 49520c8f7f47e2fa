/*
 * This class is the QML-facing layer over VideoHandover. The constructor creates three processes:
 * player slots 1 and 2 and an info probe. It connects their output and exit signals to slots that
 * forward to the handover with the slot number, and relays the handover's own signals. Each setter
 * logs its value, writes it into m_handover->in and emits its change signal. readSettings fills
 * the sound output and aspect mode from data files once, at construction. The destructor ends any
 * process still running.
 */
#include "api_omxplayer.h"

#include "classversion.h"
#include "datapath.h"
#include "settings.h"
#include "startupvalues.h"
#include "videoarguments.h"

#include <QDebug>
#include <QFileInfo>

namespace {

void logLine(const QString &text)
{
    qDebug().noquote() << text;
}

QProcess *newPlayerProcess(QObject *parent)
{
    auto *process = new QProcess(parent);
    // Merged channels bring the players' error output through readyReadStandardOutput, the only
    // read signal connected.
    process->setProcessChannelMode(QProcess::MergedChannels);
    return process;
}

void logList(const QString &name, const QStringList &list)
{
    // One line per entry. For example, name "m_playlist", index 0 and "a.mp4" log as
    // "m_playlist(0)a.mp4".
    for (int i = 0; i < list.size(); ++i)
        logLine(name + QStringLiteral("(") + QString::number(i) + QStringLiteral(")") + list.at(i));
}

} // namespace

API_OMXPLAYER::API_OMXPLAYER(QObject *parent)
    : QObject(parent)
{
    m_omx = newPlayerProcess(this);
    m_omx2 = newPlayerProcess(this);
    m_omxInfo = newPlayerProcess(this);
    connect(m_omx, &QProcess::readyReadStandardOutput, this, &API_OMXPLAYER::readResultCommandOmx);
    // qOverload selects the (int, QProcess::ExitStatus) form of finished.
    connect(m_omx, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &API_OMXPLAYER::finished);
    connect(m_omx2, &QProcess::readyReadStandardOutput, this, &API_OMXPLAYER::readResultCommandOmx2);
    connect(m_omx2, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &API_OMXPLAYER::finished2);
    connect(m_omxInfo, &QProcess::readyReadStandardOutput, this, &API_OMXPLAYER::readResultCommandOmxInfo);
    connect(m_omxInfo, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &API_OMXPLAYER::finishedInfo);

    // The handover is created after the three processes because it receives them.
    m_handover = new VideoHandover(m_omx, m_omx2, m_omxInfo, this);
    // This is only the starting value, chosen by the brand string. setCommandPlayeur later writes
    // only 0 or 1.
    m_handover->in.commandPlayeur = classVersion::Marque() == QLatin1String("LUMEO") ? 1 : 3;
    connect(m_handover, &VideoHandover::positionChanged, this, &API_OMXPLAYER::positionChanged);
    connect(m_handover, &VideoHandover::durationChanged, this, &API_OMXPLAYER::durationChanged);
    connect(m_handover, &VideoHandover::paused, this, &API_OMXPLAYER::paused);
    connect(m_handover, &VideoHandover::stopped, this, &API_OMXPLAYER::stopped);
    // Must come after the handover exists, since it writes into m_handover->in.
    readSettings();
}

API_OMXPLAYER::~API_OMXPLAYER()
{
    // The players must not outlive their zone.
    for (QProcess *process : {m_omx, m_omx2, m_omxInfo}) {
        // Disconnecting first keeps signals raised while the processes are closed and killed from
        // reaching an object being destroyed.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            // Only running processes get "q" written, then close and kill.
            process->write("q");
            process->close();
            process->kill();
        }
    }
}

void API_OMXPLAYER::readSettings()
{
    const QString sound = getParam(QStringLiteral("#400#"), QStringLiteral("DATA/SCREEN.txt"));
    // "NULL" and "PB_OPEN" leave soundOutput at its default. Any other text goes through toInt,
    // which gives 0 for text that is not a number.
    if (sound != QLatin1String("NULL") && sound != QLatin1String("PB_OPEN"))
        m_handover->in.soundOutput = sound.toInt();

    // Without the file, aspectMode keeps its default. Text "1" sets 1, "2" sets 3, and any other
    // text changes nothing.
    if (!QFileInfo::exists(dataPath(QStringLiteral("DATA/ASPECTMODE.txt"))))
        return;
    const QString aspect = getParam(QStringLiteral("#000#"), QStringLiteral("DATA/ASPECTMODE.txt"));
    logLine(QStringLiteral("ASPECTMODE: ") + aspect);
    if (aspect == QLatin1String("1")) {
        m_handover->in.aspectMode = 1;
        logLine(QStringLiteral("ASPECTMODE=FILL"));
    } else if (aspect == QLatin1String("2")) {
        m_handover->in.aspectMode = 3;
    }
}

void API_OMXPLAYER::setSource(const QString &value)
{
    if (value.isEmpty())
        return;
    m_handover->setSource(value);
    emit sourceChanged();
}

void API_OMXPLAYER::setPlaylist(const QStringList &list)
{
    logList(QStringLiteral("m_playlist"), list);
    m_handover->in.playlist = list;
    emit playlistChanged();
}

void API_OMXPLAYER::setPlaylistText(const QStringList &list)
{
    logList(QStringLiteral("m_playlistText"), list);
    m_handover->in.playlistText = list;
    emit playlistTextChanged();
}

void API_OMXPLAYER::setSeek(int ms)
{
    logLine(QStringLiteral("OMXPlayer->setPosition=") + QString::number(ms));
    // A nonzero value is kept and turned into seek text. Zero writes seek text "0" and rewinds the
    // handover at once.
    if (ms != 0) {
        m_seek = ms;
        m_handover->in.seekText = videoargs::seekText(ms);
    } else {
        m_handover->in.seekText = QStringLiteral("0");
        m_seek = 0;
        logLine(QStringLiteral("OMXPlayer->videoSynchro"));
        m_handover->rewind();
    }
    emit positionChanged();
}

void API_OMXPLAYER::setWindow(const QString &text)
{
    if (text.isEmpty())
        return;
    VideoHandover::Inputs &in = m_handover->in;
    logLine(QStringLiteral("OMXPlayer->setWindow (") + QString::number(in.screen) + QStringLiteral(")=") + text);
    // On screen 1, these two geometry texts are refused: nothing is stored and no signal is
    // emitted.
    if (in.screen == 1
        && (text.contains(QLatin1String("312,416,312,416,0,624,832"))
            || text.contains(QLatin1String("312,0,312,416,0,624,832")))) {
        logLine(QStringLiteral("Probleme OMXPlayer"));
        return;
    }
    videoargs::WindowInput window;
    window.text = text;
    window.platform = classVersion::System();
    window.rotation = getParam(QStringLiteral("#300#"), QStringLiteral("DATA/SCREEN.txt"));
    window.windowX = StartupValues::windowX;
    bool secondOutput = false;
    // secondOutput reports whether the geometry lies on the second output. Only the value 2 is
    // ever written to display here, so a later text does not set it back.
    in.windowArg = videoargs::windowGeometry(window, &secondOutput);
    if (secondOutput)
        in.display = 2;
    in.orientationArg = videoargs::orientation(window);
    emit windowChanged();
}

void API_OMXPLAYER::setScreen(int value)
{
    // 0 is ignored, so the screen keeps its previous value.
    if (value == 0)
        return;
    logLine(QStringLiteral("OMXPlayer->setScreen=") + QString::number(value));
    m_handover->in.screen = value;
    emit screenChanged();
}

void API_OMXPLAYER::setIndice(int value)
{
    logLine(QStringLiteral("OMXPlayer->setIndice=") + QString::number(value));
    m_handover->in.indice = value;
    emit indiceChanged();
}

void API_OMXPLAYER::setTempsAffiche(int ms)
{
    logLine(QStringLiteral("OMXPlayer->setTempsAffiche=") + QString::number(ms));
    m_handover->in.tempsAffiche = ms;
    emit tempsAfficheChanged();
}

void API_OMXPLAYER::setCommandPlayeur(int value)
{
    logLine(QStringLiteral("OMXPlayer->setCommandPlayeur=") + QString::number(value));
    // Bit 0 chooses the display state, bit 1 the video state. The video is switched only on a
    // change, tracked in m_videoPlay (starts at 1). Example: value 1 gives commandPlayeur 1; bit 1
    // is clear and m_videoPlay is 1, so the video is paused and m_videoPlay becomes 0. Value 3
    // then resumes it.
    if (value & 1) {
        logLine(QStringLiteral("AFFICHE=PLAY"));
        m_handover->in.commandPlayeur = 1;
    } else {
        logLine(QStringLiteral("AFFICHE=PAUSE"));
        m_handover->in.commandPlayeur = 0;
    }
    if (!(value & 2) && m_videoPlay == 1) {
        m_videoPlay = 0;
        logLine(QStringLiteral("VIDEO=PAUSE"));
        m_handover->setVideoRunning(false);
    } else if ((value & 2) && m_videoPlay != 1) {
        m_videoPlay = 1;
        logLine(QStringLiteral("VIDEO=PLAY"));
        m_handover->setVideoRunning(true);
    }
    emit commandPlayeurChanged();
}

void API_OMXPLAYER::setActiveRadio(bool value)
{
    logLine(QStringLiteral("OMXPlayer->setActiveRadio=") + QString::number(value));
    m_handover->in.activeRadio = value;
    emit activeRadioChanged();
}

void API_OMXPLAYER::setActiveSinglePlayeur(bool value)
{
    logLine(QStringLiteral("OMXPlayer->setactiveSinglePlayeur=") + QString::number(value));
    m_handover->in.activeSinglePlayeur = value;
    emit activeSinglePlayeurChanged();
}

void API_OMXPLAYER::setCommandVolume(int value)
{
    logLine(QStringLiteral("OMXPlayer->setCommandVolume=") + QString::number(value));
    m_handover->in.commandVolume = value;
    emit commandVolumeChanged();
}

// Every call is forwarded. A trailing 2 in a slot name selects player slot 2; the plain name
// selects slot 1.
void API_OMXPLAYER::stop() { m_handover->stop(); }
void API_OMXPLAYER::init() { m_handover->init(); }
void API_OMXPLAYER::play(bool activeloop) { m_handover->play(activeloop); }
void API_OMXPLAYER::pause() { m_handover->pause(1); }
void API_OMXPLAYER::pause2() { m_handover->pause(2); }
void API_OMXPLAYER::startPlayPause() { m_handover->prepare(1); }
void API_OMXPLAYER::startPlayPause2() { m_handover->prepare(2); }
void API_OMXPLAYER::startStop() { m_handover->endSlot(1); }
void API_OMXPLAYER::startStop2() { m_handover->endSlot(2); }

void API_OMXPLAYER::readResultCommandOmx() { m_handover->readSlot(1); }
void API_OMXPLAYER::readResultCommandOmx2() { m_handover->readSlot(2); }
void API_OMXPLAYER::readResultCommandOmxInfo() { m_handover->readProbe(); }
void API_OMXPLAYER::relanceStreaming() { m_handover->restartStream(1); }
void API_OMXPLAYER::relanceStreaming2() { m_handover->restartStream(2); }

// Only the slot number and exit code reach the handover; the exit status is dropped.
void API_OMXPLAYER::finished(int exitCode, QProcess::ExitStatus)
{
    m_handover->slotFinished(1, exitCode);
}

void API_OMXPLAYER::finished2(int exitCode, QProcess::ExitStatus)
{
    m_handover->slotFinished(2, exitCode);
}

void API_OMXPLAYER::finishedInfo(int exitCode, QProcess::ExitStatus)
{
    m_handover->probeFinished(exitCode);
}
