#pragma once

#include <QObject>

// Korvo's heartbeat for the companion service: each call (the window's 10 s
// watchdog timer, which also fires inside modal dialogs) adds one to the
// counter and writes it as `WATCHDOG` of "TEMP/WATCHDOG_KORVO.orvik"; nothing
// on Android. A new start counts again from 1. The window owns one and
// forwards setWatchDog to it.
class Heartbeat : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int counter() const { return m_counter; }
    static QString fileName();

public slots:
    void setWatchDog();

private:
    int m_counter = 0;
};
