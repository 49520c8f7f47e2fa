/*
 * Qt Test cases for the update cycle's idle step (91) and the power steps it hands off to.
 * IdleCycle wires an UpdateCycle to an IdleStep and PowerSteps whose actions only append strings
 * to calls, and powerDecision lets a test make the schedule jump to step 525. Most tests write a
 * command tag into the sync command file, tick the cycle until it is idle again at 90 or 91, then
 * compare the steps visited, the tag left behind, the recorded calls and the cycle's counters. The
 * last two cases check the schedule's text description and the same flow wired inside a real
 * FENDRA window with a fixed clock.
 */
#include "clock.h"
#include "fakebin.h"
#include "fendra.h"
#include "idlestep.h"
#include "powersteps.h"
#include "remotecommandpoll.h"
#include "settings.h"
#include "settingsfixture.h"
#include "synccommands.h"
#include "tempdatadir.h"
#include "updatecycle.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Expected as the last call of every row that goes through the restart steps.
const QString kReboot = QStringLiteral("sudo reboot -f");

// An idling cycle with its idle step and power steps, every outside action recorded.
struct IdleCycle {
    UpdateCycle cycle{nullptr};
    QStringList calls;
    // When true the first idle action moves the cycle to step 525 and reports a decision, which
    // ends the tick before any command is read.
    bool powerDecision = false;
    // Returned by the action that tells the idle step whether the companion handles system search.
    bool companion = false;
    // Actions in order: screen off, screen on, run a command, start the player.
    PowerSteps power{PowerSteps::Actions{[this] { calls << "stopHdmi"; }, [this] { calls << "startHdmi"; },
                                         [this](const QString &c) { calls << c; }, [this] { calls << "player"; }}};
    // Actions in order: power decision, upload request, debug off, screen off, run a command,
    // screenshot, companion present, and one that always answers false.
    IdleStep idle{cycle, IdleStep::Actions{[this] {
                                               if (!powerDecision)
                                                   return false;
                                               cycle.Indice_guide = 525;
                                               return true;
                                           },
                                           [this](int request) { calls << QStringLiteral("upload %1").arg(request); },
                                           [this] { calls << "debugOff"; }, [this] { calls << "stopHdmi"; },
                                           [this](const QString &c) { calls << c; },
                                           [this] { calls << "screenshot"; }, [this] { return companion; },
                                           [] { return false; }}};

    IdleCycle()
    {
        // Both links must be set before the first tick, because step 91 runs hooks.idle and the
        // restart path uses the power steps.
        cycle.power = &power;
        cycle.hooks.idle = [this] { idle.run(); };
        cycle.m_account = QStringLiteral("ACME");
        cycle.m_serial = QStringLiteral("K100");
        cycle.Indice_guide = 91;
        // Starting at 5 and 1 lets each row show its effect: an ordinary idle tick takes the timer
        // to 6, an upload ends with 1, and CHECKPLAYLIST clears the checked flag.
        cycle.m_TimerMAJCheck = 5;
        cycle.m_PlaylistChecked = 1;
    }
    // Ticks until the cycle idles again; the steps visited.
    QList<int> runToIdle(int maxTicks = 100)
    {
        QList<int> visited;
        for (int i = 0; i < maxTicks; ++i) {
            cycle.tick();
            // Consecutive ticks on the same step are recorded once.
            if (visited.isEmpty() || visited.last() != cycle.Indice_guide)
                visited << cycle.Indice_guide;
            // The command paths end at 91, and the restart and screen-off paths at 90.
            if (cycle.Indice_guide == 91 || cycle.Indice_guide == 90)
                break;
        }
        return visited;
    }
};
} // namespace

class TestIdleStep : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_dir = std::make_unique<TempDataDir>(); }
    void cleanup()
    {
        korvo::resetClock();
        m_dir.reset();
    }

    void commandsThroughTheCycle_data();
    void commandsThroughTheCycle();
    void powerDecisionEndsTheTick();
    void serverScreenOffSkipsTheSchedule();
    void dailyWindowRefetchesTheList_data();
    void dailyWindowRefetchesTheList();
    void describeSchedule();
    void windowAppliesScheduleAndCommands();

private:
    std::unique_ptr<TempDataDir> m_dir;
};

void TestIdleStep::commandsThroughTheCycle_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("companion");
    QTest::addColumn<QList<int>>("visited");
    QTest::addColumn<QString>("tagAfter");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("checkTimer");
    QTest::addColumn<int>("playlistChecked");

    // Restart rows visit 535, 536 and 537, end at 90, clear the tag to 0 and issue only the reboot
    // command.
    QTest::newRow("reboot anywhere in the text") << "PLEASE REBOOT" << false << QList<int>{535, 536, 537, 90} << "0"
                                                 << QStringList{kReboot} << 6 << 1;
    QTest::newRow("reset account is not reset") << "RESETACCOUNT" << false << QList<int>{535, 536, 537, 90} << "0"
                                                << QStringList{kReboot} << 6 << 1;
    QTest::newRow("upload of the events") << "UPLOADEVENTS" << false << QList<int>{91} << "0"
                                          << QStringList{"upload 1"} << 1 << 1;
    QTest::newRow("debug log upload switches debugging off")
        << "UPLOAD_QDEBUG" << false << QList<int>{91} << "0" << QStringList{"upload 7", "debugOff"} << 1 << 1;
    // Tags that stay in the file: CHECKPLAYLIST, RESEARCHSYST when the companion is present, and
    // unknown text.
    QTest::newRow("check playlist stays") << "CHECKPLAYLIST" << false << QList<int>{91} << "CHECKPLAYLIST"
                                          << QStringList{} << 6 << 0;
    QTest::newRow("screen off without a step") << "STOPHDMI" << false << QList<int>{91} << "0"
                                               << QStringList{"stopHdmi"} << 6 << 1;
    QTest::newRow("vpn") << "STARTVPN" << false << QList<int>{91} << "0"
                         << QStringList{"VPN"} << 6 << 1;
    QTest::newRow("screenshot") << "STARTSCREENSHOT" << false << QList<int>{91} << "0" << QStringList{"screenshot"}
                                << 6 << 1;
    QTest::newRow("system search left to the companion")
        << "RESEARCHSYST" << true << QList<int>{91} << "RESEARCHSYST" << QStringList{} << 6 << 1;
    QTest::newRow("unknown text stays") << "HELLO" << false << QList<int>{91} << "HELLO" << QStringList{} << 6 << 1;
}

void TestIdleStep::commandsThroughTheCycle()
{
    QFETCH(QString, command);
    QFETCH(bool, companion);
    QFETCH(QList<int>, visited);
    QFETCH(QString, tagAfter);
    QFETCH(QStringList, calls);
    QFETCH(int, checkTimer);
    QFETCH(int, playlistChecked);
    QVERIFY(setParam(synccommands::commandTag, command, synccommands::commandFile));
    IdleCycle c;
    c.companion = companion;
    QSignalSpy power(&c.power, &PowerSteps::signalPowerStatus);
    // The VPN program lies behind the system-root seam of this test's folder.
    calls.replaceInStrings(QRegularExpression("^VPN$"), synccommands::vpnProgram());
    QCOMPARE(c.runToIdle(), visited);
    QCOMPARE(synccommands::readCommand(), tagAfter);
    QCOMPARE(c.calls, calls);
    QCOMPARE(c.cycle.m_commandText, command);
    // Rows that stay idle check the counters; restart rows check that screen off and restart each
    // sent a power status.
    if (visited.size() == 1) {
        QCOMPARE(c.cycle.m_TimerMAJCheck, checkTimer);
        QCOMPARE(c.cycle.m_PlaylistChecked, playlistChecked);
    } else {
        // The restart steps: screen off, then the restart command.
        QCOMPARE(power.size(), 2);
        QCOMPARE(power.at(0).at(0).toInt(), 1);
    }
}

void TestIdleStep::powerDecisionEndsTheTick()
{
    QVERIFY(setParam(synccommands::commandTag, QStringLiteral("UPLOADEVENTS"), synccommands::commandFile));
    IdleCycle c;
    c.powerDecision = true;
    QSignalSpy power(&c.power, &PowerSteps::signalPowerStatus);
    c.cycle.tick();
    // The decision takes the tick, so the command is still in the file afterwards.
    QCOMPARE(c.cycle.Indice_guide, 525);
    // The command waits for an idle tick that the schedule leaves alone.
    QCOMPARE(synccommands::readCommand(), QStringLiteral("UPLOADEVENTS"));
    c.powerDecision = false;
    // Screen-off path: 526, 527, then 90, with power state 1 and the periods raised from 10 and 30
    // to 300 and 600.
    QCOMPARE(c.runToIdle().mid(0, 3), (QList<int>{526, 527, 90}));
    QCOMPARE(c.calls, QStringList{"stopHdmi"});
    QCOMPARE(power.size(), 1);
    QCOMPARE(c.cycle.m_boxPowerState, 1);
    QCOMPARE(c.cycle.m_checkThreshold, 300);
    QCOMPARE(c.cycle.m_remoteCommandPeriod, 600);
    c.cycle.tick(); // 90 -> 91
    c.cycle.tick(); // idle: the command now runs
    QCOMPARE(c.calls, (QStringList{"stopHdmi", "upload 1"}));
}

void TestIdleStep::serverScreenOffSkipsTheSchedule()
{
    IdleCycle c;
    c.powerDecision = true;
    // With the server's screen-off flag set, the cycle stays idle even though the schedule
    // decides.
    c.cycle.m_screenOffByServer = 1;
    c.cycle.tick();
    QCOMPARE(c.cycle.Indice_guide, 91);
    // Back on through 528: no restart, the server flag is cleared.
    c.cycle.Indice_guide = 528;
    c.runToIdle();
    QCOMPARE(c.calls, (QStringList{"startHdmi", "player"}));
    QCOMPARE(c.cycle.m_screenOffByServer, 0);
}

void TestIdleStep::dailyWindowRefetchesTheList_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("planned");
    QTest::addColumn<int>("playlistChecked");
    // m_PlaylistChecked becomes 0 (list refetched) from the planned time until some point after
    // four hours: 11:00 and 15:30 refetch, 10:59 and 16:00 do not, and an unset plan never does.
    QTest::newRow("before the planned time") << QTime(10, 59) << QTime(11, 0) << 1;
    QTest::newRow("at the planned time") << QTime(11, 0) << QTime(11, 0) << 0;
    QTest::newRow("four hours later") << QTime(15, 30) << QTime(11, 0) << 0;
    QTest::newRow("five hours later") << QTime(16, 0) << QTime(11, 0) << 1;
    QTest::newRow("no plan yet") << QTime(16, 0) << QTime() << 1;
}

void TestIdleStep::dailyWindowRefetchesTheList()
{
    QFETCH(QTime, now);
    QFETCH(QTime, planned);
    QFETCH(int, playlistChecked);
    // The clock is fixed for the cycle; cleanup resets it.
    korvo::setClock(QDateTime(QDate(2026, 12, 14), now));
    IdleCycle c;
    c.cycle.systemUpdate().setNextSearchTime(planned);
    c.cycle.tick();
    QCOMPARE(c.cycle.m_PlaylistChecked, playlistChecked);
    // The check timer goes from 5 to 6 in every row.
    QCOMPARE(c.cycle.m_TimerMAJCheck, 6);
}

void TestIdleStep::describeSchedule()
{
    powerschedule::Schedule s;
    // The entry starting with --:-- is left out, and the others keep their own numbers 1 and 3; a
    // single all-unset entry describes as OFF.
    s.entries = {{"07:00", "22:00", "246"}, {"--:--", "12:00", "0"}, {"14:00", "18:00", "0"}};
    s.days = QStringList{"246", "0", "0"};
    powerschedule::Description d = powerschedule::describe(s);
    QCOMPARE(d.text, QStringLiteral("Programmation 1:          07:00   /   22:00   /   246<BR>"
                                    "Programmation 3:          14:00   /   18:00   /   0<BR>"));
    QCOMPARE(d.button, QStringLiteral("1: 07:00/22:00/246\n3: 14:00/18:00/0\n"));
    s.entries = {{"--:--", "--:--", "0"}};
    s.days = QStringList{"0"};
    d = powerschedule::describe(s);
    QCOMPARE(d.text, QStringLiteral("Horaire marche: veille OFF "));
    QCOMPARE(d.button, QStringLiteral("OFF"));
}

// The window's own wiring: its schedule switches the screen off through the
// power steps, and a command reaches the remote command tick.
void TestIdleStep::windowAppliesScheduleAndCommands()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    m_dir->setPlatform(QStringLiteral("ubuntu"));
    // A Monday at noon; the schedule plays on Tuesday, Thursday and Saturday only.
    korvo::setClock(QDateTime(QDate(2026, 12, 14), QTime(12, 0)), true);
    // Stored before the window is built, so loadPowerTime reads this schedule.
    storeSettings(*m_dir, QStringLiteral("VARNELLE/DATA/PLAYER.orvik"),
                  settingsText({{QStringLiteral("POWERTIME"), QStringLiteral("07:00|22:00|246")}}), true);
    FENDRA window;
    // Both timers stopped so that only the manual ticks below move the cycle.
    window.guideTimer()->stop();
    window.configurationTimer()->stop();
    window.loadPowerTime();
    QSignalSpy power(&window, &FENDRA::signalPowerStatus);
    UpdateCycle &cycle = window.cycle();
    cycle.Indice_guide = 91;
    cycle.m_TimerMAJCheck = 0;
    // At most 40 ticks to reach 90 from the idle step.
    for (int i = 0; i < 40 && cycle.Indice_guide != 90; ++i)
        cycle.tick();
    QCOMPARE(cycle.Indice_guide, 90);
    QCOMPARE(power.size(), 1);
    QCOMPARE(power.at(0).at(0).toInt(), 1);
    QCOMPARE(cycle.m_boxPowerState, 1);

    // The screen stays off; the command is handled at the next idle tick.
    QVERIFY(setParam(synccommands::commandTag, QStringLiteral("UPLOADLOGFENDRA"), synccommands::commandFile));
    cycle.tick();
    cycle.tick();
    QCOMPARE(cycle.Indice_guide, 91);
    // UPLOADLOGFENDRA leaves a SyncLog upload request on the remote command poll and resets the
    // tag to 0.
    QCOMPARE(window.remoteCommands().m_NeedUploadEvents, int(serverexchange::SyncLog));
    QCOMPARE(synccommands::readCommand(), QStringLiteral("0"));
}

QTEST_MAIN(TestIdleStep)
#include "tst_idlestep.moc"
