#pragma once

#include "synccommands.h"

#include <QString>

#include <functional>

class UpdateCycle;

// What an idle tick of the update cycle does when it starts no check: the
// screen power schedule, the daily window that makes the next checks fetch
// the playlist list again, and the sync command of the command file.
class IdleStep
{
public:
    // What only the window can do.
    struct Actions {
        std::function<bool()> checkPowerTime;           // true when it set the step
        std::function<void(int request)> requestUpload; // serverexchange::UploadRequest
        std::function<void()> debugOff;                 // signaldesActiveDebug
        std::function<void()> stopHdmi;
        std::function<void(const QString &)> systemCommand;
        std::function<void()> screenshot;
        std::function<bool()> companionInstalled;
        std::function<bool()> onAndroid;
    };

    IdleStep(UpdateCycle &cycle, Actions actions);

    // One idle tick; the cycle counts the tick itself afterwards.
    void run();

private:
    void apply(const synccommands::Dispatch &d);

    UpdateCycle &m_cycle;
    Actions m_actions;
};
