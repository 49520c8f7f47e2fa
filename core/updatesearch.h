#pragma once

#include <QString>
#include <QTime>

// When the device next looks for a system update. Each device picks a time in
// the two hours after the plan is made, spread by its serial number and a
// random draw, so that a fleet never asks the update server all at once.
// The player and the companion service plan alike.
namespace updatesearch {

// The largest random draw (draws are 0 to this, bounds included).
constexpr int maxDraw = 500;

// start + ((serial + draw) mod 480 + start hour x 60 + start minute) mod 120
// minutes, wrapping at midnight. A serial that is not a number counts as 0.
QTime plannedTime(const QTime &start, const QString &serial, int draw);

// The plan from a start time "hhmm" (the time of day the plan is made) with a
// fresh random draw; logs the start, the draw, the offset and the planned time.
// An unreadable start counts as midnight.
QTime nextUpdateSearchTime(const QString &startHhmm, const QString &serial);

// True when the search is due: the time of day has reached the planned time
// and lies less than five hours after it, so that a plan that wrapped past
// midnight does not fire in the evening before.
bool searchDue(const QTime &now, const QTime &planned);

} // namespace updatesearch
