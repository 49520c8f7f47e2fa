#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QTimer;

// Music commands of the remote control: plays a slide's file of a player
// through the Pi's MP3 player, or stops it. Steps run on the 100 ms music
// timer given by the owner.
class MusicPlaylist : public QObject
{
    Q_OBJECT
public:
    // `videoNames` answers the per-player lists of slide video names.
    MusicPlaylist(QProcess *process, QTimer *timer, std::function<QList<QStringList>()> videoNames,
                  QObject *parent = nullptr);

    // Sound output setting: 1 gives "local", else "hdmi" ("alsa" for LUMEO).
    void setSoundOutputCode(int code) { m_soundOutputCode = code; }

    // A command (1 play, other values stop) for a slide of a player;
    // ignored for a player index at or above playerCount.
    void command(int cmd, int indexPlaylist, int indexSlide, int playerCount);
    void step();
    void output();
    void finished();

    int stepIndex() const { return m_step; }

    // The player's arguments after "stdbuf".
    static QStringList arguments(const QString &audio, const QString &file);

signals:
    void signalStatusMusic(int NumeroPlaylist, int NumeroAffiche, int tempsEcoule, int playpause);

private:
    QString audioOutput() const;

    QProcess *m_process;
    QTimer *m_timer;
    std::function<QList<QStringList>()> m_videoNames;
    int m_soundOutputCode = 0;
    int mem_commandMusic = 0;
    int mem_indexPlaylistMusic = 0;
    int mem_indexSlideMusic = 0;
    int m_step = 0;
};
