/*
 * Declares the QML type that plays a zone's videos through outside player processes. It keeps
 * almost no state of its own. Most getters read back m_handover->in or the handover, and the
 * setters in the source file write there. The public slots start, pause, prepare or end the two
 * player slots. The private slots receive the processes' output and exit signals and pass them on
 * with their slot number.
 */
#pragma once

#include "videohandover.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

// The QML type that plays a zone's videos through an outside player
// (omxplayer on the Raspberry Pi, mpv elsewhere). The work is done by
// VideoHandover; this class is what QML sees.
class API_OMXPLAYER : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QStringList playlist READ playlist WRITE setPlaylist NOTIFY playlistChanged)
    Q_PROPERTY(QStringList playlistText READ playlistText WRITE setPlaylistText NOTIFY playlistTextChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(int seek READ seek WRITE setSeek NOTIFY seekChanged)
    Q_PROPERTY(QString duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(int indice READ indice WRITE setIndice NOTIFY indiceChanged)
    Q_PROPERTY(int tempsAffiche READ tempsAffiche WRITE setTempsAffiche NOTIFY tempsAfficheChanged)
    Q_PROPERTY(int commandPlayeur READ commandPlayeur WRITE setCommandPlayeur NOTIFY commandPlayeurChanged)
    Q_PROPERTY(bool activeRadio READ activeRadio WRITE setActiveRadio NOTIFY activeRadioChanged)
    Q_PROPERTY(bool activeSinglePlayeur READ activeSinglePlayeur WRITE setActiveSinglePlayeur NOTIFY activeSinglePlayeurChanged)
    Q_PROPERTY(int commandVolume READ commandVolume WRITE setCommandVolume NOTIFY commandVolumeChanged)

public:
    explicit API_OMXPLAYER(QObject *parent = nullptr);
    ~API_OMXPLAYER() override;

    bool ready() const { return true; }
    // Read back from the handover; setSource ignores an empty value, so this keeps the last
    // non-empty source.
    QString source() const { return m_handover->source(); }
    // Both read back the video list (QML never reads the overlay list).
    QStringList playlist() const { return m_handover->in.playlist; }
    QStringList playlistText() const { return m_handover->in.playlist; }
    qint64 position() const { return m_handover->position(); }
    // Holds the last value given to setSeek, and 0 after a rewind.
    int seek() const { return m_seek; }
    QString duration() const { return m_handover->duration(); }
    // The player's window argument derived from the written text.
    QString window() const { return m_handover->in.windowArg; }
    int screen() const { return m_handover->in.screen; }
    int indice() const { return m_handover->in.indice; }
    int tempsAffiche() const { return m_handover->in.tempsAffiche; }
    int commandPlayeur() const { return m_handover->in.commandPlayeur; }
    bool activeRadio() const { return m_handover->in.activeRadio; }
    bool activeSinglePlayeur() const { return m_handover->in.activeSinglePlayeur; }
    int commandVolume() const { return m_handover->in.commandVolume; }

    void setSource(const QString &value);
    void setPlaylist(const QStringList &list);
    void setPlaylistText(const QStringList &list);
    void setSeek(int ms);
    void setWindow(const QString &text);
    void setScreen(int value);
    void setIndice(int value);
    void setTempsAffiche(int ms);
    void setCommandPlayeur(int value);
    void setActiveRadio(bool value);
    void setActiveSinglePlayeur(bool value);
    void setCommandVolume(int value);

    // Delays of the hand-over (tests shorten them) and its state.
    void setTimings(const VideoHandover::Timings &timings) { m_handover->setTimings(timings); }
    // Read-only access to the handover, for checking its state.
    const VideoHandover &handover() const { return *m_handover; }

signals:
    void readyChanged();
    void sourceChanged();
    void playlistChanged();
    void playlistTextChanged();
    void positionChanged();
    void seekChanged();
    void durationChanged();
    void windowChanged();
    void screenChanged();
    void indiceChanged();
    void tempsAfficheChanged();
    void commandPlayeurChanged();
    void activeRadioChanged();
    void activeSinglePlayeurChanged();
    void commandVolumeChanged();
    void paused();
    void stopped();

public slots:
    void stop();
    void init();
    void play(bool activeloop);
    void pause();
    void pause2();
    // Each pair of slots targets player slot 1, or slot 2 for the name ending in 2.
    void startPlayPause();
    void startPlayPause2();
    void startStop();
    void startStop2();

private slots:
    void readResultCommandOmx();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandOmx2();
    void finished2(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandOmxInfo();
    void finishedInfo(int exitCode, QProcess::ExitStatus exitStatus);
    // Each one restarts the stream of player slot 1, or slot 2 for the name ending in 2.
    void relanceStreaming();
    void relanceStreaming2();

private:
    void readSettings();

    // Player slots 1 and 2. Both are children of this object and run with merged output channels.
    QProcess *m_omx;
    QProcess *m_omx2;
    // The probe process. Its output goes to readProbe and its exit to probeFinished.
    QProcess *m_omxInfo;
    VideoHandover *m_handover;
    int m_seek = 0;
    // Starts at 1, so a first setCommandPlayeur without bit 1 pauses the video.
    int m_videoPlay = 1;
};
