/*
 * Qt Test cases for the FENDRA main window, each building a real window inside a fresh temporary
 * data folder that init creates and cleanup deletes. Tests inspect the window's timers, update
 * cycle state, layout, buttons, dialogs and network wiring through its accessors and slots. init
 * saves the global brand and fixes it to TALVO, and cleanup restores it, so every window is
 * constructed under a known brand. Other classVersion globals (WEBSOCKET, NOMDEDOMAINE) are
 * swapped per test and put back before the test can return. FakeBin and FakePrograms record or
 * script outside commands, DialogDriver answers modal boxes, and TestWebSocketServer plays the
 * command channel's server.
 */
#include "boxfile.h"
#include "channeloracle.h"
#include "classversion.h"
#include "controller.h"
#include "dialogdriver.h"
#include "fakebin.h"
#include "fakeprograms.h"
#include "fendra.h"
#include "pacfetcher.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testwebsocketserver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Each private slot is one test case run by QTEST_MAIN; slots with a _data twin run once per data
// row, and init and cleanup wrap every run.
class TestFendra : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructionStartsItsTimers();
    void configurationPushStartsTheCycle();
    void missingBoxFileTakesItsFactoryCopy();
    void brandSetsTheRelaunch_data();
    void brandSetsTheRelaunch();
    void fastStart_data();
    void fastStart();
    void resizeLaysOut();
    void setUpButtons_data();
    void setUpButtons();
    void quit_data();
    void quit();
    void messagePanel();
    void transferStatusReachesTheProxyMachine();
    void shortCodeViewLoaded();
    void waitKeepsEventsRunning();
    void commandChannelThroughTheWindow();
    void remoteCommandFileAddress();

private:
    // Recreated for every test so files written by one window's construction never reach the next
    // test.
    std::unique_ptr<TempDataDir> m_dir;
    // Brand in force before the test, kept so cleanup can undo both init's TALVO and the per-row
    // brand set by brandSetsTheRelaunch.
    QString m_brand;
};

void TestFendra::init()
{
    m_dir = std::make_unique<TempDataDir>();
    m_brand = classVersion::MARQUE;
    // The old value must be read before this overwrite, or cleanup would restore TALVO.
    classVersion::MARQUE = QStringLiteral("TALVO");
}

void TestFendra::cleanup()
{
    // Restored before the folder goes, mirroring init in reverse order.
    classVersion::MARQUE = m_brand;
    m_dir.reset();
}

// The heartbeat and the configuration push, and the channel's retry so that
// the channel opens however the program started.
void TestFendra::constructionStartsItsTimers()
{
    FENDRA window;
    struct Expected {
        const char *name;
        QTimer *timer;
        int interval;
        bool singleShot;
        bool active;
    };
    // Name, expected interval in ms, single-shot flag and running state right after construction;
    // only the watchdog, configuration and reconnect timers run before the cycle starts.
    const Expected timers[] = {
        {"guide", window.guideTimer(), 1000, false, false},
        {"remote command", window.remoteCommandTimer(), 1000, false, false},
        {"fast restart", window.fastRestartTimer(), 1000, false, false},
        {"pairing", window.pairingTimer(), 100, false, false},
        {"player information", window.playerInfoTimer(), 100, false, false},
        {"factory serial", window.factorySerialTimer(), 10, false, false},
        {"watchdog", window.watchdogTimer(), 10000, false, true},
        {"ping", window.pingTimer(), 80000, false, false},
        {"resolution", window.resolutionTimer(), 1000, false, false},
        {"resolution relaunch", window.resolutionRelaunchTimer(), 60000, true, false},
        {"configuration", window.configurationTimer(), 200, false, true},
        {"reconnect", window.reconnectTimer(), 60000, true, true},
        {"live debug", window.liveDebugTimer(), 100, false, false},
    };
    for (const Expected &t : timers) {
        QVERIFY2(t.timer, t.name);
        // Parented to the window, so each timer is deleted with it.
        QVERIFY2(t.timer->parent() == &window, t.name);
        QVERIFY2(t.timer->interval() == t.interval, t.name);
        QVERIFY2(t.timer->isSingleShot() == t.singleShot, t.name);
        QVERIFY2(t.timer->isActive() == t.active, t.name);
    }
    // Step 80 is where the cycle begins; previousStep -1 means no step has run yet, and the 10 and
    // 30 periods are the values before any power change.
    QCOMPARE(window.cycle().Indice_guide, 80);
    QCOMPARE(window.cycle().previousStep, -1);
    QCOMPARE(window.cycle().m_checkThreshold, 10);
    QCOMPARE(window.cycle().m_remoteCommandPeriod, 30);
    QCOMPARE(window.cycle().m_checkNow, quint8(1));
    QCOMPARE(window.errorReports(), quint8(1));
    QVERIFY(window.delay(0) && window.delay(1) && window.delay(2));
    // The data tree is in place before the cycle runs.
    QVERIFY(QFileInfo(m_dir->dataDir() + "FENDRA/DOWNLOAD/VIDEO").isDir());
    QVERIFY(QFileInfo(m_dir->dataDir() + "DATA/LOG").isDir());
    // The settings button only on a Raspberry Pi; the log area hidden.
    QVERIFY(window.settingsButton()->isHidden());
    QVERIFY(window.logArea()->isHidden());
    QVERIFY(window.coverLabel()->isHidden());
}

void TestFendra::configurationPushStartsTheCycle()
{
    FENDRA window;
    // The guide timer starts only once the 200 ms configuration push has run, and the push then
    // stops its own timer, so both states are checked after waiting.
    QTRY_VERIFY(window.guideTimer()->isActive());
    QVERIFY(!window.configurationTimer()->isActive());
    QCOMPARE(window.guideTimer()->interval(), 1000);
    // Identity step, then the proxy step, which ends at once off Windows,
    // then the hand-over to a provisioning guide.
    window.guideTimer()->setInterval(10);
    // Leaving both 80 and 81 shows the identity and proxy steps have completed.
    QTRY_VERIFY(window.cycle().Indice_guide != 80 && window.cycle().Indice_guide != 81);
    QVERIFY(QFile::exists(m_dir->dataDir() + "INFO.txt"));
    QVERIFY(!window.dateLabel()->text().isEmpty());
}

// Nothing the window builds first writes a box file that would keep the
// device's own copy out.
void TestFendra::missingBoxFileTakesItsFactoryCopy()
{
    // A device that lost its box file and kept the rest of its data folder.
    QVERIFY(QDir().mkpath(m_dir->dataDir() + "DATA/LOG"));
    m_dir->dataFile("BOX/DATA/BOX.orvik");
    // Written before the window exists, so the comparisons below show construction read these
    // values instead of replacing the file.
    QVERIFY(writeParamFileCrypt({{"MARQUE", "ACCOUNT", "NUMEROSERIE"}, {"TALVO", "ACME", "K0042"}},
                                "BOX/DATA/BOX.orvik"));
    FENDRA window;
    QCOMPARE(getParamCrypt(boxfile::NUMEROSERIE, boxfile::fileName), QStringLiteral("K0042"));
    QCOMPARE(getParamCrypt(boxfile::ACCOUNT, boxfile::fileName), QStringLiteral("ACME"));
}

void TestFendra::brandSetsTheRelaunch_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<int>("relaunch");
    // LUMEO disables the manual relaunch wait (0); any other brand gets 100.
    QTest::newRow("LUMEO") << "LUMEO" << 0;
    QTest::newRow("other brands") << "TALVO" << 100;
}

void TestFendra::brandSetsTheRelaunch()
{
    QFETCH(QString, brand);
    QFETCH(int, relaunch);
    // Set after init saved the original, so cleanup still restores it.
    classVersion::MARQUE = brand;
    FENDRA window;
    QCOMPARE(window.cycle().m_attenteRelanceManuel, relaunch);
}

void TestFendra::fastStart_data()
{
    QTest::addColumn<int>("fast");
    QTest::addColumn<bool>("started");
    // Only pass 2 changes anything: the guide timer starts at 10 ms and m_fastStart becomes 1;
    // pass 1 leaves the timer stopped at 1000 ms.
    QTest::newRow("1 does nothing") << 1 << false;
    QTest::newRow("2 starts at 10 ms") << 2 << true;
}

void TestFendra::fastStart()
{
    QFETCH(int, fast);
    QFETCH(bool, started);
    // A device without serial number meets the serial guide's failure box: closed at once.
    DialogDriver dialogs;
    FENDRA window;
    window.slotFastPass(fast);
    QCOMPARE(window.guideTimer()->isActive(), started);
    QCOMPARE(window.guideTimer()->interval(), started ? 10 : 1000);
    QCOMPARE(window.cycle().m_fastStart, quint8(started ? 1 : 0));
    if (!started)
        return;
    // The configuration push keeps the fast pace.
    QTRY_VERIFY(!window.configurationTimer()->isActive());
    QCOMPARE(window.guideTimer()->interval(), 10);
    QTRY_VERIFY(window.cycle().Indice_guide != 80 && window.cycle().Indice_guide != 81);
}

void TestFendra::resizeLaysOut()
{
    FENDRA window;
    // A 9000 x 9000 request is clamped to 1920 x 1080; the icon and font sizes below are the ones
    // derived for that clamped screen.
    window.slotResize(9000, 9000, 0);
    QCOMPARE(window.m_Largeur, 1920);
    QCOMPARE(window.m_Hauteur, 1080);
    QCOMPARE(window.settingsButton()->iconSize(), QSize(135, 135));
    QCOMPARE(window.factoryButton()->iconSize(), QSize(54, 54));
    QCOMPARE(window.firstMessageLabel()->font().pointSize(), 32);
    QCOMPARE(window.footerLabel()->font().family(), QStringLiteral("Arial"));
    // Portrait 1080 x 1920 gives a 360 x 640 picture, one third of each side.
    window.slotResize(1080, 1920, 0);
    QCOMPARE(window.layoutSizes().pictureWidth, 360);
    QCOMPARE(window.layoutSizes().pictureHeight, 640);
}

void TestFendra::setUpButtons_data()
{
    QTest::addColumn<bool>("factory");
    QTest::addColumn<int>("page");
    // The settings button asks for page 3 and the factory button for page 4 through signalButton.
    QTest::newRow("settings") << false << 3;
    QTest::newRow("factory") << true << 4;
}

void TestFendra::setUpButtons()
{
    QFETCH(bool, factory);
    QFETCH(int, page);
    FENDRA window;
    QSignalSpy pages(&window, &FENDRA::signalButton);
    QToolButton *pressed = factory ? window.factoryButton() : window.settingsButton();
    QToolButton *other = factory ? window.settingsButton() : window.factoryButton();
    pressed->click();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first().first().toInt(), page);
    // While its page is open the pressed button stays disabled and setupOpen reads 1; the other
    // button stays usable.
    QVERIFY(!pressed->isEnabled());
    QVERIFY(other->isEnabled());
    QCOMPARE(window.setupOpen(), quint8(1));

    // Each page has its own cancel slot, which re-enables the pressed button and clears setupOpen.
    if (factory)
        window.slotUsineAnnuler();
    else
        window.slotConfigurationAnnuler();
    QVERIFY(pressed->isEnabled());
    QCOMPARE(window.setupOpen(), quint8(0));
}

void TestFendra::quit_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("calls");
    // Box answer 1 cancels and nothing quits; answer 0 confirms, and only on Windows does it also
    // end the WARDEL service with taskkill.
    QTest::newRow("cancel keeps running") << "windows" << 1 << QStringList{};
    QTest::newRow("windows ends the companion service") << "windows" << 0
                                                        << QStringList{"taskkill /f /im WARDEL.exe"};
    QTest::newRow("ubuntu") << "ubuntu" << 0 << QStringList{};
}

void TestFendra::quit()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(int, answer);
    QFETCH(QStringList, calls);
    // Set before the window is built, so construction and the quit path see this platform.
    m_dir->setPlatform(platform);
    FakeBin fake;
    FENDRA window;
    int quits = 0;
    // Quitting is counted through the hook, letting the test check it.
    window.setQuitHook([&] { ++quits; });
    DialogDriver driver;
    driver.answerBox(answer);
    window.quitButton()->click();
    // Only the expected confirmation box may appear.
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(quits, answer == 0 ? 1 : 0);
    // The kill command may arrive after click() returns, so it is polled; with no call expected an
    // immediate check suffices.
    if (!calls.isEmpty())
        QTRY_COMPARE(fake.calls(), calls);
    else
        QCOMPARE(fake.calls(), calls);
}

void TestFendra::messagePanel()
{
    FENDRA window;
    window.slotResize(1920, 1080, 0);
    // The final true shows the log area along with the message; the later call with false hides it
    // again.
    window.ShowMessage(":/images/powerONOFF.png", "Veille", "22:00", true);
    QCOMPARE(window.firstMessageLabel()->text(), QStringLiteral("Veille"));
    QCOMPARE(window.secondMessageLabel()->text(), QStringLiteral("22:00"));
    QVERIFY(!window.powerPictureLabel()->isHidden());
    QVERIFY(!window.powerPictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    // At 1920 x 1080 the power picture is scaled to at most 384 pixels wide.
    QVERIFY(window.powerPictureLabel()->pixmap(Qt::ReturnByValue).width() <= 384);
    QVERIFY(!window.logArea()->isHidden());
    window.ShowMessage(":/images/powerONOFF.png", "", "", false);
    QVERIFY(window.logArea()->isHidden());
}

void TestFendra::transferStatusReachesTheProxyMachine()
{
    FENDRA window;
    // A download request from the PAC fetcher is forwarded once to the controller's signal, URL
    // unchanged.
    QSignalSpy downloads(window.controller(), &Controller::signalurltodownload);
    emit window.pacFetcher()->signalurltodownload("http://127.0.0.1:1/proxy.pac", "DATA/", 0);
    QCOMPARE(downloads.size(), 1);
    QCOMPARE(downloads.first().at(0).toString(), QStringLiteral("http://127.0.0.1:1/proxy.pac"));

    // slotSetHTTPStatus matches the flag by its name; an unknown name changes none of the checked
    // flags, so m_FLAG_FichierEnvoye stays 0.
    QMetaObject::invokeMethod(&window, "slotSetHTTPStatus", Q_ARG(QString, "m_FLAG_FichierTelecharge"), Q_ARG(int, 3));
    QMetaObject::invokeMethod(&window, "slotSetHTTPStatus", Q_ARG(QString, "m_FLAG_IndicConnect"), Q_ARG(int, 2));
    QMetaObject::invokeMethod(&window, "slotSetHTTPStatus", Q_ARG(QString, "unknown"), Q_ARG(int, 7));
    QCOMPARE(window.transferFlags().m_FLAG_FichierTelecharge, 3);
    QCOMPARE(window.transferFlags().m_FLAG_IndicConnect, 2);
    QCOMPARE(window.transferFlags().m_FLAG_FichierEnvoye, 0);
}

void TestFendra::shortCodeViewLoaded()
{
    FENDRA window;
    QVERIFY(window.shortCodeView()->isHidden());
    QQuickItem *root = window.shortCodeRoot();
    QVERIFY(root);
    // Placeholder code and serial shown before a box file gives real ones.
    QCOMPARE(root->property("code").toString(), QStringLiteral("----"));
    QCOMPARE(root->property("serial").toString(), QStringLiteral("NUMERO DE SERIE: XXXXX"));
    QVERIFY(root->property("adresseGestion").toString().startsWith("https://"));
}

void TestFendra::waitKeepsEventsRunning()
{
    FENDRA window;
    bool fired = false;
    // A zero-delay timer fires only if wait() keeps processing events while it waits.
    QTimer::singleShot(0, this, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    window.wait(50);
    QVERIFY(fired);
    // 45 rather than 50 allows for timer resolution.
    QVERIFY(clock.elapsed() >= 45);
}

void TestFendra::commandChannelThroughTheWindow()
{
    m_dir->dataFile(boxfile::fileName); // its folder
    // Account, serial and short code must reappear in the connection token checked below.
    QVERIFY(writeParamFileCrypt({{boxfile::ACCOUNT, boxfile::NUMEROSERIE, boxfile::SHORTCODE},
                                 {"ACME", "QO-000123", "x7Y"}},
                                boxfile::fileName));
    // The screenshot view's capture tool on a Linux PC.
    FakeBin fakeBin;
    FakePrograms fakes;
    // 200 x 100 capture; the screenshot sent back is expected at half that size.
    QImage screen(200, 100, QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    QVERIFY(screen.save(m_dir->root() + "/screen.png"));
    // The fake scrot copies the prepared image to its second argument, the output path.
    fakes.addScript("scrot", QStringLiteral("cp '%1' \"$2\"\n").arg(m_dir->root() + "/screen.png"));
    TestWebSocketServer server;
    QVERIFY(server.listen());
    const QString address = classVersion::WEBSOCKET;
    // The window reads this address when it connects; it is restored before QVERIFY so a failed
    // wait cannot leave it pointing at the test server.
    classVersion::WEBSOCKET = server.baseUrl();
    FENDRA window;
    window.slotResize(1920, 1080, 0);
    // State 2 must come back in the token's STATE field.
    window.cycle().m_state = 2;
    QSignalSpy states(&window, &FENDRA::signalWebSocket);
    QSignalSpy launches(&window, &FENDRA::signalLaunchUrl);
    QSignalSpy handedOn(&window, &FENDRA::signalSavToTcpSocket);
    // Lets the reconnect retry within the 15 s wait instead of after 60 s.
    window.reconnectTimer()->setInterval(10);
    const bool up = QTest::qWaitFor([&] { return window.cycle().m_webSocketUp == 1; }, 15000);
    classVersion::WEBSOCKET = address;
    QVERIFY(up);
    // The first signalWebSocket emission carries 1 when the channel opens.
    QCOMPARE(states.value(0).value(0).toInt(), 1);

    // The token carries the box file's identity and the window's size and version.
    const QByteArray token =
            QUrlQuery(server.requestUrls().value(0)).queryItemValue("token", QUrl::FullyDecoded).toLatin1();
    const QJsonObject data =
            QJsonDocument::fromJson(channeloracle::decipher(token)).object().value("data").toObject();
    QCOMPARE(data.value("NOMCOMPTE").toString(), QStringLiteral("ACME"));
    QCOMPARE(data.value("NUMEROSERIE").toString(), QStringLiteral("QO-000123"));
    QCOMPARE(data.value("SHORTLINK").toString(), QStringLiteral("x7Y"));
    QCOMPARE(data.value("RES").toString(), QStringLiteral("1920x1080"));
    QCOMPARE(data.value("BOX").toString(), classVersion::Version());
    QCOMPARE(data.value("STATE").toInt(), 2);

    // Commands reach the window's signals.
    server.sendText(channeloracle::incoming(R"({"command":"CMD","data":{"CMD":6,"URL":"https://a.test/","TPS":5}})"));
    server.sendText(channeloracle::incoming(R"({"command":"SAV","data":{"SAV":7,"URL":"u"}})"));
    QTRY_COMPARE(handedOn.size(), 1);
    QCOMPARE(launches.value(0), (QVariantList{"https://a.test/", 5}));
    QCOMPARE(handedOn.value(0), (QVariantList{7, "u"}));

    // A screenshot asked for by the server comes back to it as a JPEG.
    server.sendText(channeloracle::incoming(R"({"command":"SAV","data":{"SAV":2}})"));
    QJsonObject image;
    int seen = 0;
    const auto imageArrived = [&] {
        // seen persists across polls, so each binary frame is decoded once however often qWaitFor
        // calls the lambda.
        for (; seen < server.binaryMessages().size(); ++seen) {
            const QJsonObject frame = channeloracle::decodeFrame(server.binaryMessages().at(seen));
            if (frame.value("command") == "DEBUG" && frame.value("data").toObject().value("DEBUG") == 3)
                image = frame.value("data").toObject();
        }
        return !image.isEmpty();
    };
    QVERIFY(QTest::qWaitFor(imageArrived, 15000));
    const QByteArray jpeg = QByteArray::fromBase64(image.value("MESSAGE").toString().toLatin1());
    // The 200 x 100 capture returns as 100 x 50.
    QCOMPARE(QImage::fromData(jpeg, "JPG").size(), QSize(100, 50));
}

// The remote command file comes from the device's folder on the server; the
// account and serial stay one path segment each, whatever they hold.
void TestFendra::remoteCommandFileAddress()
{
    m_dir->dataFile(boxfile::fileName); // its folder
    // Account and serial hold space, #, ?, &, + and %, each of which would otherwise split or end
    // a URL path.
    QVERIFY(writeParamFileCrypt({{boxfile::ACCOUNT, boxfile::NUMEROSERIE}, {"Nord #2?&+%", "K 42#"}},
                                boxfile::fileName));
    const QString domain = classVersion::NOMDEDOMAINE;
    classVersion::NOMDEDOMAINE = QStringLiteral("http://127.0.0.1:1/");
    // Puts the domain back on every exit, including a failed comparison.
    const auto restore = qScopeGuard([domain] { classVersion::NOMDEDOMAINE = domain; });
    FENDRA window;
    window.configurationTimer()->stop(); // the update cycle stays idle
    // Step 91 is the idle step that runs the remote command poll.
    window.cycle().Indice_guide = 91;
    // After prepareAt ticks the poll has built its download address in m_urlDownload.
    for (int tick = 0; tick < RemoteCommandPoll::prepareAt; ++tick)
        window.remoteCommands().tick();
    const QString address = window.cycle().m_urlDownload;
    // Each reserved character is percent-encoded: space to %20, # to %23, ? to %3F, & to %26, + to
    // %2B and % to %25, under /zembo/ with the qo_ prefix on the account.
    QCOMPARE(address, QStringLiteral("http://127.0.0.1:1/zembo/qo_Nord%20%232%3F%26%2B%25/K%2042%23/COMMAND.orvik"));
    const QUrl url(address);
    QVERIFY(url.isValid());
    // Because ? and # are encoded, neither starts a query or fragment.
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QCOMPARE(url.path(QUrl::FullyDecoded), QStringLiteral("/zembo/qo_Nord #2?&+%/K 42#/COMMAND.orvik"));
}

QTEST_MAIN(TestFendra)
#include "tst_fendra.moc"
