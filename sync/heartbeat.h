#pragma once

#include <QObject>

class QTimer;

// Korvo's heartbeat for the companion service: every 10 s the counter grows
// by one and is written as `WATCHDOG` of "TEMP/WATCHDOG_KORVO.orvik" (nothing
// on Android). A new start counts again from 1. The window owns one from its
// construction; its timer also fires inside modal dialogs.
class Heartbeat : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;

    // Starts the timer at once.
    explicit Heartbeat(QObject *parent = nullptr);

    QTimer *timer() const { return m_timer; }
    int counter() const { return m_counter; }
    static QString fileName();

public slots:
    void setWatchDog();

private:
    QTimer *m_timer;
    int m_counter = 0;
};
