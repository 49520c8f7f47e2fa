#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QTimer>

class API_TIMER;

// The elapsed time of the slide on a zone: while the slide runs, the time
// since its stopwatch started plus the time already played before it was
// resumed; otherwise the value last written (or reached when it stopped).
// It is computed when read. Every 10 ms while the slide runs it is published
// (valueChanged, and the relay signal of the relay target) - but only while
// the relay signal has a receiver, so a still picture whose time nobody
// follows costs no wake-up, and a tick runs no script. (valueChanged alone
// cannot tell: a QML alias of the value stays connected to it for good.)
// Writes and starts and stops of the slide are published at once.
class SlideElapsedTime : public QObject
{
    Q_OBJECT
    Q_PROPERTY(API_TIMER *stopwatch READ stopwatch WRITE setStopwatch NOTIFY stopwatchChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int resume READ resume WRITE setResume NOTIFY resumeChanged)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QObject *relayTarget READ relayTarget WRITE setRelayTarget NOTIFY relayChanged)
    Q_PROPERTY(QString relaySignal READ relaySignal WRITE setRelaySignal NOTIFY relayChanged)

public:
    explicit SlideElapsedTime(QObject *parent = nullptr);

    API_TIMER *stopwatch() const { return m_stopwatch; }
    void setStopwatch(API_TIMER *stopwatch);
    bool running() const { return m_running; }
    void setRunning(bool running);
    int resume() const { return m_resume; }
    void setResume(int ms);
    int value() const;
    void setValue(int ms);
    // A signal with one int argument, named without its arguments ("qmlSignalTempsEcoule"),
    // emitted by the target with each published value.
    QObject *relayTarget() const { return m_relayTarget; }
    void setRelayTarget(QObject *target);
    QString relaySignal() const { return m_relaySignal; }
    void setRelaySignal(const QString &name);

    bool isTicking() const { return m_tick.isActive(); }

signals:
    void stopwatchChanged();
    void runningChanged();
    void resumeChanged();
    void valueChanged();
    void relayChanged();

private:
    void publish();
    bool listened() const;
    void updateTick();
    void resolveRelay();

    QPointer<API_TIMER> m_stopwatch;
    bool m_running = false;
    int m_resume = 0;
    int m_stored = 0;
    int m_published = 0;
    QPointer<QObject> m_relayTarget;
    QString m_relaySignal;
    QMetaMethod m_relayMethod;
    QTimer m_tick;
};
