#include "api_timer.h"

#include <QtTest>

class TestStopwatch : public QObject
{
    Q_OBJECT
private slots:
    void intervalWrites_data();
    void intervalWrites();
    void firesOnceAndKeepsCounting();
    void newIntervalRestartsRunningPeriod();
    void ticksOnlyWhileFollowed();
};

void TestStopwatch::intervalWrites_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("signalled");
    QTest::newRow("positive") << 5000 << 5000 << true;
    QTest::newRow("one") << 1 << 1 << true;
    QTest::newRow("zero keeps the previous") << 0 << 700 << false;
    QTest::newRow("negative keeps the previous") << -20 << 700 << false;
}

void TestStopwatch::intervalWrites()
{
    QFETCH(int, written);
    API_TIMER stopwatch;
    QCOMPARE(stopwatch.timeInterval(), 0);
    stopwatch.settimeInterval(700);
    QSignalSpy changed(&stopwatch, &API_TIMER::timeIntervalChanged);
    stopwatch.settimeInterval(written);
    QTEST(stopwatch.timeInterval(), "read");
    QTEST(!changed.isEmpty(), "signalled");
}

void TestStopwatch::firesOnceAndKeepsCounting()
{
    API_TIMER stopwatch;
    QSignalSpy fired(&stopwatch, &API_TIMER::timerFinishChanged);
    QElapsedTimer clock;
    qint64 firedAfter = -1;
    connect(&stopwatch, &API_TIMER::timerFinishChanged, this, [&] { firedAfter = clock.elapsed(); });

    stopwatch.settimeInterval(200);
    clock.start();
    stopwatch.start();
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 5000);
    QVERIFY2(firedAfter >= 200, qPrintable(QString::number(firedAfter)));
    const int atFiring = stopwatch.elapsedTimeValue();
    QVERIFY(atFiring > 0);

    // Fired once; the elapsed time goes on rising until stop().
    QTRY_VERIFY_WITH_TIMEOUT(stopwatch.elapsedTimeValue() >= atFiring + 100, 5000);
    QCOMPARE(fired.count(), 1);
    stopwatch.stop();
    const int stoppedAt = stopwatch.elapsedTimeValue();
    QTest::qWait(100);
    QCOMPARE(stopwatch.elapsedTimeValue(), stoppedAt);
    QVERIFY(!stopwatch.isRunning());

    // A new start counts from zero and fires again. Nothing follows the time,
    // so a read gives the clock since the start: never more than the time
    // since just before it. (Below the old value it stays only a moment, which
    // a late look can miss.)
    QElapsedTimer restarted;
    restarted.start();
    stopwatch.start();
    const int counted = stopwatch.elapsedTimeValue();
    QVERIFY2(counted <= restarted.elapsed(), qPrintable(QString::number(counted)));
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 2, 5000);
}

void TestStopwatch::newIntervalRestartsRunningPeriod()
{
    API_TIMER stopwatch;
    QSignalSpy fired(&stopwatch, &API_TIMER::timerFinishChanged);
    QElapsedTimer clock;
    // A first period that no busy machine sees end before the new one is
    // written, a while after the start.
    stopwatch.settimeInterval(60000);
    clock.start();
    stopwatch.start();
    QTRY_VERIFY(stopwatch.elapsedTimeValue() >= 300);
    QCOMPARE(fired.count(), 0);
    const qint64 rewrittenAt = clock.elapsed();
    stopwatch.settimeInterval(1000);
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 5000);
    QVERIFY2(clock.elapsed() >= rewrittenAt + 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestStopwatch::ticksOnlyWhileFollowed()
{
    API_TIMER stopwatch;
    stopwatch.settimeInterval(60000);
    stopwatch.start();
    QVERIFY(!stopwatch.isTicking()); // nobody follows: no wake-up every 10 ms

    {
        QSignalSpy ticks(&stopwatch, &API_TIMER::timerFinishElapsedChanged);
        QVERIFY(stopwatch.isTicking());
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);
        QVERIFY(stopwatch.elapsedTimeValue() > 0);
    }
    QTRY_VERIFY(!stopwatch.isTicking()); // stops at its next tick once the receiver is gone
    const int unfollowed = stopwatch.elapsedTimeValue();
    QTRY_VERIFY_WITH_TIMEOUT(stopwatch.elapsedTimeValue() > unfollowed, 5000); // still read as it runs
    stopwatch.stop();
    QVERIFY(!stopwatch.isRunning());
}

QTEST_GUILESS_MAIN(TestStopwatch)
#include "tst_stopwatch.moc"
