#pragma once

#include "fendra.h"
#include "installationcheck.h"
#include "updatecycle.h"

#include <QTimer>
#include <QtGlobal>

// Runs the window's update cycle with a tick every tickMs instead of every
// second. The waits for a transfer (the cycle's downloads, the self-check's
// line test) are counted in ticks: they grow with the pace, so that a
// download on a busy machine still has its designed minutes, not a second.
inline void runCycleAtTestPace(FENDRA &window, int tickMs)
{
    UpdateCycle &cycle = window.cycle();
    const int scale = qMax(1, cycle.m_tickMs / tickMs);
    cycle.m_transferLimitTicks *= scale;
    window.installationCheck()->m_downloadLimitCalls *= scale;
    cycle.m_tickMs = tickMs;
    cycle.m_fastTickMs = 1;
    cycle.m_reloadTickMs = tickMs;
    cycle.m_playerStartDelayMs = 0;
    cycle.m_shortCodeTicks = 0;
    window.guideTimer()->setInterval(tickMs);
}
