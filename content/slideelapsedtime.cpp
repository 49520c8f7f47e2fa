#include "slideelapsedtime.h"

#include "api_timer.h"

namespace {

// Whether another object's signal has a receiver (QObject keeps the test protected).
struct SignalProbe : QObject
{
    static bool connected(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalProbe::isSignalConnected))(signal);
    }
};

} // namespace

SlideElapsedTime::SlideElapsedTime(QObject *parent)
    : QObject(parent)
{
    m_tick.setInterval(10);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        updateTick(); // the receiver may have gone
        publish();
    });
}

void SlideElapsedTime::setStopwatch(API_TIMER *stopwatch)
{
    if (m_stopwatch == stopwatch)
        return;
    m_stopwatch = stopwatch;
    emit stopwatchChanged();
}

int SlideElapsedTime::value() const
{
    if (m_running && m_stopwatch)
        return m_stopwatch->elapsedTimeValue() + m_resume;
    return m_stored;
}

void SlideElapsedTime::setRunning(bool running)
{
    if (m_running == running)
        return;
    if (!running)
        m_stored = value(); // the time reached stays
    m_running = running;
    updateTick();
    emit runningChanged();
    publish();
}

void SlideElapsedTime::setResume(int ms)
{
    if (m_resume == ms)
        return;
    m_resume = ms;
    emit resumeChanged();
}

void SlideElapsedTime::setValue(int ms)
{
    m_stored = ms;
    publish();
}

void SlideElapsedTime::setRelayTarget(QObject *target)
{
    if (m_relayTarget == target)
        return;
    m_relayTarget = target;
    resolveRelay();
}

void SlideElapsedTime::setRelaySignal(const QString &name)
{
    if (m_relaySignal == name)
        return;
    m_relaySignal = name;
    resolveRelay();
}

void SlideElapsedTime::resolveRelay()
{
    m_relayMethod = QMetaMethod();
    if (m_relayTarget && !m_relaySignal.isEmpty()) {
        const QMetaObject *meta = m_relayTarget->metaObject();
        const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(qPrintable(m_relaySignal + "(int)")));
        if (index >= 0)
            m_relayMethod = meta->method(index);
    }
    updateTick();
    emit relayChanged();
}

// Emits the value when it differs from the one published last, as a property
// assignment would.
void SlideElapsedTime::publish()
{
    const int now = value();
    if (now == m_published)
        return;
    m_published = now;
    emit valueChanged();
    if (m_relayTarget && m_relayMethod.isValid())
        m_relayMethod.invoke(m_relayTarget, Qt::DirectConnection, Q_ARG(int, now));
}

bool SlideElapsedTime::listened() const
{
    return m_relayTarget && m_relayMethod.isValid() && SignalProbe::connected(m_relayTarget, m_relayMethod);
}

// A receiver of the relay signal connected after the slide started is served
// from the next slide on.
void SlideElapsedTime::updateTick()
{
    const bool wanted = m_running && listened();
    if (wanted && !m_tick.isActive())
        m_tick.start();
    else if (!wanted && m_tick.isActive())
        m_tick.stop();
}
