/*
 * Runs the remote command side of the sync window on each tick. It counts ticks and pushes the
 * channel state while the web socket is up. When the update cycle is idle and neither transfer
 * flag is set, it starts the one upload a command asked for; otherwise it checks whether the
 * status period or the command-file preparation point has come. Requests become targets through
 * forRequest with today's date, and an invalid target is dropped without an upload. The cycle and
 * flags are held by reference and must outlive this object.
 */
#include "remotecommandpoll.h"

#include "clock.h"
#include "deviceidentity.h"
#include "transferflags.h"
#include "updatecycle.h"

#include <QDebug>

using namespace serverexchange;

RemoteCommandPoll::RemoteCommandPoll(UpdateCycle &cycle, TransferFlags &flags, Actions actions)
    : m_cycle(cycle)
    , m_flags(flags)
    , m_actions(std::move(actions))
{
}

void RemoteCommandPoll::tick()
{
    ++m_counter;
    // The counter goes back to 0 on every tick while the socket is up, so periodCheck reaches
    // neither the status upload nor the preparation at prepareAt until the channel is down again.
    if (m_cycle.m_webSocketUp == 1) {
        // The server sees the channel's state instead of the periodic status.
        m_counter = 0;
        m_actions.sendState();
    }
    // Steps other than 0 and 5 do nothing. In step 5, m_waitCounter climbs 1, 2 and so on, and the
    // step returns to 0 on the sixth tick because 6 > pauseTicks.
    if (m_step == 0)
        idleStep();
    else if (m_step == 5 && ++m_waitCounter > pauseTicks)
        m_step = 0;
}

bool RemoteCommandPoll::askUpload(int request)
{
    const UploadTarget target = forRequest(request, korvo::now().date(), m_command_Upload_Argu);
    if (!target.isValid())
        return false;
    m_actions.upload(target);
    return true;
}

void RemoteCommandPoll::idleStep()
{
    // The update cycle counts as idle only at these two guide values; every other value defers
    // both uploads and periodic checks.
    const bool cycleIdle = m_cycle.Indice_guide == 91 || m_cycle.Indice_guide == 22;
    if (!cycleIdle || m_flags.m_FLAG_FichierEnvoye == 1 || m_flags.m_FLAG_FichierTelecharge == 1)
        return;
    // Each case clears the request, so a request is acted on at most once. A box-file request
    // without a serial is dropped, not kept for later.
    switch (m_NeedUploadEvents) {
    case EventLog:
        askUpload(EventLog);
        m_flags.m_FLAG_FichierEnvoye = 1;
        m_NeedUploadEvents = NoUpload;
        m_step = 5;
        m_waitCounter = 0;
        // An event-log upload still runs the period check in the same tick, so a status upload or
        // preparation can follow at once.
        periodCheck();
        break;
    case BoxFile:
        m_NeedUploadEvents = NoUpload;
        if (!DeviceIdentity::read().hasSerial())
            break;
        askUpload(BoxFile);
        m_flags.m_FLAG_FichierEnvoye = 1;
        break;
    case SyncLog:
    case PlayingLog:
    case DebugLog:
        askUpload(m_NeedUploadEvents);
        m_NeedUploadEvents = NoUpload;
        m_flags.m_FLAG_FichierEnvoye = 1;
        break;
    case NamedFile: {
        qDebug().noquote() << "INDIC_COMMAND UPLOADFILE m_command_Upload_Argu:" << m_command_Upload_Argu;
        qDebug().noquote() << "INDIC_COMMAND UPLOADFILE tmpName:" << m_command_Upload_Argu.section(QLatin1Char('/'), -1);
        // The transfer thread reports this upload's state itself.
        askUpload(NamedFile);
        m_NeedUploadEvents = NoUpload;
        m_step = 5;
        m_waitCounter = 0;
        break;
    }
    // No request, or a value no case names, leads only to the periodic check.
    default:
        periodCheck();
        break;
    }
}

void RemoteCommandPoll::periodCheck()
{
    // With a period of 300, the status goes out when the counter reaches 301. If the period is
    // below prepareAt, the counter is reset before it can reach 30, so preparation never happens.
    if (m_counter > m_cycle.m_remoteCommandPeriod) {
        m_counter = 0;
        m_actions.sendStatus();
    } else if (m_counter == prepareAt) {
        // The remote command file is made ready for the update cycle's
        // download; nothing fetches it.
        m_cycle.m_urlDownload = m_actions.commandFileUrl();
        m_cycle.m_downloadDestination = QStringLiteral("FENDRA/DOWNLOAD/DATA/");
        m_step = 0;
        m_cycle.m_TimerGeneral = 0;
        m_cycle.m_waitTicks = 0;
        m_waitCounter = 0;
    }
}
