#pragma once

#include "serverexchange.h"

#include <QString>

#include <functional>

class UpdateCycle;
struct TransferFlags;

// The remote command tick of the synchronisation window, once a second:
// sends the files that sync commands asked for, the status every few
// minutes while the command channel is down, and the channel's state while
// it is up. Uploads wait until the update cycle is idle and no transfer runs,
// so they never overlap with the cycle's downloads.
class RemoteCommandPoll
{
public:
    struct Actions {
        std::function<void(const serverexchange::UploadTarget &)> upload;
        std::function<void()> sendStatus;
        std::function<void()> sendState;
        // The remote command file of the device folder on the server.
        std::function<QString()> commandFileUrl;
    };

    RemoteCommandPoll(UpdateCycle &cycle, TransferFlags &flags, Actions actions);

    void tick();

    // Upload asked for by a sync command or the update cycle (serverexchange::UploadRequest).
    int m_NeedUploadEvents = 0;
    // The file of a named-file upload.
    QString m_command_Upload_Argu;
    // 0 idle, 5 pause after an upload.
    int m_step = 0;
    // Ticks since the last status upload, or since the channel went down.
    int m_counter = 0;
    int m_waitCounter = 0;

    // Ticks of the pause after an upload.
    static constexpr int pauseTicks = 5;
    // The counter value at which the remote command file is prepared.
    static constexpr int prepareAt = 30;

private:
    void idleStep();
    void periodCheck();
    bool askUpload(int request);

    UpdateCycle &m_cycle;
    TransferFlags &m_flags;
    Actions m_actions;
};
