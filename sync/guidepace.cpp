/*
 * Holds guarded pointers to two timers and retunes them from slots: the guide timer's interval
 * switches between 5 s and 1 s, and the resolution timer restarts at 1 s.
 */
#include "guidepace.h"

#include <QDebug>
#include <QTimer>

GuidePace::GuidePace(QTimer *guideTimer, QTimer *resolutionTimer, QObject *parent)
    : QObject(parent)
    , m_guide(guideTimer)
    , m_resolution(resolutionTimer)
{
}

void GuidePace::slotPlayerStop()
{
    if (m_guide)
        m_guide->setInterval(5000);
}

void GuidePace::slotPlayerRestart()
{
    if (m_guide)
        m_guide->setInterval(1000);
}

void GuidePace::slotRelanceResolution()
{
    qDebug().noquote() << QStringLiteral("slotRelanceResolution");
    // The QPointer guard turns the slot into a no-op once the resolution timer has been destroyed.
    if (m_resolution)
        m_resolution->start(1000);
}
