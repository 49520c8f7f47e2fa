/*
 * Checks the update search times. plannedTime adds a delay drawn from the serial and a draw to the
 * start minute, wrapping past midnight. nextUpdateSearchTime draws the delay itself, from start
 * text such as 1410. searchDue tells whether a time falls in the window that opens at the planned
 * time. An invalid planned time is never due.
 */
#include "updatesearch.h"

#include <QtTest>

class TestUpdateSearch : public QObject
{
    Q_OBJECT
private slots:
    void plannedTime_data();
    void plannedTime();
    void drawStaysInTheTwoHours();
    void searchDue_data();
    void searchDue();
};

void TestUpdateSearch::plannedTime_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("draw");
    QTest::addColumn<QTime>("planned");

    // serial 0 at 10:00: (draw mod 480 + 600) mod 120 minutes later
    QTest::newRow("serial 0, draw 0") << QTime(10, 0) << "0" << 0 << QTime(10, 0);
    QTest::newRow("serial 0, draw 75") << QTime(10, 0) << "0" << 75 << QTime(11, 15);
    QTest::newRow("serial 0, draw 500") << QTime(10, 0) << "0" << 500 << QTime(10, 20);
    QTest::newRow("serial and draw add up") << QTime(10, 7) << "1500" << 13 << QTime(11, 27);
    // A serial that is no number adds nothing, so draw 30 at 10:00 gives 10:30.
    QTest::newRow("not a number counts as 0") << QTime(10, 0) << "NULL" << 30 << QTime(10, 30);
    QTest::newRow("seconds of the start are dropped") << QTime(8, 5, 42) << "3" << 0 << QTime(8, 13);
    QTest::newRow("wraps at midnight") << QTime(23, 30) << "0" << 100 << QTime(0, 40);
}

void TestUpdateSearch::plannedTime()
{
    QFETCH(QTime, start);
    QFETCH(QString, serial);
    QFETCH(int, draw);
    QFETCH(QTime, planned);
    QCOMPARE(updatesearch::plannedTime(start, serial, draw), planned);
}

void TestUpdateSearch::drawStaysInTheTwoHours()
{
    // The draw is random, so it is repeated; each result must lie from 0 to 119 minutes after
    // 14:10.
    for (int i = 0; i < 50; ++i) {
        const QTime planned = updatesearch::nextUpdateSearchTime(QStringLiteral("1410"), QStringLiteral("987654"));
        const int minutes = QTime(14, 10).secsTo(planned) / 60;
        QVERIFY2(minutes >= 0 && minutes < 120, qPrintable(planned.toString()));
    }
    // An unreadable start plans from midnight.
    QVERIFY(updatesearch::nextUpdateSearchTime(QStringLiteral("xx"), QStringLiteral("1")) < QTime(2, 0));
}

void TestUpdateSearch::searchDue_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("planned");
    QTest::addColumn<bool>("due");
    QTest::newRow("before") << QTime(10, 59, 59) << QTime(11, 0) << false;
    QTest::newRow("at") << QTime(11, 0) << QTime(11, 0) << true;
    // The window stays open for just under five hours: 15:59 is due and 16:00 is not. At 23:40 the
    // evening before, a 00:30 plan is not due yet.
    QTest::newRow("later the same morning") << QTime(15, 59) << QTime(11, 0) << true;
    QTest::newRow("five hours later") << QTime(16, 0) << QTime(11, 0) << false;
    QTest::newRow("plan past midnight, evening before") << QTime(23, 40) << QTime(0, 30) << false;
    QTest::newRow("plan past midnight, reached") << QTime(0, 31) << QTime(0, 30) << true;
    QTest::newRow("no plan yet") << QTime(12, 0) << QTime() << false;
}

void TestUpdateSearch::searchDue()
{
    QFETCH(QTime, now);
    QFETCH(QTime, planned);
    QFETCH(bool, due);
    QCOMPARE(updatesearch::searchDue(now, planned), due);
}

QTEST_APPLESS_MAIN(TestUpdateSearch)
#include "tst_updatesearch.moc"
