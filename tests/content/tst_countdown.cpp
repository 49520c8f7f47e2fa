/*
 * Tests the countdown widget against a clock fixed through korvo::setClock, so every expected text
 * is exact. Each test sets start and end values as "yyyy,mm,dd" and "hh,mm" strings or "NULL",
 * calls start(), then checks isTicking() and the countDown() text. A tick is run by hand by
 * invoking the GuideStart slot by name, so most tests never wait on a timer; ticksByItself is the
 * exception. The _data methods fill rows that the matching test fetches by column name.
 */
#include "api_countdown.h"
#include "clock.h"

#include <QtTest>

// The countdown on a set clock: a tick is the private slot called by hand.
class TestCountdown : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs cleanup after each test function and each data row, so a clock fixed by one row
    // never reaches the next.
    void cleanup() { korvo::resetClock(); }
    void slideHours_data();
    void slideHours();
    void startAndFirstTick_data();
    void startAndFirstTick();
    void stopsOnceTheEndHasPassed_data();
    void stopsOnceTheEndHasPassed();
    void todaysSlideRunsAgainNextDay();
    void ticksByItself();
    void tickReadsTheEndAgain();

private:
    // invokeMethod reaches the slot by its name even though it is private, and on an object of
    // this thread the call runs at once, so the text can be checked on the next line.
    static void tick(API_COUNTDOWN &countdown) { QMetaObject::invokeMethod(&countdown, "GuideStart"); }
};

// Every row falls in 2026, so a row only gives the month, day and time.
static QDateTime at(int month, int day, int h, int m, int s)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m, s));
}

void TestCountdown::slideHours_data()
{
    QTest::addColumn<QString>("slide");
    QTest::addColumn<QString>("debut");
    QTest::addColumn<QString>("fin");
    // A set hour is shown with seconds for both ends, while "NULL" widens the slide to the whole
    // day: 00:00:00 for the start and 23:59:59 for the end.
    QTest::newRow("hour and minute") << "08,30" << "08:30:00" << "08:30:00";
    QTest::newRow("NULL") << "NULL" << "00:00:00" << "23:59:59";
}

void TestCountdown::slideHours()
{
    QFETCH(QString, slide);
    API_COUNTDOWN countdown;
    countdown.setHeureDebut(slide);
    countdown.setHeureFin(slide);
    QTEST(countdown.heureDebut(), "debut");
    QTEST(countdown.heureFin(), "fin");
}

void TestCountdown::startAndFirstTick_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("dateDebut");
    QTest::addColumn<QString>("heureDebut");
    QTest::addColumn<QString>("dateFin");
    QTest::addColumn<QString>("heureFin");
    QTest::addColumn<bool>("ticking");
    QTest::addColumn<QString>("shown");

    // Worked rows: from 10 Mar 09:00 to 13 Mar 10:00 is 3 days and 1 hour, "3 J 01:00:00"; from
    // 11:00 the hour is borrowed from a day, giving "2 J 23:00:00". An end on the same day shows
    // no day part, while an end on a later day shows it even at zero, as in "0 J 00:00:10" across
    // midnight.
    QTest::newRow("30 s left") << at(3, 10, 17, 59, 30) << "2026,03,10" << "08,00" << "2026,03,10" << "18,00"
                               << true << "00:00:30";
    QTest::newRow("at the end") << at(3, 10, 18, 0, 0) << "2026,03,10" << "08,00" << "2026,03,10" << "18,00"
                                << true << "00:00:00";
    QTest::newRow("days ahead") << at(3, 10, 9, 0, 0) << "2026,03,10" << "08,00" << "2026,03,13" << "10,00"
                                << true << "3 J 01:00:00";
    QTest::newRow("day borrowed") << at(3, 10, 11, 0, 0) << "2026,03,10" << "08,00" << "2026,03,13" << "10,00"
                                  << true << "2 J 23:00:00";
    QTest::newRow("tomorrow, borrowed") << at(3, 10, 15, 0, 0) << "2026,03,10" << "08,00" << "2026,03,11"
                                        << "10,00" << true << "0 J 19:00:00";
    QTest::newRow("across midnight") << at(3, 10, 23, 59, 50) << "NULL" << "NULL" << "2026,03,11" << "00,00"
                                     << true << "0 J 00:00:10";
    QTest::newRow("NULL end is today 23:59:59") << at(3, 10, 23, 0, 0) << "NULL" << "NULL" << "NULL" << "NULL"
                                                << true << "00:59:59";
    // start() refuses these rows: one second before the start, one second after the end, an end on
    // a past day, and an end date or hour that cannot be read.
    QTest::newRow("before the start") << at(3, 10, 7, 59, 59) << "2026,03,10" << "08,00" << "2026,03,10"
                                      << "18,00" << false << "";
    QTest::newRow("after the end") << at(3, 10, 18, 0, 1) << "2026,03,10" << "08,00" << "2026,03,10" << "18,00"
                                   << false << "";
    QTest::newRow("end from yesterday") << at(3, 11, 9, 0, 0) << "2026,03,09" << "08,00" << "2026,03,10"
                                        << "10,00" << false << "";
    QTest::newRow("unreadable end") << at(3, 10, 9, 0, 0) << "NULL" << "NULL" << "demain" << "10,00" << false
                                    << "";
    QTest::newRow("unreadable hour") << at(3, 10, 9, 0, 0) << "NULL" << "NULL" << "NULL" << "10h" << false << "";
}

void TestCountdown::startAndFirstTick()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, dateDebut);
    QFETCH(QString, heureDebut);
    QFETCH(QString, dateFin);
    QFETCH(QString, heureFin);
    QFETCH(bool, ticking);

    // The clock is set before start() so that start() checks the slide against this time.
    korvo::setClock(now);
    API_COUNTDOWN countdown;
    countdown.setDateDebut(dateDebut);
    countdown.setHeureDebut(heureDebut);
    countdown.setDateFin(dateFin);
    countdown.setHeureFin(heureFin);
    countdown.start();
    QCOMPARE(countdown.isTicking(), ticking);
    // Nothing is shown before the first tick.
    QCOMPARE(countdown.countDown(), QString());
    // Refused rows get no tick, so their expected "" shows that the failed start showed nothing
    // either.
    if (ticking)
        tick(countdown);
    QTEST(countdown.countDown(), "shown");
}

void TestCountdown::stopsOnceTheEndHasPassed_data()
{
    QTest::addColumn<QString>("dateFin");
    QTest::addColumn<QString>("heureFin");
    QTest::addColumn<QDateTime>("lastSecond");
    QTest::addColumn<QDateTime>("after");

    // lastSecond is the end itself, and after is the first moment past it, one second later or the
    // next morning.
    QTest::newRow("18:00") << "2026,03,10" << "18,00" << at(3, 10, 18, 0, 0) << at(3, 10, 18, 0, 1);
    // Past midnight the hour of the day is again ahead of the clock: that must not start a new day's count.
    QTest::newRow("23:59:59") << "NULL" << "NULL" << at(3, 10, 23, 59, 59) << at(3, 11, 0, 0, 0);
    QTest::newRow("clock came back after a night off") << "2026,03,10" << "18,00" << at(3, 10, 18, 0, 0)
                                                       << at(3, 11, 9, 0, 0);
}

void TestCountdown::stopsOnceTheEndHasPassed()
{
    QFETCH(QString, dateFin);
    QFETCH(QString, heureFin);
    QFETCH(QDateTime, lastSecond);
    QFETCH(QDateTime, after);

    // Starting two seconds before the end gives "00:00:02" on the first tick.
    korvo::setClock(lastSecond.addSecs(-2));
    API_COUNTDOWN countdown;
    countdown.setDateDebut(QStringLiteral("NULL"));
    countdown.setHeureDebut(QStringLiteral("NULL"));
    countdown.setDateFin(dateFin);
    countdown.setHeureFin(heureFin);
    countdown.start();
    tick(countdown);
    QCOMPARE(countdown.countDown(), QStringLiteral("00:00:02"));

    // At the end second itself the countdown still ticks and shows zero.
    korvo::setClock(lastSecond);
    tick(countdown);
    QCOMPARE(countdown.countDown(), QStringLiteral("00:00:00"));
    QVERIFY(countdown.isTicking());

    korvo::setClock(after);
    // The spy is made just before the tick that passes the end, so a count of zero shows that
    // stopping emits no change and keeps the last text.
    QSignalSpy shown(&countdown, &API_COUNTDOWN::countDownChanged);
    tick(countdown);
    QVERIFY(!countdown.isTicking());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(countdown.countDown(), QStringLiteral("00:00:00"));
}

void TestCountdown::todaysSlideRunsAgainNextDay()
{
    API_COUNTDOWN countdown;
    countdown.setDateDebut(QStringLiteral("NULL"));
    countdown.setHeureDebut(QStringLiteral("08,00"));
    countdown.setDateFin(QStringLiteral("NULL"));
    countdown.setHeureFin(QStringLiteral("NULL"));

    // At 23:00 a "NULL" end means 23:59:59 that day, so one second past midnight the slide is
    // over.
    korvo::setClock(at(3, 10, 23, 0, 0));
    countdown.start();
    QVERIFY(countdown.isTicking());
    korvo::setClock(at(3, 11, 0, 0, 1));
    tick(countdown);
    QVERIFY(!countdown.isTicking());

    // The slide's "NULL" still means "today" when it is shown again.
    QCOMPARE(countdown.dateFin(), QStringLiteral("NULL"));
    // A new start on 11 Mar reads "NULL" as that day: 23:59:59 minus 10:00:00 gives 13:59:59.
    korvo::setClock(at(3, 11, 10, 0, 0));
    countdown.start();
    QVERIFY(countdown.isTicking());
    tick(countdown);
    QCOMPARE(countdown.countDown(), QStringLiteral("13:59:59"));
}

void TestCountdown::ticksByItself()
{
    korvo::setClock(at(3, 10, 17, 0, 0));
    API_COUNTDOWN countdown;
    countdown.setDateDebut(QStringLiteral("NULL"));
    countdown.setHeureDebut(QStringLiteral("NULL"));
    countdown.setDateFin(QStringLiteral("NULL"));
    countdown.setHeureFin(QStringLiteral("18,00"));
    countdown.start();
    // Here the widget's own timer must produce the first tick, and the fixed clock makes its text
    // one hour, whenever it comes.
    QTRY_COMPARE_WITH_TIMEOUT(countdown.countDown(), QStringLiteral("01:00:00"), 5000);
}

// End values written while it runs count from the next tick, without a new start.
void TestCountdown::tickReadsTheEndAgain()
{
    korvo::setClock(at(3, 10, 9, 0, 0));
    API_COUNTDOWN countdown;
    countdown.setDateDebut(QStringLiteral("NULL"));
    countdown.setHeureDebut(QStringLiteral("NULL"));
    countdown.setDateFin(QStringLiteral("2026,03,13"));
    countdown.setHeureFin(QStringLiteral("10,00"));
    countdown.start();
    tick(countdown);
    QCOMPARE(countdown.countDown(), QStringLiteral("3 J 01:00:00"));

    // From 09:00 on 10 Mar to 13 Mar 12:00 is 3 days and 3 hours.
    countdown.setHeureFin(QStringLiteral("12,00"));
    tick(countdown);
    QCOMPARE(countdown.countDown(), QStringLiteral("3 J 03:00:00"));
    // A "NULL" date now means 10 Mar, so only 3 hours remain and no day part is shown.
    countdown.setDateFin(QStringLiteral("NULL")); // the day of the start
    tick(countdown);
    QCOMPARE(countdown.countDown(), QStringLiteral("03:00:00"));
    // An end date in the past stops the countdown on that tick and leaves the last text on screen.
    countdown.setDateFin(QStringLiteral("2026,03,09")); // already over
    tick(countdown);
    QVERIFY(!countdown.isTicking());
    QCOMPARE(countdown.countDown(), QStringLiteral("03:00:00"));
}

QTEST_GUILESS_MAIN(TestCountdown)
#include "tst_countdown.moc"
