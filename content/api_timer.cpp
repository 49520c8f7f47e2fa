#include "api_timer.h"

#include <QDebug>
#include <QMetaMethod>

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
    m_running = true;
    m_tick.stop(); // a restart begins a new 10 ms period
    updateTick();
}

void API_TIMER::stop()
{
    qDebug() << "StopTimer";
    m_interval.stop();
    if (m_running && !m_tick.isActive())
        m_elapsed = m_clock.elapsed(); // nobody ticked it: the time at the stop stays
    m_running = false;
    m_tick.stop();
}

int API_TIMER::elapsedTimeValue() const
{
    if (m_running && !m_tick.isActive())
        return static_cast<int>(m_clock.elapsed());
    return static_cast<int>(m_elapsed);
}

bool API_TIMER::elapsedFollowed() const
{
    static const QMetaMethod changed = QMetaMethod::fromSignal(&API_TIMER::timerFinishElapsedChanged);
    return isSignalConnected(changed);
}

void API_TIMER::updateTick()
{
    const bool wanted = m_running && elapsedFollowed();
    if (wanted && !m_tick.isActive()) {
        m_elapsed = m_clock.elapsed(); // the value follows on from what a reader saw so far
        m_tick.start();
    } else if (!wanted && m_tick.isActive()) {
        m_tick.stop();
    }
}

void API_TIMER::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&API_TIMER::timerFinishElapsedChanged))
        updateTick();
}

void API_TIMER::disconnectNotify(const QMetaMethod &signal)
{
    // Called with an invalid method when every connection goes at once.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&API_TIMER::timerFinishElapsedChanged))
        updateTick();
}

void API_TIMER::finishTimer()
{
    emit timerFinishChanged();
}

void API_TIMER::timerFinishElapsed()
{
    m_elapsed = m_clock.elapsed();
    // A receiver that was destroyed leaves without a disconnect notice.
    if (!elapsedFollowed()) {
        m_tick.stop();
        return;
    }
    emit timerFinishElapsedChanged();
}
