/*
 * Decides whether a player may be shown now, using its two time windows. decide first filters out
 * the cases that are never time-limited. It then asks windowHolds about each window that is set.
 * windowHolds parses the "hh:mm" parts, logs them, and combines isInTimeWindow with the weekday
 * test.
 */
#include "timewindows.h"

#include <QDebug>

namespace timewindows {

bool isInTimeWindow(const QTime &now, const QTime &start, const QTime &end)
{
    const int n = now.msecsSinceStartOfDay();
    const int s = start.msecsSinceStartOfDay();
    const int e = end.msecsSinceStartOfDay();
    if (s < e)
        return s <= n && n <= e;
    // Example: for 22:00 to 06:00, s is above e. At 23:30 the test n >= s passes, at 05:00 the
    // test n <= e passes, and at 12:00 both fail.
    return n >= s || n <= e;
}

static bool weekdayAllows(const QStringList &window, const QDate &today)
{
    // A window with no third part, or an empty one, allows every day. Otherwise today's digit, 1
    // for Monday to 7 for Sunday, must appear in it, so "135" allows Monday, Wednesday and Friday.
    if (window.size() < 3 || window.at(2).isEmpty())
        return true;
    return window.at(2).contains(QString::number(today.dayOfWeek()));
}

bool windowHolds(const QStringList &window, const QDateTime &now, const QString &logSuffix)
{
    if (window.size() < 2)
        return false;
    const QString fmt = QStringLiteral("hh:mm");
    const QTime start = QTime::fromString(window.at(0), fmt);
    const QTime end = QTime::fromString(window.at(1), fmt);
    qDebug().noquote() << " strDepart" + logSuffix + "=" + start.toString(fmt) + " strArrivee" + logSuffix + "="
                              + end.toString(fmt) + "        now=" + now.time().toString(fmt);
    if (!start.isValid() || !end.isValid() || start == end)
        return false;
    return isInTimeWindow(now.time(), start, end) && weekdayAllows(window, now.date());
}

Verdict decide(int indice, const QStringList &w0, const QStringList &w1, const QDateTime &now)
{
    const QString first = w0.value(0);
    if (indice == 0 || first.isEmpty() || first == QLatin1String("NULL"))
        return Verdict::Show;
    // Player files are installed as the server sends them and nothing
    // guarantees a POWERTIME1: a missing second window must not keep the
    // player off the screen for good.
    const bool set0 = w0.size() >= 2;
    const bool set1 = w1.size() >= 2;
    if (!set0 && !set1)
        return Verdict::Show;
    if ((set0 && windowHolds(w0, now)) || (set1 && windowHolds(w1, now, QStringLiteral("1"))))
        return Verdict::Show;
    return Verdict::Refuse;
}

} // namespace timewindows
