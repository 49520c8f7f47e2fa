/*
 * Tests the display time windows. PlaylistScheduler::isInTimeWindow checks one start and end pair.
 * timewindows::decide weighs two windows for a player index at a given moment, each window text
 * split on | into start, end and an optional weekday list. Rows build their moments with at(),
 * which reads times to the millisecond so cases can sit one millisecond either side of an end.
 */
#include "playlistscheduler.h"
#include "timewindows.h"

#include <QtTest>

// 2026-12-14 is a Monday.
static QDateTime at(const QString &day, const QString &time)
{
    // Both parts must match their formats exactly, otherwise the QDateTime is invalid.
    return QDateTime(QDate::fromString(day, "yyyy-MM-dd"), QTime::fromString(time, "hh:mm:ss.zzz"));
}

class TestTimeWindows : public QObject
{
    Q_OBJECT
private slots:
    void isInTimeWindow_data();
    void isInTimeWindow();
    void decide_data();
    void decide();
};

void TestTimeWindows::isInTimeWindow_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("inside");

    // Day window: both ends count as inside, to the millisecond, and 12:00:00.001 is already
    // outside.
    QTest::newRow("day, inside") << "10:00:00.000" << "08:00" << "12:00" << true;
    QTest::newRow("day, start included") << "08:00:00.000" << "08:00" << "12:00" << true;
    QTest::newRow("day, end included") << "12:00:00.000" << "08:00" << "12:00" << true;
    QTest::newRow("day, 1 ms after end") << "12:00:00.001" << "08:00" << "12:00" << false;
    QTest::newRow("day, before") << "07:59:59.999" << "08:00" << "12:00" << false;
    // A start later than the end means the window crosses midnight: inside from the start to
    // midnight and from midnight to the end.
    QTest::newRow("night, late evening") << "23:30:00.000" << "22:00" << "06:00" << true;
    QTest::newRow("night, early morning") << "05:59:00.000" << "22:00" << "06:00" << true;
    QTest::newRow("night, after end") << "06:01:00.000" << "22:00" << "06:00" << false;
    QTest::newRow("night, midday") << "12:00:00.000" << "22:00" << "06:00" << false;
    // Equal ends count as across midnight here; the window test refuses them first.
    QTest::newRow("equal ends: whole day") << "03:00:00.000" << "10:00" << "10:00" << true;
}

void TestTimeWindows::isInTimeWindow()
{
    QFETCH(QString, now);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, inside);
    // The window ends are given to the minute and the current time to the millisecond.
    QCOMPARE(PlaylistScheduler::isInTimeWindow(QTime::fromString(now, "hh:mm:ss.zzz"), QTime::fromString(start, "hh:mm"),
                                               QTime::fromString(end, "hh:mm")),
             inside);
}

void TestTimeWindows::decide_data()
{
    QTest::addColumn<int>("indice");
    QTest::addColumn<QString>("powertime");
    QTest::addColumn<QString>("powertime1");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("shown");

    const QString monday = "2026-12-14";
    const QString tuesday = "2026-12-15";
    const QString saturday = "2026-12-19";
    // A window with equal ends, which decide() refuses, so only the first window matters in the
    // rows using it.
    const QString never = "00:00|00:00|";

    // A night window across midnight: 23:30 and 05:59 are inside, 06:01 and noon are outside.
    QTest::newRow("night 23:30") << 1 << "22:00|06:00|" << never << at(monday, "23:30:00.000") << true;
    QTest::newRow("night 05:59") << 1 << "22:00|06:00|" << never << at(monday, "05:59:00.000") << true;
    QTest::newRow("night 06:01") << 1 << "22:00|06:00|" << never << at(monday, "06:01:00.000") << false;
    QTest::newRow("night 12:00") << 1 << "22:00|06:00|" << never << at(monday, "12:00:00.000") << false;
    // Even within the last minute, the end is exact: 12:00:30 is outside.
    QTest::newRow("end minute is the last") << 1 << "08:00|12:00|" << never << at(monday, "12:00:30.000") << false;

    // A weekday list on the first window, none on the second.
    const QString weekend = "08:00|12:00|67";
    const QString afternoon = "14:00|18:00|";
    // Shown when either window passes. The first passes only on its listed days (Saturday yes,
    // Monday no), the second on any day because its weekday part is empty.
    QTest::newRow("weekend window on Monday 09:00") << 1 << weekend << afternoon << at(monday, "09:00:00.000") << false;
    QTest::newRow("weekend window on Saturday 09:00") << 1 << weekend << afternoon << at(saturday, "09:00:00.000") << true;
    QTest::newRow("second window 14:00") << 1 << weekend << afternoon << at(monday, "14:00:00.000") << true;
    // 18:00 still passes, because the end is included.
    QTest::newRow("second window 18:00") << 1 << weekend << afternoon << at(monday, "18:00:00.000") << true;
    QTest::newRow("second window 18:01") << 1 << weekend << afternoon << at(monday, "18:01:00.000") << false;
    // An empty weekday part allows every day.
    QTest::newRow("empty weekday part") << 1 << "08:00|12:00|" << never << at(saturday, "09:00:00.000") << true;

    // POWERTIME1 missing: the first window decides alone.
    QTest::newRow("no second window, inside") << 1 << "08:00|12:00|1357" << "NULL" << at(monday, "09:00:00.000") << true;
    QTest::newRow("no second window, outside") << 1 << "08:00|12:00|1357" << "NULL" << at(monday, "13:00:00.000") << false;
    QTest::newRow("no second window, other day") << 1 << "08:00|12:00|1357" << "NULL" << at(tuesday, "09:00:00.000") << false;
    // A second window that splits into one part is ignored, just like NULL.
    QTest::newRow("one-part second window") << 1 << "08:00|12:00|" << "garbage" << at(monday, "09:00:00.000") << true;

    // Index 0 is shown at any time, whatever the windows say.
    QTest::newRow("player 0 is never limited") << 0 << "08:00|09:00|" << never << at(monday, "20:00:00.000") << true;
    QTest::newRow("no windows") << 1 << "NULL" << "NULL" << at(monday, "20:00:00.000") << true;
    // An empty first window lifts the limit, even though the second window alone would exclude
    // 20:00.
    QTest::newRow("empty first window") << 1 << "" << afternoon << at(monday, "20:00:00.000") << true;
    // Equal ends pass neither window here, unlike the whole-day reading of isInTimeWindow.
    QTest::newRow("equal ends never pass") << 1 << "10:00|10:00|" << "10:00|10:00|" << at(monday, "10:00:00.000") << false;
    // Times that do not parse hide the slide instead of lifting the limit.
    QTest::newRow("unreadable times never pass") << 1 << "8h|12h|" << "NULL" << at(monday, "09:00:00.000") << false;
}

void TestTimeWindows::decide()
{
    QFETCH(int, indice);
    QFETCH(QString, powertime);
    QFETCH(QString, powertime1);
    QFETCH(QDateTime, now);
    QFETCH(bool, shown);
    // The raw texts are split on |, so 22:00|06:00| gives three parts with the last one empty, and
    // NULL gives the single part NULL.
    const auto verdict = timewindows::decide(indice, powertime.split('|'), powertime1.split('|'), now);
    QCOMPARE(verdict == timewindows::Verdict::Show, shown);
}

QTEST_GUILESS_MAIN(TestTimeWindows)
#include "tst_timewindows.moc"
