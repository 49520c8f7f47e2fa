/*
 * Runs one idle tick of an update cycle. The power schedule may claim the tick first; otherwise
 * the command file is read and its parsed dispatch becomes changes to the cycle's fields and calls
 * to optional window actions. The cycle is held by reference and its members are written directly,
 * so it must outlive this object.
 */
#include "idlestep.h"

#include "clock.h"
#include "logs.h"
#include "updatecycle.h"
#include "updatesearch.h"

#include <QDebug>

IdleStep::IdleStep(UpdateCycle &cycle, Actions actions)
    : m_cycle(cycle)
    , m_actions(std::move(actions))
{
}

void IdleStep::run()
{
    // When the power check sets the step itself, the tick ends before the command file is read.
    // The check is skipped while the server has turned the screen off.
    if (!m_cycle.m_screenOffByServer && m_actions.checkPowerTime && m_actions.checkPowerTime())
        return;
    m_cycle.m_commandText = synccommands::readCommand();
    if (updatesearch::searchDue(korvo::now().time(), m_cycle.systemUpdate().nextSearchTime()))
        m_cycle.m_PlaylistChecked = 0;
    const bool companion = m_actions.companionInstalled && m_actions.companionInstalled();
    apply(synccommands::dispatch(m_cycle.m_commandText, companion));
}

void IdleStep::apply(const synccommands::Dispatch &d)
{
    // An empty command applies no flag of the dispatch at all, not even the log line.
    if (d.command.isEmpty())
        return;
    qDebug().noquote() << "COMMAND:" << m_cycle.m_commandText;
    if (d.zeroCheckTimer)
        m_cycle.m_TimerMAJCheck = 0;
    if (d.clearPlaylistName)
        m_cycle.m_indicDownloadNamePlaylist = 0;
    if (d.playlistUnchecked)
        m_cycle.m_PlaylistChecked = 0;
    if (d.uploadRequest != synccommands::NoUpload && m_actions.requestUpload)
        m_actions.requestUpload(d.uploadRequest);
    if (d.debugOff && m_actions.debugOff)
        m_actions.debugOff();
    synccommands::applyFileEffects(d, m_cycle.m_webSocketUp == 1);
    if (d.resetTag)
        synccommands::resetCommand(m_cycle.m_commandText);
    if (d.stopHdmi && m_actions.stopHdmi)
        m_actions.stopHdmi();
    if (d.startVpn && m_actions.systemCommand)
        m_actions.systemCommand(synccommands::vpnProgram());
    if (d.screenshot) {
        if (m_actions.onAndroid && m_actions.onAndroid())
            writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("Screenshot impossible sur Android!!!"));
        else if (m_actions.screenshot)
            m_actions.screenshot();
    }
    // Step 42 empties the delete list and is remapped to 41. Any other non-negative step is set as
    // is, and a negative step leaves Indice_guide unchanged.
    if (d.step == 42) {
        // The install runs again on what the download folder holds: the
        // staged install builds its new tree first, with nothing to drop.
        m_cycle.m_mediaToDelete.clear();
        m_cycle.Indice_guide = 41;
    } else if (d.step >= 0) {
        m_cycle.Indice_guide = d.step;
    }
}
