#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Steps 525 to 530 (screen off by the schedule, screen on and restart) and
// 535 to 537 (restart on command) of the update cycle.
//
// How the update cycle uses it: for a step in 525..537 it calls `run` with
// its state, each guide tick, and sets the returned step. The cycle adds 1 to
// `timerGeneral` at each tick as it does for its other waits. FENDRA connects
// `signalPowerStatus` to its own signal of the same name.
class PowerSteps : public QObject
{
    Q_OBJECT
public:
    // The cycle's members these steps read and change.
    struct State {
        int &boxPowerState;     // m_boxPowerState: 0 on, 1 off
        int &screenOffByServer; // m_screenOffByServer
        int &checkThreshold;    // m_checkThreshold
        int &remoteCommandPeriod; // m_remoteCommandPeriod
        int &timerGeneral;      // m_TimerGeneral
    };
    // What the window does for them.
    struct Actions {
        std::function<void()> stopHdmi;
        std::function<void()> startHdmi;
        std::function<void(const QString &)> systemCommand; // SendSystemCommand
        std::function<void()> showPlayer; // black cover, signalButton(1), lower the window
    };

    explicit PowerSteps(Actions actions, QObject *parent = nullptr);

    static bool handles(int step) { return (step >= 525 && step <= 530) || (step >= 535 && step <= 537); }
    // Runs one tick of `step`; answers the next step (the same while waiting).
    int run(int step, State s);

signals:
    // 1 when the screen goes off or a restart begins, 0 when it comes back on.
    void signalPowerStatus(int);

private:
    void setPower(State &s, int state);
    void reboot();

    Actions m_actions;
};
