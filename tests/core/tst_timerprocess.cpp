/*
 * Checks that TimerProcess reports -1 until the delay given to Start has run out and 1 from then
 * until the next Start, and that a new Start restarts the full delay.
 */
#include "timerprocess.h"

#include <QElapsedTimer>
#include <QtTest>

class TestTimerProcess : public QObject
{
    Q_OBJECT
private slots:
    void passesOnce();
    void restartExtendsDelay();
};

void TestTimerProcess::passesOnce()
{
    TimerProcess timer;
    QCOMPARE(timer.isValid(), -1);
    timer.Start(200);
    QCOMPARE(timer.isValid(), -1);
    QTRY_COMPARE_WITH_TIMEOUT(timer.isValid(), 1, 5000);
    // It stays passed until the next Start.
    QTest::qWait(300);
    QCOMPARE(timer.isValid(), 1);
    timer.Start(10000);
    QCOMPARE(timer.isValid(), -1);
}

void TestTimerProcess::restartExtendsDelay()
{
    TimerProcess timer;
    QElapsedTimer clock;
    timer.Start(400);
    QTest::qWait(250);
    // Restarted after 250 ms, so a timer that kept its first start would pass about 150 ms later,
    // well under the 350 checked below.
    timer.Start(400);
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(timer.isValid(), 1, 5000);
    // The second Start restarted the full delay.
    QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
}

QTEST_MAIN(TestTimerProcess)
#include "tst_timerprocess.moc"
