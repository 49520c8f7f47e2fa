/*
 * Tests the Varnelle player's input, power, resize, web-app, access-code and start-up slots by
 * reading back what they leave on the screen root, in parameter files, in signals and in fake
 * programs' calls. Each test function gets a new temporary data directory, a LogCatcher and a
 * player with the brand set to TALVO. The screen's "values" text is cleared right after the player
 * is built, so only calls from the test itself appear. cleanup destroys these in reverse order and
 * restores the brand saved in initTestCase. Tests that run system programs begin with
 * KORVO_REQUIRE_FAKE_PROGRAMS and use FakeBin and MediaFakes.
 */
#include "classversion.h"
#include "controller.h"
#include "deviceactions.h"
#include "dialogdriver.h"
#include "fakebin.h"
#include "flamescripts.h"
#include "mediafakes.h"
#include "playlistscheduler.h"
#include "queueticketpoll.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"
#include "rssreader.h"
#include "varnelle.h"

#include "logcatcher.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// The player's touch, web-app, access-code, power and start-up slots against
// the recorder root.
class TestVarnelleInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void accessCode_data();
    void accessCode();
    void power_data();
    void power();
    void resizeSetsScreenSize();
    void resizeRestartsOnlyAfterStart_data();
    void resizeRestartsOnlyAfterStart();
    void updateRequestFromCommandFile_data();
    void updateRequestFromCommandFile();
    void clicksTouchesAndPointer();
    void launchUrlAndExit();
    void ticketPollAgainstServer();
    void lumeoStartKeepsScentLevel();
    void otherBrandStartReportsStatus();
    void reloadForgetsFlameScript();

private:
    QString values() const { return m_player->screen().root()->property("values").toString(); }
    void clearScreen() { m_player->screen().root()->setProperty("values", QString()); }
    // A reload sends the first slide command; nothing else here does.
    bool reloaded() const { return values().contains(QStringLiteral("setPlaylistSlide[3,0,false]")); }
    // Runs the access-code prompt; true when the program was asked to quit.
    bool runPassword();

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<LogCatcher> m_log;
    std::unique_ptr<Varnelle> m_player;
    // Brand at the start of the run, put back after every test because several tests change it.
    QString m_savedMarque;
};

void TestVarnelleInput::initTestCase()
{
    Varnelle::screenSource = QUrl::fromLocalFile(qEnvironmentVariable("KORVO_SOURCE_DIR")
                                                 + QStringLiteral("/tests/player/recorder/EcranRecorder.qml"));
    m_savedMarque = classVersion::MARQUE;
    // The keypad is the only window here: its closing must not end the loop.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestVarnelleInput::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
    // Every test starts under this brand; the LUMEO test switches it for its own run.
    classVersion::MARQUE = QStringLiteral("TALVO");
    m_log = std::make_unique<LogCatcher>();
    m_player = std::make_unique<Varnelle>();
    QVERIFY(m_player->screen().root());
    // Drops whatever the constructor sent to the screen.
    clearScreen();
}

void TestVarnelleInput::cleanup()
{
    m_player.reset();
    m_log.reset();
    m_tmp.reset();
    classVersion::MARQUE = m_savedMarque;
}

bool TestVarnelleInput::runPassword()
{
    // Inside the application's own loop: a quit ends it with 0 and leaves no
    // quit flag behind for the loops of the later tests.
    QTimer noQuit;
    // If slotPassword returns without quitting, this fires 20 ms later and ends the loop with 7,
    // so runPassword returns false; a quit ends it with 0 and returns true.
    noQuit.setSingleShot(true);
    connect(&noQuit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    // Queued so slotPassword runs inside exec below, where the dialog driver can act on the
    // prompt; the watchdog starts only after the slot returns.
    QTimer::singleShot(0, m_player.get(), [this, &noQuit] {
        m_player->slotPassword();
        noQuit.start(20);
    });
    return QCoreApplication::exec() == 0;
}

void TestVarnelleInput::accessCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("setting");   // ACCESS_CODE, empty for the built-in one
    QTest::addColumn<bool>("companion");    // the companion service's folder exists
    QTest::addColumn<QString>("pending");   // #200# before
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("command");   // #200# after

    QTest::newRow("wrong code") << "12345" << "" << true << "0" << false << "0";
    QTest::newRow("empty") << "" << "" << true << "0" << false << "0";
    // The right code with the companion folder present writes the kill command into #200#.
    QTest::newRow("right code") << "80912" << "" << true << "0" << true << "sudo killall Gardo";
    QTest::newRow("after pending command")
        << "80912" << "" << true << "sudo reboot" << true << "sudo reboot;sudo killall Gardo";
    // Without the companion folder the program still quits but #200# stays "0".
    QTest::newRow("without companion") << "80912" << "" << false << "0" << true << "0";
    QTest::newRow("code from settings") << "4242" << "4242" << true << "0" << true << "sudo killall Gardo";
    // Once ACCESS_CODE is set, the built-in code is no longer accepted.
    QTest::newRow("built-in code replaced") << "80912" << "4242" << true << "0" << false << "0";
}

void TestVarnelleInput::accessCode()
{
    QFETCH(QString, typed);
    QFETCH(QString, setting);
    QFETCH(bool, companion);
    QFETCH(QString, pending);
    QFETCH(bool, quits);
    QFETCH(QString, command);
    if (!setting.isEmpty())
        QVERIFY(setParam(QStringLiteral("ACCESS_CODE"), setting, QStringLiteral("DATA/SETTINGS.txt")));
    if (companion)
        QVERIFY(QDir().mkpath(m_tmp->systemRoot() + QStringLiteral("/home/ZEMBO/WARDEL")));
    // #200# is written in every row so the expected value can be compared exactly afterwards.
    QVERIFY(setParam(QStringLiteral("#200#"), pending, QStringLiteral("DATA/WARDEL.txt")));
    m_player->slotResize(640, 480, 0);

    // The driver types the code and confirms in the dialog it meets, recording each dialog it saw.
    DialogDriver driver;
    driver.typeAndConfirm(typed);
    QCOMPARE(runPassword(), quits);
    // Exactly one prompt, the NumClavier keypad with its password label, in every row.
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().at(0).className, QStringLiteral("NumClavier"));
    QVERIFY(driver.seen().at(0).labels.contains(QStringLiteral("Mot De Passe:")));
    QCOMPARE(getParam(QStringLiteral("#200#"), QStringLiteral("DATA/WARDEL.txt")), command);
    QVERIFY(values().startsWith(QStringLiteral("init[]")));
    // The log must not hold the code's last three characters; an empty code is skipped because
    // contains("") would match any log.
    if (!typed.isEmpty())
        QVERIFY(!m_log->anyContains(typed.right(3)));
}

void TestVarnelleInput::power_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<int>("refreshMs");
    QTest::addColumn<bool>("reload");
    // A single standby sets a one-day screen refresh (86400000 ms) and calls init.
    QTest::newRow("standby") << QList<int>{1} << "intervalTimeRefresh=[86400000]\ninit[]\n" << 86400000 << false;
    QTest::newRow("standby twice then awake")
        << QList<int>{1, 1, 0} << "intervalTimeRefresh=[1800000]\n" << 14400000 << true;
    // Any other status is only stored: no screen call, and the feed timer reads 14400000.
    QTest::newRow("other value only stored") << QList<int>{2} << "" << 14400000 << false;
}

void TestVarnelleInput::power()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QString, calls);
    QFETCH(int, refreshMs);
    QFETCH(bool, reload);
    // All statuses but the last are sent before the clear, so only the last one's calls are
    // compared.
    const int last = statuses.takeLast();
    for (int status : statuses)
        m_player->slotPowerStatus(status);
    clearScreen();
    m_player->slotPowerStatus(last);
    // Waking reloads the player files and plays again from the first record.
    if (reload) {
        // A prefix check, because the reload adds further calls after these.
        QVERIFY2(values().startsWith(calls), qPrintable(values()));
        QVERIFY2(values().contains(QStringLiteral("setPlaylistSlide[3,0,false]")), qPrintable(values()));
    } else {
        QCOMPARE(values(), calls);
    }
    QCOMPARE(m_player->powerStatus(), last);
    // Standby also pauses the rotation; waking reloads, which clears it.
    QCOMPARE(m_player->scheduler()->isStopToPlay(), last == 1);
    // The news refresh timer belongs to the player's feed reader.
    QCOMPARE(m_player->rssReader()->refreshTimer()->interval(), refreshMs);
}

void TestVarnelleInput::resizeSetsScreenSize()
{
    // Even with 90 passed as the third argument, width and height are not swapped.
    m_player->slotResize(800, 600, 90);
    QCOMPARE(m_player->playerSize(), QSize(800, 600));
    QCOMPARE(m_player->minimumSize(), QSize(800, 600));
    QCOMPARE(m_player->screenContainer()->maximumSize(), QSize(800, 600));
    QCOMPARE(m_player->screen().root()->property("width").toInt(), 800);
    QCOMPARE(m_player->screen().root()->property("height").toInt(), 600);
    QVERIFY(m_log->anyContains(QStringLiteral("Varnelle->m_Largeur: 800")));
}

void TestVarnelleInput::resizeRestartsOnlyAfterStart_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("record");
    QTest::newRow("before the first start") << false << true;
    QTest::newRow("after a start") << true << true;
    // The reload found nothing to show: the player has been started all the same.
    QTest::newRow("after a start without record") << true << false;
}

void TestVarnelleInput::resizeRestartsOnlyAfterStart()
{
    QFETCH(bool, started);
    QFETCH(bool, record);
    if (record) {
        const QString main = QStringLiteral("VARNELLE/DATA/MAIN/PLAYER.orvik");
        m_tmp->dataFile(main);
        // A header row of parameter names and one row of values: a single IMAGE record in the
        // encrypted main file.
        QVERIFY(writeParamFileCrypt({{"SLIDEENABLE", "SLIDETYPE", "SLIDEDELAY", "NUMEROECRAN", "PRIORITE"},
                                     {"ON", "IMAGE", "5", "1", "Normal"}},
                                    main));
    }
    // UpdateVarnelle counts as the start; without it a resize must not reload.
    if (started)
        m_player->UpdateVarnelle();
    clearScreen();
    m_player->slotResize(640, 480, 0);
    QCOMPARE(reloaded(), started);
}

void TestVarnelleInput::updateRequestFromCommandFile_data()
{
    QTest::addColumn<QString>("menu"); // #110#
    QTest::addColumn<bool>("update");
    QTest::newRow("set-up menu closed") << "0" << true;
    QTest::newRow("set-up menu open") << "8" << false;
}

void TestVarnelleInput::updateRequestFromCommandFile()
{
    QFETCH(QString, menu);
    QFETCH(bool, update);
    const QString commands = QStringLiteral("DATA/COMMAND.txt");
    // #110# holds the set-up menu state; "8" means open, "0" closed.
    QVERIFY(setParam(QStringLiteral("#110#"), menu, commands));
    // Writing "2" to #777# is the request that the reader consumes.
    QVERIFY(setParam(QStringLiteral("#777#"), QStringLiteral("2"), commands));
    QTimer *reader = m_player->updateRequestTimer();
    // The reader timer is already running from construction.
    QVERIFY(reader && reader->isActive());
    // Connected after the reader: each recorded timeout follows a read.
    QSignalSpy reads(reader, &QTimer::timeout);
    // Shortened so the reads come within QTRY's default wait.
    reader->setInterval(10);
    if (update) {
        // A served request is reset to "0" and leads to a started scheduler and a reload.
        QTRY_COMPARE(getParam(QStringLiteral("#777#"), commands), QStringLiteral("0"));
        QVERIFY(m_player->scheduler()->started());
        QVERIFY2(reloaded(), qPrintable(values()));
    } else {
        // At least one read has happened, yet the request is left as written.
        QTRY_VERIFY(!reads.isEmpty());
        QCOMPARE(getParam(QStringLiteral("#777#"), commands), QStringLiteral("2"));
        QVERIFY(!m_player->scheduler()->started());
        QVERIFY(!reloaded());
    }
}

void TestVarnelleInput::clicksTouchesAndPointer()
{
    m_player->slotMouseClick();
    m_player->slotMouseClick();
    m_player->slotTouchEvent();
    m_player->slotMousePosition(12, 34);
    // Each click sends a running count as a string; the pointer position goes out as separate X
    // and Y calls.
    QCOMPARE(values(), QStringLiteral("mouseClick=[\"1\"]\nmouseClick=[\"2\"]\ntouchEvent=[1]\nmouseX=[12]\nmouseY=[34]\n"));
}

void TestVarnelleInput::launchUrlAndExit()
{
    QVERIFY(setParam(QStringLiteral("LINK_SERVER_URL"), QStringLiteral("https://link.example/"),
                     QStringLiteral("DATA/SETTINGS.txt")));
    m_player->slotLaunchUrl(QStringLiteral("https://app.example/"), 30);
    m_player->slotLaunchUrl(QStringLiteral("NULL"), 30);
    m_player->slotExitTablette();
    // The timeout in seconds reaches the screen in milliseconds (30 becomes "30000"); the exit
    // page is LINK_SERVER_URL + "zembo/exitTablette.html" with "0".
    QCOMPARE(values(), QStringLiteral("showMusique[\"qrc:/images/Short.mp3\"]\n"
                                      "showLocalSiteWebTactile[\"https://app.example/\",\"30000\"]\n"
                                      "startTactile[]\n"
                                      "showLocalSiteWebTactile[\"https://link.example/zembo/exitTablette.html\",\"0\"]\n"));
    QCOMPARE(m_player->screen().root()->property("urlExitTablette").toString(),
             QStringLiteral("https://link.example/zembo/exitTablette.html"));
}

void TestVarnelleInput::ticketPollAgainstServer()
{
    // The ticket server says "no" once, then "yes".
    TestHttpServer server;
    QVERIFY(server.listen());
    int asked = 0;
    // The counter makes the first answer false and every later one true.
    server.route("/", [&asked](const TestHttpRequest &) {
        return TestHttpRoute::ok(++asked >= 2 ? R"({"data":{"ifTicketsToCall":true}})"
                                              : R"({"data":{"ifTicketsToCall":false}})",
                                 "application/json");
    });
    m_tmp->writeFile(m_tmp->dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                     "URL_TICKETS=\"" + server.baseUrl().toUtf8() + "\"\r\n");
    QSignalSpy mouse(m_player.get(), &Varnelle::signalStartExecuteMouse);

    m_player->startEventsPoll(QStringLiteral("A7"));
    QTRY_VERIFY_WITH_TIMEOUT(values().contains(QStringLiteral("startTactile[]")), 15000);
    // Exactly two requests: polling stops once the server answers true.
    QCOMPARE(server.requests().size(), 2);
    // The agency passed to startEventsPoll is sent as the idAgency query item.
    QCOMPARE(server.requests().at(0).urlQuery().queryItemValue(QStringLiteral("idAgency")), QStringLiteral("A7"));
    QTest::qWait(1500); // resting while the web app is open
    QCOMPARE(server.requests().size(), 2);

    // Leaving the web app emits one mouse start and resumes polling, which produces the third
    // request.
    m_player->slotExit();
    QCOMPARE(mouse.size(), 1);
    QTRY_COMPARE(server.requests().size(), 3);
}

void TestVarnelleInput::lumeoStartKeepsScentLevel()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin bin;
    MediaFakes fakes(*m_tmp);
    // Switches this test to the LUMEO brand; cleanup restores the saved one.
    classVersion::MARQUE = QStringLiteral("LUMEO");
    const QString lumeo = QStringLiteral("DATA/LUMEO.txt");
    QVERIFY(setParam(QStringLiteral("Volume"), QStringLiteral("30"), lumeo));
    QVERIFY(setParam(QStringLiteral("Parfum"), QStringLiteral("40"), lumeo));
    QSignalSpy scent(m_player->controller(), &Controller::signalNewOlfactif);
    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);

    // Two player starts: the level read back must be the one requested.
    for (int start = 0; start < 2; ++start) {
        m_player->UpdateVarnelle();
        m_player->slotNomAffiche(QStringLiteral("Flamme@promo"));
        m_player->slotNomAffiche(QStringLiteral("Flamme@promo")); // once per start
    }
    // One scent signal per start, both carrying "20", while the file keeps Parfum at "40": the
    // requested level is not written back over the stored one.
    QCOMPARE(scent.size(), 2);
    QCOMPARE(scent.at(0).at(0).toString(), QStringLiteral("20"));
    QCOMPARE(scent.at(1).at(0).toString(), QStringLiteral("20"));
    QCOMPARE(getParam(QStringLiteral("Parfum"), lumeo), QStringLiteral("40"));
    // The start writes a Luminosite of "100" into the same file.
    QCOMPARE(getParam(QStringLiteral("Luminosite"), lumeo), QStringLiteral("100"));
    QVERIFY(!status.isEmpty());
    const QList<QVariant> first = status.at(0);
    QCOMPARE(first.at(0).toBool(), true);
    QCOMPARE(first.at(4).toInt(), 1); // mem_command
    // The stored volume of 30 reaches the mixer as a percentage and the device actions keep it.
    QTRY_VERIFY(bin.calls().contains(QStringLiteral("amixer set Master 30%")));
    QCOMPARE(m_player->deviceActions()->volume(), 30);
}

void TestVarnelleInput::otherBrandStartReportsStatus()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin bin;
    MediaFakes fakes(*m_tmp);
    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);
    // Under TALVO, the flame slide emits no status.
    m_player->slotNomAffiche(QStringLiteral("Flamme")); // other brands: no start-up here
    QVERIFY(status.isEmpty());
    m_player->slotNomAffiche(QStringLiteral("Accueil")); // a script still runs
    QVERIFY(status.isEmpty());
    // Waits until the flame script has finished and its step index is back to 0.
    QTRY_VERIFY(!m_player->flames()->running() && m_player->flames()->stepIndex() == 0);

    m_player->slotNomAffiche(QStringLiteral("Accueil"));
    QCOMPARE(status.size(), 1);
    // The first Accueil after the script reports one status with these ten values.
    QCOMPARE(status.at(0), (QList<QVariant>{true, 0, 0, 0, 3, 0, 0, 100, 0, 100}));
    // A second Accueil emits nothing more.
    m_player->slotNomAffiche(QStringLiteral("Accueil"));
    QCOMPARE(status.size(), 1);
}

// A reload during a flame slide: the first slide of the new start runs the
// start-up initialisation, not a later one.
void TestVarnelleInput::reloadForgetsFlameScript()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin bin;
    MediaFakes fakes(*m_tmp);
    m_player->slotNomAffiche(QStringLiteral("Flamme"));
    QVERIFY(m_player->flames()->running());

    // Reloading stops the running flame script.
    m_player->UpdateVarnelle();
    QVERIFY(!m_player->flames()->running());
    QSignalSpy status(m_player.get(), &Varnelle::signalStatus);
    m_player->slotNomAffiche(QStringLiteral("Accueil"));
    // The scheduler's start-once flag is set for the first slide after the reload, and that slide
    // reports one status.
    QVERIFY(m_player->scheduler()->isUneFoisAuDemarrage());
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.at(0).at(0).toBool(), true);
}

QTEST_MAIN(TestVarnelleInput)
#include "tst_varnelleinput.moc"
