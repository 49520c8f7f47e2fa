#pragma once

#include <QDateTime>
#include <QString>

// The arithmetic of the countdown, apart from its timer so that any "now" can be given.
namespace countdownclock {

// Slide hour "hh,mm" to "hh:mm:00"; "NULL" gives `nullValue`.
QString slideHour(const QString &value, const QString &nullValue);

// Local date-time from a "yyyy,MM,dd" date and an "hh:mm:ss" hour; invalid when either does not parse.
QDateTime slideDateTime(const QString &date, const QString &hour);

// Text shown at `now` for `end`: days ("N J ", left out when no midnight is
// left and nothing was borrowed) and "hh:mm:ss". Empty once the end has passed
// or when the end is invalid.
QString remaining(const QDateTime &now, const QDateTime &end);

} // namespace countdownclock
