/*
 * Answers the system time until setClock fixes a base, then that base, frozen or moved on by the
 * time elapsed since the call, until resetClock.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace korvo {

namespace {
QMutex clockLock;
bool overridden = false;
bool ticking = false;
QDateTime base;
QElapsedTimer sinceSet;
} // namespace

QDateTime now()
{
    QMutexLocker lock(&clockLock);
    if (!overridden)
        return QDateTime::currentDateTime();
    return ticking ? base.addMSecs(sinceSet.elapsed()) : base;
}

void setClock(const QDateTime &at, bool running)
{
    QMutexLocker lock(&clockLock);
    overridden = true;
    ticking = running;
    base = at;
    // Restarted on each call, so a running clock counts from the latest base.
    sinceSet.start();
}

void resetClock()
{
    QMutexLocker lock(&clockLock);
    overridden = false;
}

} // namespace korvo
