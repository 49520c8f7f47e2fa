#pragma once

#include "qmlscreen.h"

#include <QString>

class QTimer;

namespace touchinput {

// Next value of a click or touch counter: 1 to 65001, then 0 again.
inline int nextCount(int counter) { return counter >= 65001 ? 0 : counter + 1; }

// The page that closes the touch web app: the maker's link server (setting
// LINK_SERVER_URL) with "/zembo/exitTablette.html".
QString tabletExitPage();

// Screen calls of a touch web-app request: with tps above 0 the page `url`
// opens for tps seconds without touch; with tps 0 or less the exit page
// closes an open web app. Nothing for an empty, "NULL" or non-http address.
QmlCalls launchUrl(const QString &url, int tps, const QString &exitPage);

} // namespace touchinput

// Standby state of the power schedule: keeps the status and moves the news
// refresh timer to one day while in standby, back to its period on waking.
class PowerStatus
{
public:
    static constexpr int standbyRefreshMs = 86400000;
    static constexpr int awakeRefreshMs = 1800000;

    enum class Change { None, Standby, Awake };
    Change set(int status, QTimer *newsRefresh);
    int status() const { return m_status; }

private:
    int m_status = 0;
    int m_refreshPeriodMs = -1;
};
