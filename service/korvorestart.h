#pragma once

#include <QObject>
#include <QProcess>

// The four steps that start the player again, one per tick: end the
// player, empty its player folder from the third restart on, start it
// detached, done. Runs on its own process, so a system command still
// running elsewhere never holds it up.
class KorvoRestart : public QObject
{
    Q_OBJECT
public:
    explicit KorvoRestart(QObject *parent = nullptr);

    // One step; true once the sequence has ended (the next call starts over).
    bool step(int restartCount);
    int currentStep() const { return m_step; }

    // Where the player is started (behind the system-root seam): the
    // settings "KORVO_EXE_WINDOWS" and "KORVO_START_SCRIPT".
    static QString windowsProgram();
    static QString displayStartScript();

private:
    int m_step = 0;
    QProcess m_kill;
};
