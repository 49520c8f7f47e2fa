/*
 * Tests powerschedule's loader and decision function. load reads POWERTIME, POWERTIME1 and onward
 * through a lookup callback into a Schedule of on|off|days entries. check turns that Schedule plus
 * an Input of time, screen power state, clock answer and deadline, and last daily restart into a
 * Decision. Its step is 525 to turn the screen off, 528 to restart, or -1 for nothing. The rows
 * pin window edges, windows across midnight, day filters, several entries and the clock rule. The
 * last two tests use a TempDataDir for the remembered daily restart and the player file.
 */
#include "powerschedule.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QtTest>

using powerschedule::Schedule;

namespace {
// 2024-01-01 is a Monday.
QDateTime at(int weekday, const QString &time)
{
    // weekday maps straight to the day of January, so at(3, "23:30:00") is Wednesday 3 January
    // 2024 at 23:30.
    return QDateTime(QDate(2024, 1, weekday), QTime::fromString(time, QStringLiteral("hh:mm:ss")));
}

Schedule fromValues(const QStringList &values)
{
    return powerschedule::load(
        [&](const QString &key) {
            // "POWERTIME" is index 0 and "POWERTIMEn" is n, since mid(9) drops the nine letters of
            // the name: "POWERTIME2" reads values[2]. Past the end the lookup answers "NULL",
            // which ends the entries, so an empty list gives none.
            const int i = key == QLatin1String("POWERTIME") ? 0 : key.mid(9).toInt();
            return i < values.size() ? values.at(i) : QStringLiteral("NULL");
        },
        QDate(2024, 1, 1));
}
} // namespace

class TestPowerSchedule : public QObject
{
    Q_OBJECT

private slots:
    void loader_data();
    void loader();
    void unreadableFileGivesOneEmptyEntry();
    void executor_data();
    void executor();
    void clockRule_data();
    void clockRule();
    void dailyRestartIsRememberedInTheDataFolder();
    void playerFileIsRead();
};

void TestPowerSchedule::loader_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QStringList>("days");
    // A missing time defaults to "--:--" and missing or empty days to "0"; an empty on time clears
    // the off time as well.
    QTest::newRow("none") << QStringList() << QString() << QStringList();
    QTest::newRow("full") << QStringList{"07:00|22:00|246"} << "07:00|22:00|246" << QStringList{"246"};
    QTest::newRow("missing parts take defaults") << QStringList{"07:00"} << "07:00|--:--|0" << QStringList{"0"};
    QTest::newRow("empty on clears both ends") << QStringList{"|22:00|3"} << "--:--|--:--|3" << QStringList{"3"};
    QTest::newRow("empty days means every day") << QStringList{"07:00|22:00|"} << "07:00|22:00|0" << QStringList{"0"};
    QTest::newRow("several entries") << QStringList{"08:00|12:00|0", "14:00|18:00|12", "01:00|02:00|0"}
                                     << "08:00|12:00|0;14:00|18:00|12;01:00|02:00|0" << QStringList{"0", "12", "0"};
}

void TestPowerSchedule::loader()
{
    QFETCH(QStringList, values);
    QFETCH(QString, entries);
    QFETCH(QStringList, days);
    const Schedule s = fromValues(values);
    QStringList joined;
    for (const QStringList &e : s.entries)
        joined << e.join(QLatin1Char('|'));
    QCOMPARE(joined.join(QLatin1Char(';')), entries);
    QCOMPARE(s.days, days);
}

void TestPowerSchedule::unreadableFileGivesOneEmptyEntry()
{
    // Answering "PB_OPEN" for every key gives a single empty entry with days "0", not an empty
    // list.
    const Schedule s = powerschedule::load([](const QString &) { return QStringLiteral("PB_OPEN"); }, QDate(2024, 1, 1));
    QCOMPARE(s.entries, QList<QStringList>{QStringList()});
    QCOMPARE(s.days, QStringList{"0"});
    // Only the clock rule applies to it.
    powerschedule::Input in;
    in.now = at(1, "03:00:30");
    in.powerState = 1;
    // With the unset entry, 03:00:30 brings the daily restart and powerState 1 a restart; the
    // empty entry decides nothing here.
    QCOMPARE(powerschedule::check(s, in).step, -1);
}

void TestPowerSchedule::executor_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("powerState");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("message");

    // With days "246" the rows let days 2 and 4 through and turn day 1 off. Both window ends are
    // included, so 22:00:00 stays on and 22:00:01 goes off. With the screen already off, the
    // decision is a restart inside the window and nothing outside it.
    const QStringList tts{"07:00|22:00|246"};
    QTest::newRow("in window on allowed day") << tts << at(2, "12:00:00") << 0 << -1 << "";
    QTest::newRow("window end included") << tts << at(2, "22:00:00") << 0 << -1 << "";
    QTest::newRow("just after the end goes off") << tts << at(2, "22:00:01") << 0 << 525 << "ARRET HDMI POWERTIME!!!";
    QTest::newRow("other day goes off at once") << tts << at(1, "12:00:00") << 0 << 525 << "ARRET HDMI POWERTIME!!!";
    QTest::newRow("off screen back in window restarts") << tts << at(4, "07:00:00") << 1 << 528 << "REDEMARRAGE BOX!!!";
    QTest::newRow("off screen stays off outside") << tts << at(4, "06:59:00") << 1 << -1 << "";

    // An off time before the on time wraps past midnight: 23:30 and 05:59 are inside, noon is
    // outside.
    const QStringList night{"22:00|06:00|0"};
    QTest::newRow("across midnight late") << night << at(3, "23:30:00") << 0 << -1 << "";
    QTest::newRow("across midnight early") << night << at(3, "05:59:00") << 0 << -1 << "";
    QTest::newRow("across midnight day") << night << at(3, "12:00:00") << 0 << 525 << "ARRET HDMI POWERTIME!!!";

    // With no window set, only 03:00:30 brings the daily restart, while an off screen is switched
    // back on at any hour; a time not in hh:mm counts as unset.
    const QStringList unset{"--:--|--:--|0"};
    QTest::newRow("no window daily restart") << unset << at(5, "03:00:30") << 0 << 528 << "REDEMARRAGE QUOTIDIEN";
    QTest::newRow("no window off screen comes on") << unset << at(5, "12:00:00") << 1 << 528 << "REDEMARRAGE BOX!!!";
    QTest::newRow("no window on screen nothing") << unset << at(5, "12:00:00") << 0 << -1 << "";
    QTest::newRow("bad time counts as not set") << QStringList{"7h|22:00|0"} << at(5, "12:00:00") << 0 << -1 << "";

    // With two usable entries the messages gain a digit (POWERTIME1, REDEMARRAGE2), and each
    // entry's own days decide whether it applies; a second entry too short to use leaves the plain
    // POWERTIME message.
    const QStringList two{"08:00|12:00|0", "14:00|18:00|0"};
    QTest::newRow("two windows first") << two << at(1, "09:00:00") << 0 << -1 << "";
    QTest::newRow("two windows gap goes off") << two << at(1, "13:00:00") << 0 << 525 << "ARRET HDMI POWERTIME1!!!";
    QTest::newRow("two windows second on restarts") << two << at(1, "14:00:00") << 1 << 528 << "REDEMARRAGE2 BOX!!!";
    QTest::newRow("two windows second keeps on") << two << at(1, "15:00:00") << 0 << -1 << "";
    QTest::newRow("two windows gap stays off") << two << at(1, "13:00:00") << 1 << -1 << "";

    const QStringList days{"08:00|12:00|1", "14:00|18:00|2"};
    QTest::newRow("second on its own day") << days << at(2, "15:00:00") << 0 << -1 << "";
    QTest::newRow("second window other day off") << days << at(3, "15:00:00") << 0 << 525 << "ARRET HDMI POWERTIME1!!!";
    QTest::newRow("short second entry is not set")
        << QStringList{"08:00|12:00|0", "14:00"} << at(1, "15:00:00") << 0 << 525 << "ARRET HDMI POWERTIME!!!";
}

void TestPowerSchedule::executor()
{
    QFETCH(QStringList, values);
    QFETCH(QDateTime, now);
    QFETCH(int, powerState);
    QFETCH(int, step);
    QFETCH(QString, message);
    powerschedule::Input in;
    in.now = now;
    in.powerState = powerState;
    const powerschedule::Decision d = powerschedule::check(fromValues(values), in);
    QCOMPARE(d.step, step);
    // changed() must agree with a non-negative step, and only the off step 525 shows the panel.
    QCOMPARE(d.changed(), step >= 0);
    if (step >= 0)
        QCOMPARE(d.message, message);
    QCOMPARE(d.showPanel, step == 525);
}

void TestPowerSchedule::clockRule_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("step");
    // The deadline is 03:00:00 on Tuesday. Unanswered past it, the clock rule restarts even where
    // the schedule would turn the screen off (noon lies outside 07:00 to 08:00), while an answer
    // or an earlier time leaves the step at -1.
    QTest::newRow("empty schedule past deadline") << QStringList() << false << at(2, "03:00:01") << 528;
    QTest::newRow("before deadline") << QStringList() << false << at(2, "02:59:59") << -1;
    QTest::newRow("answered") << QStringList() << true << at(3, "12:00:00") << -1;
    QTest::newRow("wins over an off decision") << QStringList{"07:00|08:00|0"} << false << at(2, "12:00:00") << 528;
}

void TestPowerSchedule::clockRule()
{
    QFETCH(QStringList, values);
    QFETCH(bool, answered);
    QFETCH(QDateTime, now);
    QFETCH(int, step);
    powerschedule::Input in;
    in.now = now;
    in.clockAnswered = answered;
    in.clockDeadline = at(2, "03:00:00");
    const powerschedule::Decision d = powerschedule::check(fromValues(values), in);
    QCOMPARE(d.step, step);
    QCOMPARE(d.clockReboot, step == 528);
}

void TestPowerSchedule::dailyRestartIsRememberedInTheDataFolder()
{
    // The restart date is kept in the data folder, so a fresh TempDataDir starts with none.
    TempDataDir data;
    QVERIFY(!powerschedule::lastDailyRestart().isValid());
    powerschedule::Input in;
    in.now = at(5, "03:00:10");
    in.lastDailyRestart = powerschedule::lastDailyRestart();
    const Schedule s = fromValues({"--:--|--:--|0"});
    const powerschedule::Decision first = powerschedule::check(s, in);
    QCOMPARE(first.step, 528);
    QVERIFY(first.dailyRestart);
    // check is handed the stored date through Input; storing it is left to the caller.
    powerschedule::rememberDailyRestart(in.now.date());

    // Booted again within the same minute: no second restart.
    in.now = at(5, "03:00:50");
    in.lastDailyRestart = powerschedule::lastDailyRestart();
    QCOMPARE(in.lastDailyRestart, QDate(2024, 1, 5));
    QCOMPARE(powerschedule::check(s, in).step, -1);
    // The next day restarts again.
    in.now = at(6, "03:00:10");
    // lastDailyRestart still holds 5 January, which does not match the 6th, so the restart comes
    // back.
    QCOMPARE(powerschedule::check(s, in).step, 528);
}

void TestPowerSchedule::playerFileIsRead()
{
    TempDataDir data;
    // With no player file the schedule is the same single empty entry as an unreadable one.
    QVERIFY(powerschedule::loadPlayerFile(QDate(2024, 1, 1)).entries == QList<QStringList>{QStringList()});
    // Values are quoted with CRLF line ends, and the EMPREINTE line is not a POWERTIME key, so it
    // adds no entry.
    data.writeFile(data.dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik")),
                   "POWERTIME=\"08:00|12:00|0\"\r\nPOWERTIME1=\"14:00|18:00|67\"\r\nEMPREINTE=\r\n");
    const Schedule s = powerschedule::loadPlayerFile(QDate(2024, 1, 1));
    QCOMPARE(s.entries.size(), 2);
    QCOMPARE(s.entries.at(1), (QStringList{"14:00", "18:00", "67"}));
    QCOMPARE(s.days, (QStringList{"0", "67"}));
}

QTEST_GUILESS_MAIN(TestPowerSchedule)
#include "tst_powerschedule.moc"
