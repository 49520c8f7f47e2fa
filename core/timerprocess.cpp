/*
 * Wraps a QTimer as a pollable delay. Start arms the timer and clears the flag, Valid stops the
 * timer on timeout and sets it, and isValid reports it as 1 or -1.
 */
#include "timerprocess.h"

#include <QTimer>

TimerProcess::TimerProcess()
    : timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &TimerProcess::Valid);
}

void TimerProcess::Start(int milliseconds)
{
    timer->stop();
    timer->setInterval(milliseconds);
    timer->start();
    passed = false;
}

int TimerProcess::isValid() const
{
    return passed ? 1 : -1;
}

void TimerProcess::Valid()
{
    timer->stop();
    passed = true;
}
