/*
 * Tests the resolution repair machine, which reads an xrandr listing of the HDMI outputs and works
 * out the target mode from DATA/SCREEN.txt. To reach that mode it issues xrandr commands, arranges
 * a relaunch or forces a reboot. Most tests drive ResolutionRepair alone: Run supplies hooks that
 * record every listing start, command, log line, stop and relaunch, and runToIdle ticks it until
 * it stops. parse and target test the listing parser and the target calculation on their own. The
 * last test runs the whole window against a fake xrandr script, so the listing comes through a
 * real process.
 */
#include "classversion.h"
#include "fakebin.h"
#include "fendra.h"
#include "logcatcher.h"
#include "resolutionrepair.h"
#include "settings.h"
#include "tempdatadir.h"
#include "tickuntil.h"
#include "videooutput.h"

#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// xrandr listings as a Raspberry Pi prints them.
const QString header = QStringLiteral("Screen 0: minimum 320 x 200, current 1920 x 1080, maximum 7680 x 7680\n");

// Builds one connected output block from the first modes entries of the fixed list. Each entry is
// a 60 Hz line marked with +, and only the line equal to current gets a *. Example:
// output("HDMI-1", "1024x768", 8) lists entries 0 to 7 with the star on index 6, while a current
// such as none stars no line.
QString output(const char *name, const QString &current, int modes)
{
    static const char *all[] = {"1920x1080", "1680x1050", "1280x1024", "1440x900", "1280x800",
                                "1280x720",  "1024x768",  "800x600",   "720x576",  "640x480"};
    QString text = QStringLiteral("%1 connected primary %2+0+0 (normal left inverted right x axis y axis) 521mm x 293mm\n")
                       .arg(QLatin1String(name), current);
    for (int i = 0; i < modes && i < 10; ++i) {
        const QString mode = QLatin1String(all[i]);
        // leftJustified(9) pads each mode to the column width, so 800x600 gains two spaces.
        text += QStringLiteral("   %1     60.00%2+  50.00    59.94  \n")
                    .arg(mode.leftJustified(9), mode == current ? QStringLiteral("*") : QStringLiteral(" "));
    }
    return text;
}

// A disconnected output line with no mode lines under it.
QString disconnected(const char *name)
{
    return QStringLiteral("%1 disconnected (normal left inverted right x axis y axis)\n").arg(QLatin1String(name));
}

// A listing whose only output is default at 640x480, which the parser must flag as the fall-back.
const QString fallback640 = header + QStringLiteral("default connected 640x480+0+0 0mm x 0mm\n   640x480       60.00* \n");

} // namespace

class TestResolutionRepair : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void parse();
    void target_data();
    void target();
    void repair_data();
    void repair();
    void smallListsRelaunchOnceThenCheck();
    void otherKindsStopAtOnce();
    void mirroredDisplay();
    void silentXrandrEnds();
    void windowReadsAListingInTwoChunks();

private:
    // One repair under test, with the state its hooks read and write. With done true every listing
    // finishes at once, and cycleStep starts at 83, which runs that force no mode leave alone.
    struct Run {
        ResolutionRepair repair;
        QString listing;
        bool done = true;
        QStringList commands, log;
        int cycleStep = 83;
        int stops = 0, relaunches = 0, listings = 0;
    };
    // Every hook captures run by reference, so a Run must stay in place while it ticks; the three
    // delays drop to 10 ms to keep runs short.
    void bind(Run &run);
    // Ticks until the machine is idle again.
    bool runToIdle(Run &run);

    std::unique_ptr<TempDataDir> m_dir;
    QString m_brand, m_model;
};

void TestResolutionRepair::init()
{
    // Pi 4 platform; under the other platforms in otherKindsStopAtOnce the machine stops at once.
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
    // Brand and model are globals, saved here and restored in cleanup; this brand keeps the
    // reflect command out of every test but mirroredDisplay.
    m_brand = classVersion::MARQUE;
    m_model = classVersion::MODEL;
    classVersion::MARQUE = QStringLiteral("TALVO");
    // Also global; the HDMI-2-only repair sets it to 2.
    activeHdmiOutput = 0;
}

void TestResolutionRepair::cleanup()
{
    activeHdmiOutput = 0;
    classVersion::MARQUE = m_brand;
    classVersion::MODEL = m_model;
    m_dir.reset();
}

void TestResolutionRepair::bind(Run &run)
{
    ResolutionRepair::Hooks &h = run.repair.hooks;
    h.startListing = [&run] { ++run.listings; };
    h.listingDone = [&run] { return run.done; };
    h.listingText = [&run] { return run.listing; };
    h.systemCommand = [&run](const QString &command) { run.commands << command; };
    h.logLine = [&run](const QString &html) { run.log << html; };
    h.stopTimer = [&run] { ++run.stops; };
    h.startRelaunch = [&run] { ++run.relaunches; };
    h.cycleStep = [&run] { return run.cycleStep; };
    h.setCycleStep = [&run](int step) { run.cycleStep = step; };
    run.repair.m_settleMs = 10;
    run.repair.m_cableMs = 10;
    run.repair.m_rebootMs = 10;
}

bool TestResolutionRepair::runToIdle(Run &run)
{
    // Ticks until the stop hook fires; success needs exactly one more stop than before and step 0.
    const int stops = run.stops;
    tickUntil([&] {
        run.repair.tick();
        return run.stops != stops;
    }, 30000, 2);
    return run.stops == stops + 1 && run.repair.step() == 0;
}

// Mode entries, the current mode of each output and the 640x480 fall-back.
void TestResolutionRepair::parse()
{
    // HDMI-1 with 8 modes at 1024x768, then HDMI-2 with 3 modes at 1920x1080.
    const resolution::Listing both = resolution::parseXrandr(header + output("HDMI-1", QStringLiteral("1024x768"), 8)
                                                             + output("HDMI-2", QStringLiteral("1920x1080"), 3));
    QCOMPARE(both.hdmi1.size(), 8);
    QCOMPARE(both.hdmi1.first(), QStringLiteral("1920x1080"));
    // Index of the starred mode in the list, 6 for 1024x768.
    QCOMPARE(both.current1, 6);
    QCOMPARE(both.hdmi1.at(6), QStringLiteral("1024x768"));
    // The empty line after the last mode counts too.
    QCOMPARE(both.hdmi2.size(), 4);
    QCOMPARE(both.current2, 0);
    QVERIFY(!both.fallback640);

    // A disconnected output after HDMI-1 counts as one of its lines.
    const resolution::Listing one
        = resolution::parseXrandr(header + output("HDMI-1", QStringLiteral("none"), 3) + disconnected("HDMI-2"));
    QCOMPARE(one.hdmi1.size(), 5);
    // With no starred mode the index is -1.
    QCOMPARE(one.current1, -1);
    QVERIFY(one.hdmi2.isEmpty());

    QVERIFY(resolution::parseXrandr(fallback640).fallback640);
    // 640x480 as one of HDMI-1's modes is not the fall-back.
    QVERIFY(!resolution::parseXrandr(header + output("HDMI-1", QStringLiteral("640x480"), 10)).fallback640);
}

void TestResolutionRepair::target_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("expected");
    // An unset size gives 1920x1080.
    QTest::newRow("unset") << "" << "" << "1920x1080";
    // A portrait pair still comes out as 1920x1080.
    QTest::newRow("portrait") << "1080" << "1920" << "1920x1080";
    QTest::newRow("720p") << "1280" << "720" << "1280x720";
    QTest::newRow("square") << "1024" << "1024" << "1024x1024";
    // A width out of range or not a plain integer becomes 1920 while a good height stays; spaces
    // around a number are trimmed.
    QTest::newRow("too small") << "100" << "720" << "1920x720";
    QTest::newRow("too large") << "9000" << "720" << "1920x720";
    QTest::newRow("text") << "1280; sudo reboot" << "720" << "1920x720";
    QTest::newRow("spaces") << " 1280 " << " 720" << "1280x720";
}

// Only integers of a sane size reach a command line.
void TestResolutionRepair::target()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, expected);
    QCOMPARE(resolution::targetFrom(width, height), expected);
    if (!width.isEmpty()) {
        setParam(QStringLiteral("#LARGEUR#"), width, QStringLiteral("DATA/SCREEN.txt"));
        setParam(QStringLiteral("#HAUTEUR#"), height, QStringLiteral("DATA/SCREEN.txt"));
    }
    // configuredTarget reads the same values back from DATA/SCREEN.txt and must agree; the unset
    // row writes nothing and gets the default.
    QCOMPARE(resolution::configuredTarget(), expected);
}

void TestResolutionRepair::repair_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("cycleStep");
    QTest::addColumn<int>("hdmiOutput");

    // Columns: listing, configured width and height, expected commands, final cycle step and
    // activeHdmiOutput. HDMI-1 already at the target needs no command and keeps step 83.
    QTest::newRow("HDMI-1 already right") << header + output("HDMI-1", QStringLiteral("1920x1080"), 8) + disconnected("HDMI-2")
                                          << "" << "" << QStringList() << 83 << 0;
    // Forcing the mode turns HDMI-2 off, sets 1920x1080 and moves the cycle step to 80.
    QTest::newRow("HDMI-1 at 1024x768")
        << header + output("HDMI-1", QStringLiteral("1024x768"), 8) + disconnected("HDMI-2") << "" << ""
        << QStringList{QStringLiteral("xrandr --output HDMI-2 --off"), QStringLiteral("xrandr -s 1920x1080")} << 80 << 0;
    QTest::newRow("HDMI-1 other mode, portrait target")
        << header + output("HDMI-1", QStringLiteral("1280x720"), 8) << "1080" << "1920"
        << QStringList{QStringLiteral("xrandr --output HDMI-2 --off"), QStringLiteral("xrandr -s 1920x1080")} << 80 << 0;
    // With no 1920x1080 line the mode is created and added to HDMI-1, and the step stays 83.
    QTest::newRow("HDMI-1 without 1920x1080 gets it added")
        << header + output("HDMI-1", QStringLiteral("1024x768"), 8).remove(QRegularExpression(QStringLiteral("   1920x1080[^\n]*\n")))
        << "" << ""
        << QStringList{QStringLiteral("xrandr --newmode \"1920x1080\"  172.80  1920 2040 2248 2576  1080 1081 1084 1118  "
                                      "-HSync +Vsync"),
                       QStringLiteral("xrandr --addmode HDMI-1 1920x1080")}
        << 83 << 0;
    // Only HDMI-2 connected: the list ends with HDMI-2 off, activeHdmiOutput becomes 2, and two
    // lines are logged.
    QTest::newRow("HDMI-2 only") << header + disconnected("HDMI-1") + output("HDMI-2", QStringLiteral("1024x768"), 8)
                                 << "" << ""
                                 << QStringList{QStringLiteral("xrandr --output HDMI-1 --off"),
                                                QStringLiteral("xrandr -s 1920x1080"),
                                                QStringLiteral("xrandr --output HDMI-2 --off")}
                                 << 80 << 2;
    // Two outputs with many modes are placed side by side at 1920x1080 and joined as one 3840x1080
    // monitor, 2 × 1920 wide; the 1280x720 setting does not change these commands.
    QTest::newRow("both with many modes") << header + output("HDMI-1", QStringLiteral("1920x1080"), 8)
                                                 + output("HDMI-2", QStringLiteral("1920x1080"), 8)
                                          << "1280" << "720"
                                          << QStringList{QStringLiteral("xrandr --output HDMI-1 --mode 1920x1080 --output "
                                                                        "HDMI-2 --mode 1920x1080 --right-of HDMI-1"),
                                                         QStringLiteral("xrandr --setmonitor 3840x1080 auto HDMI-1,HDMI-2")}
                                          << 83 << 0;
    // The 640x480 fall-back gets a forced reboot.
    QTest::newRow("fall-back 640x480") << fallback640 << "" << "" << QStringList{QStringLiteral("sudo reboot -f")} << 83
                                       << 0;
}

void TestResolutionRepair::repair()
{
    QFETCH(QString, listing);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QStringList, commands);
    QFETCH(int, cycleStep);
    QFETCH(int, hdmiOutput);
    if (!width.isEmpty()) {
        setParam(QStringLiteral("#LARGEUR#"), width, QStringLiteral("DATA/SCREEN.txt"));
        setParam(QStringLiteral("#HAUTEUR#"), height, QStringLiteral("DATA/SCREEN.txt"));
    }
    Run run;
    bind(run);
    run.listing = listing;
    QVERIFY(runToIdle(run));
    // Every row starts exactly one listing.
    QCOMPARE(run.listings, 1);
    QCOMPARE(run.commands, commands);
    QCOMPARE(run.cycleStep, cycleStep);
    QCOMPARE(activeHdmiOutput, hdmiOutput);
    if (hdmiOutput == 2)
        QCOMPARE(run.log.size(), 2);
}

// Short lists: a relaunch is arranged once; the next run checks HDMI-1.
void TestResolutionRepair::smallListsRelaunchOnceThenCheck()
{
    Run run;
    bind(run);
    run.listing = header + QStringLiteral("HDMI-1 connected primary\n   1920x1080 60.00\n   1024x768  60.00*\n");
    QVERIFY(runToIdle(run));
    // First run: the short mode list arranges one relaunch and issues no command.
    QCOMPARE(run.relaunches, 1);
    QCOMPARE(run.repair.relaunchCount(), 1);
    QVERIFY(run.commands.isEmpty());
    // Second run on the same repair: relaunchCount is already 1, so there is no new relaunch, and
    // HDMI-1 is forced as in the 1024x768 row.
    QVERIFY(runToIdle(run));
    QCOMPARE(run.relaunches, 1);
    QCOMPARE(run.commands,
             (QStringList{QStringLiteral("xrandr --output HDMI-2 --off"), QStringLiteral("xrandr -s 1920x1080")}));
    QCOMPARE(run.cycleStep, 80);
}

void TestResolutionRepair::otherKindsStopAtOnce()
{
    for (const QString &kind : {QStringLiteral("raspbian"), QStringLiteral("ubuntu"), QStringLiteral("windows")}) {
        // A fresh Run per platform: the first tick goes to step 110 and the second stops without
        // starting a listing.
        m_dir->setPlatform(kind);
        Run run;
        bind(run);
        run.repair.tick();
        QCOMPARE(run.repair.step(), 110);
        run.repair.tick();
        QCOMPARE(run.stops, 1);
        QCOMPARE(run.listings, 0);
    }
}

// That display is mirrored back on every run, before any repair.
void TestResolutionRepair::mirroredDisplay()
{
    classVersion::MARQUE = QStringLiteral("LUMEO");
    classVersion::MODEL = QStringLiteral("Quendril");
    Run run;
    bind(run);
    // A 1024x768 HDMI-1 needs repair, so the reflect command comes first and the two repair
    // commands follow it.
    run.listing = header + output("HDMI-1", QStringLiteral("1024x768"), 8);
    QVERIFY(runToIdle(run));
    QCOMPARE(run.commands.first(), QStringLiteral("xrandr --output HDMI-1 --reflect x"));
    QCOMPARE(run.commands.size(), 3);
}

// An xrandr that never ends does not keep the machine ticking.
void TestResolutionRepair::silentXrandrEnds()
{
    Run run;
    bind(run);
    run.done = false;
    // The listing never finishes; after 30 ms the run must still stop at step 0 with no command.
    run.repair.m_listingLimitMs = 30;
    QVERIFY(runToIdle(run));
    QVERIFY(run.commands.isEmpty());
}

// Through the window: a real (fake) xrandr whose listing comes in two
// chunks, and the commands through the system-command path.
void TestResolutionRepair::windowReadsAListingInTwoChunks()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    const QString listing = header + output("HDMI-1", QStringLiteral("1024x768"), 8) + disconnected("HDMI-2");
    // Cut at half the length, wherever that falls in the text.
    const int cut = listing.size() / 2;
    fake.setAnswer(QStringLiteral("xrandr-1"), listing.left(cut).toUtf8());
    fake.setAnswer(QStringLiteral("xrandr-2"), listing.mid(cut).toUtf8());
    // Listing without arguments (two chunks, a pause between); commands recorded.
    fake.addProgram(QStringLiteral("xrandr"),
                    "#!/bin/sh\nprintf '%s\\n' \"xrandr $*\" >> \"$KORVO_FAKEBIN_LOG\"\n"
                    "if [ $# -eq 0 ]; then cat \"$KORVO_FAKEBIN_ANSWERS/xrandr-1\"; sleep 0.3; "
                    "cat \"$KORVO_FAKEBIN_ANSWERS/xrandr-2\"; fi\n");
    FENDRA window;
    // With the other two timers stopped, the resolution timer alone drives the cycle.
    window.configurationTimer()->stop();
    window.guideTimer()->stop();
    // The repair leaves 80 here after forcing the mode, as checked below.
    window.cycle().Indice_guide = 84;
    window.resolutionRepair()->m_settleMs = 10;
    LogCatcher log;
    window.resolutionTimer()->start(20);
    // The timer stops once the repair is idle; the wait covers the 0.3 s pause between chunks.
    QTRY_VERIFY_WITH_TIMEOUT(!window.resolutionTimer()->isActive(), 10000);
    // Both chunks end up in one text, so the read went on past the pause.
    QCOMPARE(window.xrandrOutput().text, listing);
    const QStringList commands{QStringLiteral("xrandr --output HDMI-2 --off"), QStringLiteral("xrandr -s 1920x1080")};
    // Given in this order, one tick apart; their programs run side by side
    // and may reach the fake's record in either order.
    QCOMPARE(log.messages().filter(QRegularExpression(QStringLiteral("^SendSystemCommand: xrandr"))),
             (QStringList{QStringLiteral("SendSystemCommand: ") + commands.at(0),
                          QStringLiteral("SendSystemCommand: ") + commands.at(1)}));
    const auto ran = [&fake] {
        QStringList calls = fake.calls().filter(QRegularExpression(QStringLiteral("^xrandr")));
        calls.sort();
        return calls;
    };
    // Sorted, the listing call (xrandr and a space) comes first, then --output before -s, since -
    // sorts before s.
    QTRY_COMPARE(ran(), (QStringList{QStringLiteral("xrandr ")} + commands));
    QCOMPARE(window.cycle().Indice_guide, 80);
    QCOMPARE(window.resolutionRepair()->step(), 0);
}

QTEST_MAIN(TestResolutionRepair)
#include "tst_resolutionrepair.moc"
