#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTime>

// The two time windows of a player (POWERTIME and POWERTIME1): each the parts
// start "hh:mm", end "hh:mm" and weekday digits ("1" Monday to "7" Sunday).
namespace timewindows {

// Both ends included; start at or after end is a window across midnight.
bool isInTimeWindow(const QTime &now, const QTime &start, const QTime &end);

enum class Verdict {
    Show,   // no window limits the player, or one of them holds now
    Refuse, // the windows are set and none holds now
};

// Player 0, and a player whose first window is empty or "NULL", is never
// time-limited. A window of fewer than two parts is not set and leaves the
// decision to the other one.
Verdict decide(int indice, const QStringList &w0, const QStringList &w1, const QDateTime &now);

// One window holds now: start and end differ, are both valid "hh:mm" times,
// now lies between them, and the weekday part is absent, empty or names today.
bool windowHolds(const QStringList &window, const QDateTime &now, const QString &logSuffix = QString());

} // namespace timewindows
