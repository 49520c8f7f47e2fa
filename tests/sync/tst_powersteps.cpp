/*
 * Tests PowerSteps, the part of the update cycle that runs the screen-off, screen-on and restart
 * steps. Cycle plays the cycle: each tick raises timerGeneral and calls run with the current step
 * and the shared values, until step 90 is reached. The steps change those values in place: power
 * state, server flag, check threshold and remote-command period. The Actions lambdas record stop,
 * start, system commands and player calls in order, and a spy collects the statuses sent by
 * signalPowerStatus.
 */
#include "powersteps.h"

#include <QSignalSpy>
#include <QtTest>

// Runs the steps as the update cycle does: one call per tick, the tick
// counter going up between calls, until the cycle is back at idle.
struct Cycle {
    int boxPowerState = 0;
    int screenOffByServer = 0;
    int checkThreshold = 10;
    int remoteCommandPeriod = 30;
    int timerGeneral = 0;
    QStringList calls;
    PowerSteps steps{PowerSteps::Actions{[this] { calls << "stop"; }, [this] { calls << "start"; },
                                         [this](const QString &c) { calls << c; }, [this] { calls << "player"; }}};

    // The steps visited, the waits shown once.
    QList<int> runFrom(int step, int maxTicks = 200)
    {
        QList<int> visited{step};
        // maxTicks bounds a sequence that never returns to 90; consecutive repeats are dropped so
        // a waiting step appears once.
        for (int i = 0; i < maxTicks && step != 90; ++i) {
            ++timerGeneral;
            step = steps.run(step, {boxPowerState, screenOffByServer, checkThreshold, remoteCommandPeriod,
                                    timerGeneral});
            if (visited.last() != step)
                visited << step;
        }
        return visited;
    }
};

class TestPowerSteps : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void screenOffSetsTheSlowPace();
    void onlyItsOwnSteps();
};

void TestPowerSteps::sequences_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("serverOff");
    QTest::addColumn<QList<int>>("visited");
    QTest::addColumn<QList<int>>("powerStatus");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("finalState");
    const QString reboot = QStringLiteral("sudo reboot -f");

    // Screen off sends status 1 and stops. A restart sends 0 three times, starts the player and
    // reboots twice. With the server's screen-off flag the screen comes back without a reboot and
    // the flag is cleared. A commanded restart sends 1 then 0.
    QTest::newRow("screen off") << 525 << 0 << QList<int>{525, 526, 527, 90} << QList<int>{1} << QStringList{"stop"}
                                << 1;
    QTest::newRow("screen on restarts, repeated once")
        << 528 << 0 << QList<int>{528, 529, 530, 90} << QList<int>{0, 0, 0}
        << QStringList{"start", "player", reboot, reboot} << 0;
    QTest::newRow("server screen back without restart")
        << 528 << 1 << QList<int>{528, 529, 90} << QList<int>{0, 0} << QStringList{"start", "player"} << 0;
    QTest::newRow("restart on command") << 535 << 0 << QList<int>{535, 536, 537, 90} << QList<int>{1, 0}
                                        << QStringList{reboot} << 0;
}

void TestPowerSteps::sequences()
{
    QFETCH(int, start);
    QFETCH(int, serverOff);
    QFETCH(QList<int>, visited);
    QFETCH(QList<int>, powerStatus);
    QFETCH(QStringList, calls);
    QFETCH(int, finalState);
    Cycle c;
    c.screenOffByServer = serverOff;
    QSignalSpy spy(&c.steps, &PowerSteps::signalPowerStatus);
    QCOMPARE(c.runFrom(start), visited);
    QList<int> statuses;
    for (const QList<QVariant> &args : spy)
        statuses << args.at(0).toInt();
    QCOMPARE(statuses, powerStatus);
    QCOMPARE(c.calls, calls);
    QCOMPARE(c.boxPowerState, finalState);
    QCOMPARE(c.screenOffByServer, 0);
}

void TestPowerSteps::screenOffSetsTheSlowPace()
{
    Cycle c;
    c.runFrom(525);
    // Turning the screen off slows the pace to 300 and 600; turning it on brings it to 150 and
    // 250.
    QCOMPARE(c.checkThreshold, 300);
    QCOMPARE(c.remoteCommandPeriod, 600);
    c.runFrom(528);
    QCOMPARE(c.checkThreshold, 150);
    QCOMPARE(c.remoteCommandPeriod, 250);
}

void TestPowerSteps::onlyItsOwnSteps()
{
    // The probes sit just outside and inside two runs of handled steps, 525 to 530 and 535 to 537.
    for (int step : {524, 531, 534, 538, 91})
        QVERIFY(!PowerSteps::handles(step));
    for (int step : {525, 530, 535, 537})
        QVERIFY(PowerSteps::handles(step));
}

QTEST_GUILESS_MAIN(TestPowerSteps)
#include "tst_powersteps.moc"
