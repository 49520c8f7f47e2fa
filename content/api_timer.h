#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// One-shot stopwatch of a slide: fires once `timeInterval` ms after start()
// and publishes the milliseconds since start() every 10 ms until stop().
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
    int elapsedTimeValue() const { return static_cast<int>(m_elapsed); }

    bool isRunning() const { return m_tick.isActive(); }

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

private:
    QTimer m_interval;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_elapsed = 0;
};
