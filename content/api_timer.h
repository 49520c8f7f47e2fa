#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// One-shot stopwatch of a slide: fires once `timeInterval` ms after start()
// and publishes the milliseconds since start() every 10 ms until stop().
// The 10 ms tick runs only while something is connected to the elapsed-time
// signal: a still picture whose time nobody follows wakes nobody up, and a
// read of elapsedTimeValue then gives the time since start() directly.
class API_TIMER : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int timeInterval READ timeInterval WRITE settimeInterval NOTIFY timeIntervalChanged)
    Q_PROPERTY(bool timerFinish READ timerFinish NOTIFY timerFinishChanged)
    Q_PROPERTY(int elapsedTimeValue READ elapsedTimeValue NOTIFY timerFinishElapsedChanged)

public:
    explicit API_TIMER(QObject *parent = nullptr);
    ~API_TIMER() override;

    bool ready() const { return true; }
    // The interval set last (0 until one is set).
    int timeInterval() const { return m_interval.interval(); }
    void settimeInterval(int ms);
    bool timerFinish() const { return true; }
    // Wraps like the int it is published as, after 2^31 ms.
    int elapsedTimeValue() const;

    // Started and not stopped since.
    bool isRunning() const { return m_running; }
    // The 10 ms tick is running (someone follows the elapsed time).
    bool isTicking() const { return m_tick.isActive(); }

signals:
    void readyChanged();
    void startChanged();
    void stopChanged();
    void timerFinishChanged();
    void timerFinishElapsedChanged();
    void timeIntervalChanged();

public slots:
    void start();
    void stop();

private slots:
    void finishTimer();
    void timerFinishElapsed();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    bool elapsedFollowed() const;
    void updateTick();

    bool m_running = false;
    QTimer m_interval;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_elapsed = 0;
};
