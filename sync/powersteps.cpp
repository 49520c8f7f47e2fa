/*
 * Each run() call advances one step and returns the next one. Waiting steps return themselves and
 * count on timerGeneral, which run() zeroes but never raises. State holds references, so every
 * change lands in the cycle's own members. The sequences are 525, 526 and 527 (screen off, then
 * 90); 528, 529 and 530 (screen on, restart); and 535, 536 and 537 (restart on command).
 */
#include "powersteps.h"

#include <QDebug>

namespace {
const QString kReboot = QStringLiteral("sudo reboot -f");
}

PowerSteps::PowerSteps(Actions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{
}

void PowerSteps::setPower(State &s, int state)
{
    s.boxPowerState = state;
    emit signalPowerStatus(state);
}

void PowerSteps::reboot()
{
    if (m_actions.systemCommand)
        m_actions.systemCommand(kReboot);
}

int PowerSteps::run(int step, State s)
{
    switch (step) {
    case 525:
        qDebug().noquote() << "POWERONOFFMANAGEMENT:";
        s.timerGeneral = 0;
        return 526;
    case 526:
        // The test is "<= 10", so this wait lasts 11 ticks after the zeroing; the wait in 527
        // lasts 6.
        if (s.timerGeneral <= 10)
            return 526;
        s.timerGeneral = 0;
        return 527;
    case 527:
        if (s.timerGeneral <= 5)
            return 527;
        s.boxPowerState = 1;
        if (m_actions.stopHdmi)
            m_actions.stopHdmi();
        // While the screen is off, these two periods are raised to 300 and 600; step 528 sets them
        // back to 150 and 250.
        s.checkThreshold = 300;
        s.remoteCommandPeriod = 600;
        emit signalPowerStatus(1);
        return 90;
    case 528:
        setPower(s, 0);
        s.checkThreshold = 150;
        s.remoteCommandPeriod = 250;
        if (m_actions.startHdmi)
            m_actions.startHdmi();
        if (m_actions.showPlayer)
            m_actions.showPlayer();
        return 529;
    case 529:
        setPower(s, 0);
        s.timerGeneral = 0;
        if (s.screenOffByServer) {
            // The server switched the screen off: it comes back without a restart.
            s.screenOffByServer = 0;
            return 90;
        }
        reboot();
        return 530;
    case 530:
        if (s.timerGeneral <= 10)
            return 530;
        s.timerGeneral = 0;
        setPower(s, 0);
        // A second reboot command after the wait, skipped if the server has meanwhile switched the
        // screen off.
        if (!s.screenOffByServer)
            reboot();
        return 90;
    case 535:
        s.timerGeneral = 0;
        return 536;
    case 536:
        if (s.timerGeneral <= 10)
            return 536;
        // Reports off before the restart of step 537.
        setPower(s, 1);
        s.timerGeneral = 0;
        return 537;
    case 537:
        setPower(s, 0);
        reboot();
        return 90;
    default:
        // A step outside the handled ranges comes back unchanged.
        return step;
    }
}
