/*
 * Pauses the caller while a local event loop keeps dispatching events.
 */
#include "eventwait.h"

#include <QEventLoop>
#include <QTimer>

void waitProcessingEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
}
