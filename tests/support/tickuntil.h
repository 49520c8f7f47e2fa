#pragma once

#include <QElapsedTimer>
#include <QtTest>

// Drives a step machine by hand: calls `tick` until it answers true or
// `limitMs` has passed, letting events (processes, sockets, timers) run
// between calls. True when `tick` answered true.
template <typename Tick>
bool tickUntil(Tick tick, int limitMs = 30000, int pauseMs = 5)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        if (tick())
            return true;
        QTest::qWait(pauseMs);
    }
    return false;
}
