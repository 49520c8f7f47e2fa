/*
 * Plays or stops the remote control's music in timer steps. command() records the request and
 * starts the owner's timer. Step 0 stops any file that is playing. Step 1 starts the requested
 * file when the command is 1 and reports the status, and the next tick stops the timer and resets
 * to step 0. The playlists come from the videoNames callback at step 1, so they are read at play
 * time, not at command time.
 */
#include "musicplaylist.h"

#include "classversion.h"
#include "datapath.h"
#include "playertext.h"
#include "seams.h"

#include <QProcess>
#include <QTimer>

MusicPlaylist::MusicPlaylist(QProcess *process, QTimer *timer, std::function<QList<QStringList>()> videoNames,
                             QObject *parent)
    : QObject(parent)
    , m_process(process)
    , m_timer(timer)
    , m_videoNames(std::move(videoNames))
{
}

void MusicPlaylist::command(int cmd, int indexPlaylist, int indexSlide, int playerCount)
{
    // A request for a player that does not exist is dropped before any stored value changes.
    if (indexPlaylist >= playerCount)
        return;
    mem_commandMusic = cmd;
    mem_indexPlaylistMusic = indexPlaylist;
    mem_indexSlideMusic = indexSlide;
    playertext::log(QStringLiteral("mem_commandMusic=%1 mem_indexPlaylistMusic=%2 mem_indexSlideMusic=%3")
                        .arg(cmd)
                        .arg(indexPlaylist)
                        .arg(indexSlide));
    // A command that arrives in the middle of a pass only replaces the stored values and restarts
    // the timer; the pass goes on from its current step.
    m_timer->start();
}

QString MusicPlaylist::audioOutput() const
{
    if (classVersion::Marque() == QLatin1String("LUMEO"))
        return QStringLiteral("alsa");
    return m_soundOutputCode == 1 ? QStringLiteral("local") : QStringLiteral("hdmi");
}

QStringList MusicPlaylist::arguments(const QString &audio, const QString &file)
{
    return {QStringLiteral("-o"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("0"),
            QStringLiteral("/usr/bin/omxplayer"), QStringLiteral("--win"), QStringLiteral("0,0,10,10"),
            QStringLiteral("--alpha"), QStringLiteral("0"), QStringLiteral("--dbus_name"),
            QStringLiteral("org.mpris.MediaPlayer2.omxplayer2"), QStringLiteral("-o"), audio,
            QStringLiteral("--no-osd"), file};
}

void MusicPlaylist::step()
{
    const QString cannotPlay = QStringLiteral("Le fichier MP3 ne peut pas être joué!!!");
    switch (m_step) {
    case 0:
        playertext::log(QStringLiteral("----------------------------------UpdateVarnelleIndiceMusic=")
                        + QString::number(mem_indexPlaylistMusic)
                        + QStringLiteral("---------------------------------"));
        // The player is asked to quit by writing "q", then closed and killed with a wait of at
        // most 100 ms, so that step 1 finds the process stopped.
        if (m_process->state() != QProcess::NotRunning) {
            playertext::log(QStringLiteral("processEXECUTEMp3->write(q)"));
            m_process->write("q");
            m_process->close();
            m_process->kill();
            m_process->waitForFinished(100);
        }
        m_step = 1;
        break;
    case 1: {
        const QList<QStringList> lists = m_videoNames();
        // A stop command (anything but 1) also lands in the else branch. Nothing is started and
        // the cannot-play line is logged, but the status is still emitted with the command.
        if (mem_indexPlaylistMusic >= 0 && mem_indexPlaylistMusic < lists.size() && mem_commandMusic == 1) {
            const QStringList ListMp3 = lists.at(mem_indexPlaylistMusic);
            if (mem_indexSlideMusic >= 0 && mem_indexSlideMusic < ListMp3.size()
                && korvo::isSafeRelativeName(ListMp3.at(mem_indexSlideMusic))) {
                const QString file = dataPath(QStringLiteral("VARNELLE/") + ListMp3.at(mem_indexSlideMusic));
                playertext::log(QStringLiteral("Lien MP3 à jouer:") + file);
                m_process->start(QStringLiteral("stdbuf"), arguments(audioOutput(), file));
            } else {
                playertext::log(cannotPlay + QStringLiteral(" mem_indexSlideMusic=")
                                + QString::number(mem_indexSlideMusic) + QStringLiteral(" ListMp3.count()=")
                                + QString::number(ListMp3.size()));
            }
        } else {
            playertext::log(cannotPlay + QStringLiteral(" mem_indexPlaylistMusic=")
                            + QString::number(mem_indexPlaylistMusic) + QStringLiteral(" ListNameVideo.count()=")
                            + QString::number(lists.size()) + QStringLiteral("mem_commandMusic=")
                            + QString::number(mem_commandMusic));
        }
        // The elapsed time is always 0, and the last value carries the command, so 1 means play.
        emit signalStatusMusic(mem_indexPlaylistMusic, mem_indexSlideMusic, 0, mem_commandMusic);
        m_step = 2;
        break;
    }
    default:
        m_timer->stop();
        m_step = 0;
        break;
    }
}

void MusicPlaylist::output()
{
    playertext::log(QStringLiteral("Execute Mp3=") + QString::fromLocal8Bit(m_process->readAllStandardOutput()));
}

void MusicPlaylist::finished()
{
    playertext::log(QStringLiteral("Execute Mp3->Finished"));
}
