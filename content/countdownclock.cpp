/*
 * Turns slide hours and dates into local date-times and writes the time left until an end as days
 * plus hh:mm:ss.
 */
#include "countdownclock.h"

#include <QTime>

namespace countdownclock {

namespace {
constexpr int secondsPerDay = 86400;

QString hms(int seconds)
{
    // addSecs wraps around midnight; here seconds is always between 0 and 86399.
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss"));
}
} // namespace

QString slideHour(const QString &value, const QString &nullValue)
{
    if (value == QLatin1String("NULL"))
        return nullValue;
    QString hour = value;
    hour.replace(QLatin1Char(','), QLatin1Char(':'));
    return hour + QStringLiteral(":00");
}

QDateTime slideDateTime(const QString &date, const QString &hour)
{
    return QDateTime::fromString(date + QLatin1Char(',') + hour,
                                 QStringLiteral("yyyy,MM,dd,hh:mm:ss"));
}

QString remaining(const QDateTime &now, const QDateTime &end)
{
    // Comparing whole date-times: an end of yesterday must not read as a
    // countdown to today's same hour.
    if (!end.isValid() || !now.isValid() || now.secsTo(end) < 0)
        return QString();
    const qint64 days = now.date().daysTo(end.date());
    // Clock times only: when the result is negative, a day is borrowed. For example, 22:00 on day
    // 1 to 01:30 on day 3 gives days 2 and seconds -73800, which prints "1 J 03:30:00".
    const int seconds = end.time().msecsSinceStartOfDay() / 1000
                        - now.time().msecsSinceStartOfDay() / 1000;
    if (seconds >= 0)
        return (days > 0 ? QString::number(days) + QStringLiteral(" J ") : QString()) + hms(seconds);
    return QString::number(days - 1) + QStringLiteral(" J ") + hms(seconds + secondsPerDay);
}

} // namespace countdownclock
