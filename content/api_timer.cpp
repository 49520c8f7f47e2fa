#include "api_timer.h"

#include <QDebug>

API_TIMER::API_TIMER(QObject *parent)
    : QObject(parent)
{
    m_interval.setSingleShot(true);
    m_interval.setInterval(0);
    // A slide lasts its delay: a coarse timer may fire 5 % early.
    m_interval.setTimerType(Qt::PreciseTimer);
    connect(&m_interval, &QTimer::timeout, this, &API_TIMER::finishTimer);
    m_tick.setInterval(10);
    connect(&m_tick, &QTimer::timeout, this, &API_TIMER::timerFinishElapsed);
}

API_TIMER::~API_TIMER() = default;

void API_TIMER::settimeInterval(int ms)
{
    if (ms < 1)
        return;
    qDebug().noquote() << "settimeInterval-->" << ms << "ms";
    // QTimer restarts a running timer's period with the new interval.
    m_interval.setInterval(ms);
    emit timeIntervalChanged();
}

void API_TIMER::start()
{
    qDebug() << "StartTimer";
    m_interval.start();
    m_clock.restart();
    m_tick.start();
}

void API_TIMER::stop()
{
    qDebug() << "StopTimer";
    m_interval.stop();
    m_tick.stop();
}

void API_TIMER::finishTimer()
{
    emit timerFinishChanged();
}

void API_TIMER::timerFinishElapsed()
{
    m_elapsed = m_clock.elapsed();
    emit timerFinishElapsedChanged();
}
