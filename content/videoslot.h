#pragma once

#include "videooutputparser.h"

#include <QString>
#include <QStringList>

class QProcess;

// What one player slot holds.
enum VideoSlotStatus {
    STOPVIDEO = 0,     // no player
    PAUSEVIDEO = 1,    // prepared with the next item, waiting for its player to speak
    PAUSEVIDEOOK = 2,  // prepared, spoken and held
    PLAYVIDEO = 3,     // on screen
};

// One player slot: its process, status and source, and the kill sequence.
class VideoSlot
{
public:
    VideoSlot(int number, QProcess *process);

    int number() const { return m_number; }
    QProcess *process() const { return m_process; }

    bool isRunning() const;
    // Ends the player: omxplayer's quit key, then close (waits) and kill.
    void quit();
    // Starts the player and waits up to waitMs for it; false (logged) when it
    // could not be started.
    bool start(const QString &program, const QStringList &arguments, int waitMs);
    void sendKey(const QByteArray &key);
    // True while quit() runs: the end of the player is ours, not the player's.
    bool quitting() const { return m_quitting; }

    int status() const { return m_status; }
    void setStatus(int status);

    QString source;
    bool refused = false;
    videooutput::LineJoiner lines;

private:
    int m_number;
    QProcess *m_process;
    int m_status = STOPVIDEO;
    bool m_quitting = false;
};
