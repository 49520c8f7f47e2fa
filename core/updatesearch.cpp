/*
 * Spreads the system-update search over the two hours after a start time. plannedTime derives a
 * minute offset from the serial and a random draw. nextUpdateSearchTime logs the result and
 * returns it, and searchDue tells when it is reached.
 */
#include "updatesearch.h"

#include <QDebug>
#include <QRandomGenerator>

namespace updatesearch {

QTime plannedTime(const QTime &start, const QString &serial, int draw)
{
    bool numeric = false;
    qint64 number = serial.trimmed().toLongLong(&numeric);
    if (!numeric)
        number = 0;
    // The double modulo keeps spread in 0..479 even for a negative serial; serial 1000 with draw 5
    // gives 1005 % 480 = 45.
    const qint64 spread = ((number + draw) % 480 + 480) % 480;
    // The start's own minutes are added before the modulo: at 08:30, (45 + 510) % 120 = 75, so the
    // search is at 09:45.
    const int offset = int((spread + start.hour() * 60 + start.minute()) % 120);
    // addSecs wraps past midnight, so a 23:30 start can plan a time early the next day.
    return QTime(start.hour(), start.minute()).addSecs(offset * 60);
}

QTime nextUpdateSearchTime(const QString &startHhmm, const QString &serial)
{
    QTime start = QTime::fromString(startHhmm, QStringLiteral("hhmm"));
    if (!start.isValid())
        start = QTime(0, 0);
    // bounded(maxDraw + 1) makes maxDraw itself a possible draw.
    const int draw = int(QRandomGenerator::global()->bounded(maxDraw + 1));
    const QTime planned = plannedTime(start, serial, draw);
    // Recomputed only for the log; a wrap past midnight gives a negative gap, which adding one day
    // restores.
    int offset = QTime(start.hour(), start.minute()).secsTo(planned) / 60;
    if (offset < 0)
        offset += 24 * 60;
    qDebug().noquote() << QStringLiteral("Heure Depart: ") + startHhmm;
    qDebug().noquote() << QStringLiteral("Random: ") + QString::number(offset);
    qDebug().noquote() << QStringLiteral("rando Value:") + QString::number(draw);
    qDebug().noquote() << QStringLiteral("HEURE PROCHAINE RECHERCHE MAJ SYST:")
            + planned.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("-->");
    return planned;
}

bool searchDue(const QTime &now, const QTime &planned)
{
    if (!now.isValid() || !planned.isValid())
        return false;
    // A planned time that wrapped past midnight, such as 00:45, is not due at 23:50 the evening
    // before, because the hours differ by five or more.
    return now >= planned && qAbs(now.hour() - planned.hour()) < 5;
}

} // namespace updatesearch
