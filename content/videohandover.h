#pragma once

#include "videoslot.h"

#include <QObject>
#include <QStringList>

class QProcess;
class QTimer;

// The two-slot video player behind API_OMXPLAYER: starts, prepares, pauses and
// swaps the outside players and reads what they print. On the two-slot
// platforms the next item is started in the other slot before the current one
// ends, so that the change of item is only a key press and the end of a player.
class VideoHandover : public QObject
{
    Q_OBJECT
public:
    // Delays of the hand-over; tests shorten them.
    struct Timings {
        int pauseDelay = 500;       // first output of a prepared omxplayer -> pause key
        int lead = 2000;            // preparation before the end of the item
        int stopDelay = 2000;       // old player ended after the preparation
        int restartDelay = 10000;   // refused stream started again
        int startWait = 5000;       // wait for a player to start
    };

    // What QML writes; API_OMXPLAYER's setters fill it.
    struct Inputs {
        QStringList playlist;
        QStringList playlistText;
        int screen = 0;
        int indice = 0;
        int tempsAffiche = 0;
        int commandPlayeur = 3;
        bool activeRadio = false;
        bool activeSinglePlayeur = false;
        int commandVolume = 100;
        QString seekText;
        QString windowArg;
        QString orientationArg;
        int display = 0;
        int aspectMode = 0;
        int soundOutput = 0;
    };

    VideoHandover(QProcess *slot1, QProcess *slot2, QProcess *probe, QObject *parent);

    Inputs in;

    void setTimings(const Timings &timings);
    const Timings &timings() const { return m_timings; }

    QString source() const { return m_source; }
    // Stores a playable source ("" when missing or refused) and starts the
    // duration probe on the Pi.
    void setSource(const QString &value);
    qint64 position() const { return m_position; }
    QString duration() const { return m_duration; }
    int slotStatus(int slot) const { return slotRef(slot).status(); }
    QString slotSource(int slot) const { return slotRef(slot).source; }
    int nextIndice() const { return m_nextIndice; }
    bool slotRefused(int slot) const { return slotRef(slot).refused; }
    bool restartPending(int slot) const;

    void play(bool activeLoop);
    void pause(int slot);
    void prepare(int slot);
    void endSlot(int slot);
    void stop();
    void init();
    void rewind();
    // The written command bits: bit 1 pauses or resumes the videos.
    void setVideoRunning(bool running);

    void readSlot(int slot);
    void slotFinished(int slot, int exitCode);
    void readProbe();
    void probeFinished(int exitCode);
    void restartStream(int slot);

signals:
    void positionChanged();
    void durationChanged();
    void paused();
    void stopped();

private:
    VideoSlot &slotRef(int slot) { return slot == 2 ? m_slot2 : m_slot1; }
    const VideoSlot &slotRef(int slot) const { return slot == 2 ? m_slot2 : m_slot1; }
    VideoSlot &other(int slot) { return slot == 2 ? m_slot1 : m_slot2; }
    QTimer *newTimer(int slot, void (VideoHandover::*method)(int));
    QTimer *prepareTimer(int slot) const { return slot == 2 ? m_prepare2 : m_prepare1; }
    QTimer *stopTimer(int slot) const { return slot == 2 ? m_stop2 : m_stop1; }
    QTimer *pauseTimer(int slot) const { return slot == 2 ? m_pause2 : m_pause1; }
    QTimer *restartTimer(int slot) const { return slot == 2 ? m_restart2 : m_restart1; }
    void cancelHandOver();

    QString platform() const;
    QString socketPath(int slot) const;
    QString volumeArgument(const QString &source) const;
    QString overlayFor(int item) const;
    QStringList slotTail(int slot, const QString &source, bool withVolume, bool prepared);
    bool startSlot(int slot, const QStringList &arguments);
    void quitSlot(int slot);
    void armPreparation(int slot);
    void makePlaying(int slot, bool pi);
    void playTwoSlots(bool pi);
    void playOsx();
    void startNextOsx(int slot);
    void handleText(const QString &text);
    qint64 positionFromTrame(const QString &text) const;

    Timings m_timings;
    VideoSlot m_slot1;
    VideoSlot m_slot2;
    QProcess *m_probe;
    videooutput::LineJoiner m_probeLines;
    QTimer *m_pause1, *m_pause2, *m_prepare1, *m_prepare2, *m_stop1, *m_stop2, *m_restart1, *m_restart2;

    QString m_source;
    qint64 m_position = 0;
    QString m_duration;
    int m_nextIndice = 0;
    bool m_activeLoop = false;
    bool m_paused = false;
    int m_layer = 32;
    QStringList m_arguments;
};
