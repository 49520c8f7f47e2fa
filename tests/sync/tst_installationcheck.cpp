/*
 * Drives InstallationCheck through its numbered steps, with every outside effect replaced by a
 * lambda in Harness that records log lines, icons, system commands and cycle steps. Each test
 * builds a fresh Harness and sets the inputs the hooks return: download flag and speed, camera
 * state, window height or address. It then ticks the check with runTo until a step number is
 * reached and inspects results(), the log and the hook flags. init saves the classVersion globals
 * that tests overwrite and cleanup puts them back, so one test's domain, tray or geometry values
 * never reach the next. The production-server and HDMI-CEC tests use a local ManagementServer and
 * a fake cec-client script.
 */
#include "classversion.h"
#include "controller.h"
#include "fakebin.h"
#include "installationcheck.h"
#include "managementserver.h"
#include "tempdatadir.h"
#include "tickuntil.h"
#include "transferflags.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The check with what the window would give it: a recorded log, icons and
// steps, and a real process for the HDMI-CEC probe.
struct Harness {
    // Every hook set in the constructor reads or writes the fields of this Harness, so a test
    // changes an input just by setting a field before ticking.
    InstallationCheck check;
    QStringList log;
    QStringList commands;
    QList<int> cycleSteps;
    // Returned by the address hook; emptyAddressRetriesThenReports swaps in an empty string and
    // "NULL" to take the retry path.
    QString address = QStringLiteral("192.168.1.20");
    QString speedIcon, cameraIcon, cecIcon, box;
    // Value the polled download flag reports: with 2 the check goes on to the speed bands, while
    // failedDownloadReportsNotConnected sets 3 to reach the not-connected report.
    int flag = 2;
    // Bytes per second as the hook returns it; the check shows it divided by 1000, so 2500000
    // becomes 2500ko/s.
    int speed = 0;
    bool cameraOk = false;
    // On Windows this is compared with classVersion::SCREENH: 1050 against "1080" stops the
    // program unless SCREENH is "-1".
    int height = 1080;
    int indicator = 0;
    bool quit = false;
    bool companionStopped = false;
    // Counts calls to the accessPoint hook, which answers false on the first call and true from
    // the second on, so a test can see the check asked again.
    int accessPointCalls = 0;
    bool webSocket = false;
    QProcess cec;
    QString cecOutput;
    bool cecDone = false;

    Harness()
    {
        // Merged channels put the probe's error output into cecOutput too, so text printed on
        // either stream reaches the check.
        cec.setProcessChannelMode(QProcess::MergedChannels);
        // Output is appended as it arrives, so the check can poll a partial answer before the
        // process ends.
        QObject::connect(&cec, &QProcess::readyReadStandardOutput,
                         [this] { cecOutput += QString::fromUtf8(cec.readAllStandardOutput()); });
        QObject::connect(&cec, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                         [this](int, QProcess::ExitStatus) { cecDone = true; });
        InstallationCheck::Hooks &h = check.hooks;
        h.listSsid = [] { return true; };
        h.accessPoint = [this] { return ++accessPointCalls >= 2; };
        h.address = [this] { return address; };
        h.logLine = [this](const QString &html) { log << html; };
        h.speedIcon = [this](const QString &text) { speedIcon = text; };
        h.cameraIcon = [this](const QString &text) { cameraIcon = text; };
        h.cecIcon = [this](const QString &text) { cecIcon = text; };
        h.downloadFlag = [this] { return flag; };
        h.downloadSpeed = [this] { return speed; };
        h.setNetworkIndicator = [this](int value) { indicator = value; };
        h.connectWebSocket = [this] { webSocket = true; };
        h.cameraOk = [this] { return cameraOk; };
        // Clears the previous answer and done flag before starting, so a later probe is never
        // judged on an earlier one's output.
        h.startCec = [this](const QString &program, const QStringList &arguments) {
            cecOutput.clear();
            cecDone = false;
            cec.start(program, arguments);
        };
        h.cecDone = [this] { return cecDone; };
        h.cecOutput = [this] { return cecOutput; };
        h.windowHeight = [this] { return height; };
        h.notConnectedBox = [this](const QString &text) { box = text; };
        h.setCycleStep = [this](int step) { cycleSteps << step; };
        h.systemCommand = [this](const QString &command) { commands << command; };
        h.stopCompanionOnWindows = [this] { companionStopped = true; };
        h.quit = [this] { quit = true; };
        // 20 ms retry and stop waits keep the retry and shutdown paths from slowing the suite; the
        // download and CEC limits are set per test instead.
        check.m_retryMs = 20;
        check.m_stopMs = 20;
    }
    ~Harness()
    {
        // A probe still running, such as the time-out row's sleep 5, is killed and reaped here so
        // QProcess is not destroyed while its child runs.
        if (cec.state() != QProcess::NotRunning) {
            cec.kill();
            cec.waitForFinished(2000);
        }
    }
    // Calls the check until it reaches `step` or answers true.
    bool runTo(int step)
    {
        // Stopping on verificationInstallation() as well keeps a check that finishes before
        // reaching step from being ticked for nothing; the return value says which of the two
        // happened.
        tickUntil([&] { return check.step() == step || check.verificationInstallation(); });
        return check.step() == step;
    }
    bool finish()
    {
        return tickUntil([&] { return check.verificationInstallation(); });
    }
};

class TestInstallationCheck : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void speedBands_data();
    void speedBands();
    void speedTestAgainstTheProductionServer();
    void failedDownloadReportsNotConnected();
    void camera_data();
    void camera();
    void cec_data();
    void cec();
    void windowsTrayAndHeight_data();
    void windowsTrayAndHeight();
    void emptyAddressRetriesThenReports();

private:
    // Created afresh in init and dropped in cleanup, so each test has its own data folder and fake
    // programs.
    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<FakeBin> m_fake;
    // Copies of the classVersion globals taken in init and written back in cleanup.
    QString m_production, m_domain, m_tray, m_moveX, m_moveY, m_screenW, m_screenH;
};

void TestInstallationCheck::init()
{
    // Every test starts on the "android" platform; cec and windowsTrayAndHeight switch it with
    // setPlatform before building their Harness.
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("android"));
    m_fake = std::make_unique<FakeBin>();
    m_production = classVersion::NOMDEDOMAINEPRODUCTION;
    m_domain = classVersion::NOMDEDOMAINE;
    m_tray = classVersion::SYSTEMTRAYTIME;
    m_moveX = classVersion::MOVEX;
    m_moveY = classVersion::MOVEY;
    m_screenW = classVersion::SCREENW;
    m_screenH = classVersion::SCREENH;
}

void TestInstallationCheck::cleanup()
{
    // QtTest calls cleanup after each test function even when it fails, so a failing row still
    // leaves the globals restored.
    classVersion::NOMDEDOMAINEPRODUCTION = m_production;
    classVersion::NOMDEDOMAINE = m_domain;
    classVersion::SYSTEMTRAYTIME = m_tray;
    classVersion::MOVEX = m_moveX;
    classVersion::MOVEY = m_moveY;
    classVersion::SCREENW = m_screenW;
    classVersion::SCREENH = m_screenH;
    m_fake.reset();
    m_dir.reset();
}

// The rows sit on each side of the band limits: 2001000 is excellent while 2000000 is only
// correct, and 501000 is correct while 400000 is not very good. A speed of 0 gives a failed
// heading instead of a Vitesse line.
void TestInstallationCheck::speedBands_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("speedLine");
    QTest::addColumn<QString>("bandLine");
    const auto line = [](InstallationCheck::Kind kind, const char *text) {
        return InstallationCheck::line(kind, QString::fromUtf8(text));
    };
    QTest::newRow("excellent") << 2500000 << line(InstallationCheck::Heading, "Vitesse=2500ko/s </strong></em>")
                               << line(InstallationCheck::Passed, "Votre vitesse est excellente");
    QTest::newRow("lowest excellent") << 2001000 << line(InstallationCheck::Heading, "Vitesse=2001ko/s </strong></em>")
                                      << line(InstallationCheck::Passed, "Votre vitesse est excellente");
    QTest::newRow("correct") << 2000000 << line(InstallationCheck::Heading, "Vitesse=2000ko/s </strong></em>")
                             << line(InstallationCheck::Medium, "Votre vitesse est correct");
    QTest::newRow("lowest correct") << 501000 << line(InstallationCheck::Heading, "Vitesse=501ko/s </strong></em>")
                                    << line(InstallationCheck::Medium, "Votre vitesse est correct");
    QTest::newRow("not very good") << 400000 << line(InstallationCheck::Heading, "Vitesse=400ko/s </strong></em>")
                                   << line(InstallationCheck::Failed, "Votre vitesse n'est pas très bonne");
    QTest::newRow("none") << 0 << line(InstallationCheck::Failed, "Problème de vitesse de téléchargement")
                          << line(InstallationCheck::Failed, "Votre vitesse n'est pas bonne");
}

// The speed heading and its band, in the log and in the list; the channel
// opens after them.
void TestInstallationCheck::speedBands()
{
    QFETCH(int, speed);
    QFETCH(QString, speedLine);
    QFETCH(QString, bandLine);
    Harness h;
    h.speed = speed;
    // By step 8 the web-socket hook must have run and the last two results must be the speed
    // heading and its band.
    QVERIFY(h.runTo(8));
    QVERIFY(h.webSocket);
    const QStringList results = h.check.results();
    QCOMPARE(results.mid(results.size() - 2), (QStringList{speedLine, bandLine}));
    // Worked case: 2500000 gives "2500ko/s"; for 0 the icon text is expected to stay empty.
    QCOMPARE(h.speedIcon, speed ? QStringLiteral("%1ko/s").arg(speed / 1000) : QString());
    QVERIFY(h.log.contains(speedLine));
    // A passing download leaves the network indicator at 0, where the not-connected tests expect
    // 1.
    QCOMPARE(h.indicator, 0);
    QVERIFY(h.finish());
}

// The test picture comes from the production server through the transfer
// thread; its speed and the folder check reach the list.
void TestInstallationCheck::speedTestAgainstTheProductionServer()
{
    // A local server stands in for the production domain, and both domain globals point at it
    // until cleanup restores them.
    ManagementServer server;
    QVERIFY(server.listen());
    server.setSpeedTestPicture();
    classVersion::NOMDEDOMAINEPRODUCTION = server.domain();
    classVersion::NOMDEDOMAINE = server.domain();
    Controller controller;
    TransferFlags flags;
    // Transfer results come back as signalHTTPStatus name-value pairs stored into flags, which the
    // download hooks below read.
    connect(&controller, &Controller::signalHTTPStatus, [&flags](const QString &name, int value) { flags.set(name, value); });
    Harness h;
    h.check.hooks.download = [&](const QString &url, const QString &destination) {
        // The flag is set to 1 before the request goes out, and the check polls it through
        // downloadFlag until a signalHTTPStatus pair stores a new value.
        flags.m_FLAG_FichierTelecharge = 1;
        emit controller.signalurltodownload(url, destination, 0);
    };
    h.check.hooks.downloadFlag = [&flags] { return flags.m_FLAG_FichierTelecharge; };
    h.check.hooks.downloadSpeed = [&flags] { return flags.m_FLAG_VitesseFichier; };
    // The wait for the download is counted in calls, one a second from the
    // cycle: at the harness's pace (5 ms) it keeps its designed length.
    h.check.m_downloadLimitCalls *= 1000 / 5;
    // By step 7 the picture must have been fetched exactly once, saved in the data folder and
    // measured, with the Vitesse line last in the results.
    QVERIFY(h.runTo(7));
    QCOMPARE(server.requests(ManagementServer::speedTestPicture()).size(), 1);
    QVERIFY(QFile::exists(m_dir->dataFile(QStringLiteral("FENDRA/TALVOPaysage-TestVitesse.png"))));
    QVERIFY(flags.m_FLAG_VitesseFichier > 0);
    const QStringList results = h.check.results();
    QVERIFY(results.contains(InstallationCheck::line(InstallationCheck::Passed, QStringLiteral("Adresse IP correct"))));
    QVERIFY(results.contains(
        InstallationCheck::line(InstallationCheck::Passed, QStringLiteral("Les dossiers sont conformes"))));
    QVERIFY(results.contains(InstallationCheck::line(
        InstallationCheck::Heading,
        QStringLiteral("Vérification de la qualité de votre connexion sur le serveur ") + server.domain())));
    QVERIFY(results.last().contains(QStringLiteral("Vitesse=")));
    // The folder check must leave no Test entry behind in the data folder.
    QVERIFY(!QFile::exists(m_dir->dataFile(QStringLiteral("Test"))));
}

// A failed download goes straight to the not-connected report, after the
// access-point hand-off; later calls repeat that report.
void TestInstallationCheck::failedDownloadReportsNotConnected()
{
    Harness h;
    h.flag = 3;
    // The list is sent as a QStringList in the signal's first argument, which is read back below.
    QSignalSpy list(&h.check, &InstallationCheck::signalMessageBluetooth);
    QVERIFY(h.finish());
    // The report ends at step 110, and two accessPoint calls show the check asked until the hook
    // answered true.
    QCOMPARE(h.check.step(), 110);
    QCOMPARE(h.accessPointCalls, 2);
    const QString notConnected = QStringLiteral("ATTENTION: Votre boîtier n'est pas connecté");
    QCOMPARE(h.box, notConnected);
    QCOMPARE(h.indicator, 1);
    // One emission only, whose last two entries are the failed-download line and the not-connected
    // text.
    QCOMPARE(list.size(), 1);
    const QStringList sent = list.first().first().toStringList();
    QCOMPARE(sent.mid(sent.size() - 2),
             (QStringList{InstallationCheck::line(InstallationCheck::Failed, QStringLiteral("Problème de téléchargement")),
                          notConnected}));
    // The markup itself, written out once rather than built by the code under test.
    QCOMPARE(sent.at(sent.size() - 2),
             QStringLiteral("<em><font color=\"red\"><strong>Problème de téléchargement</strong></em>"));
}

void TestInstallationCheck::camera_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("expected");
    // The none-configured row has connected set to true yet still expects OFF and a heading, so
    // without IVREL.txt the line does not follow cameraOk; a silent camera leaves the icon text
    // empty.
    QTest::newRow("none configured") << false << true << "OFF"
                                     << InstallationCheck::line(InstallationCheck::Heading,
                                                                QStringLiteral("Aucune Ivrel configurée"));
    QTest::newRow("connected") << true << true << "ON"
                               << InstallationCheck::line(InstallationCheck::Passed,
                                                          QStringLiteral("La connexion à la Ivrel est bonne"));
    QTest::newRow("silent") << true << false << ""
                            << InstallationCheck::line(InstallationCheck::Failed,
                                                       QStringLiteral("La connexion à la Ivrel n'est pas bonne"));
}

void TestInstallationCheck::camera()
{
    QFETCH(bool, configured);
    QFETCH(bool, connected);
    QFETCH(QString, icon);
    QFETCH(QString, expected);
    // Only configured rows get an IVREL.txt holding an #IP# entry.
    if (configured)
        m_dir->writeFile(m_dir->dataFile(QStringLiteral("DATA/IVREL.txt")), "#IP#=\"127.0.0.1\"\r\n");
    Harness h;
    h.speed = 2500000;
    h.cameraOk = connected;
    // At step 10 the camera line must be the last result.
    QVERIFY(h.runTo(10));
    QCOMPARE(h.check.results().last(), expected);
    QCOMPARE(h.cameraIcon, icon);
}

void TestInstallationCheck::cec_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("limitMs");
    // The answers row prints a device, the no-device row a failure text, and the time-out row
    // sleeps 5 seconds against a 300 ms limit.
    QTest::newRow("answers") << QByteArray("printf 'opening a connection\\n'\nprintf 'device #0: TV\\naddress: 0.0.0.0\\n'\n")
                             << "ON"
                             << InstallationCheck::line(InstallationCheck::Passed,
                                                        QStringLiteral("Le contôle de l'Hdmi CEC est activé"))
                             << 10000;
    QTest::newRow("no device") << QByteArray("echo 'no device found'\n") << "OFF"
                               << InstallationCheck::line(InstallationCheck::Heading,
                                                          QStringLiteral("Le contôle de l'Hdmi CEC n'est pas activé"))
                               << 10000;
    QTest::newRow("time-out") << QByteArray("exec sleep 5\n") << "OFF"
                              << InstallationCheck::line(
                                     InstallationCheck::Heading,
                                     QStringLiteral("Le contôle de l'Hdmi CEC n'est pas activé (tps dépassé)"))
                              << 300;
}

// The scan goes to cec-client through bash on the Linux kinds.
void TestInstallationCheck::cec()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, icon);
    QFETCH(QString, expected);
    QFETCH(int, limitMs);
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_dir->setPlatform(QStringLiteral("raspberry4"));
    // The fake appends its own command line to the file named by KORVO_FAKEBIN_LOG, reads standard
    // input until it is closed, then runs the row's script.
    m_fake->addProgram(QStringLiteral("cec-client"),
                       "#!/bin/sh\nprintf '%s\\n' \"cec-client $*\" >> \"$KORVO_FAKEBIN_LOG\"\ncat >/dev/null\n" + script);
    Harness h;
    h.speed = 2500000;
    // m_cecMs bounds the wait for the probe: 10000 ms leaves the quick scripts time to answer,
    // while 300 ms makes sleep 5 run out.
    h.check.m_cecMs = limitMs;
    bool stopped = false;
    // stopLoading must be called on the way to step 12.
    h.check.hooks.stopLoading = [&stopped] { stopped = true; };
    QVERIFY(h.runTo(12));
    QVERIFY(stopped);
    QCOMPARE(h.check.results().last(), expected);
    QCOMPARE(h.cecIcon, icon);
    // QTRY_COMPARE retries because the fake's log line may land after the check has moved on;
    // exactly one call with -s -d 1 is expected.
    QTRY_COMPARE(m_fake->calls(), QStringList{QStringLiteral("cec-client -s -d 1")});
    QVERIFY(h.finish());
}

void TestInstallationCheck::windowsTrayAndHeight_data()
{
    QTest::addColumn<QString>("tray");
    QTest::addColumn<QString>("screenH");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("trayLine");
    QTest::addColumn<bool>("stops");
    const QString on = InstallationCheck::line(
        InstallationCheck::Passed,
        QStringLiteral("L'icône dans la barre des notifications est activée</strong></em> (60)"));
    const QString off = InstallationCheck::line(
        InstallationCheck::Heading, QStringLiteral("L'icône dans la barre des notifications n'est pas activée"));
    // The tray value appears in the passed line as (60), and "0" gives the not-activated heading
    // instead. Only 1050 against SCREENH "1080" stops the program; with SCREENH "-1" the same
    // mismatch is let through.
    QTest::newRow("height matches") << "60" << "1080" << 1080 << on << false;
    QTest::newRow("tray off") << "0" << "1080" << 1080 << off << false;
    QTest::newRow("height differs") << "60" << "1080" << 1050 << on << true;
    QTest::newRow("no geometry") << "60" << "-1" << 1050 << on << false;
}

// On Windows a window whose height is not the configured one stops the
// companion service and the program.
void TestInstallationCheck::windowsTrayAndHeight()
{
    QFETCH(QString, tray);
    QFETCH(QString, screenH);
    QFETCH(int, height);
    QFETCH(QString, trayLine);
    QFETCH(bool, stops);
    m_dir->setPlatform(QStringLiteral("windows"));
    classVersion::SYSTEMTRAYTIME = tray;
    classVersion::MOVEX = QStringLiteral("0");
    classVersion::MOVEY = QStringLiteral("0");
    classVersion::SCREENW = QStringLiteral("1920");
    classVersion::SCREENH = screenH;
    Harness h;
    h.speed = 2500000;
    h.height = height;
    // At step 11 the tray line must be the last result.
    QVERIFY(h.runTo(11));
    QCOMPARE(h.check.results().last(), trayLine);
    if (!stops) {
        // Without a stop the check finishes at step 12 and leaves the companion service running.
        QVERIFY(h.finish());
        QCOMPARE(h.check.step(), 12);
        QVERIFY(!h.companionStopped);
        return;
    }
    // The mismatch leads to step 302, logs the countdown and the dimension failure, stops the
    // companion through its hook rather than a system command, and quits while the check still
    // answers false.
    QVERIFY(h.runTo(302));
    QVERIFY(h.log.contains(QStringLiteral("Arrêt dans 5 secondes...")));
    QVERIFY(h.log.contains(InstallationCheck::line(
        InstallationCheck::Failed, QStringLiteral("Problèmes sur les dimensions détectés. L'application va s'arrêter "))));
    QVERIFY(h.companionStopped);
    QVERIFY(h.commands.isEmpty());
    QVERIFY(!h.check.verificationInstallation());
    QVERIFY(h.quit);
}

// No address: twice back to the identity step, then the not-connected report.
void TestInstallationCheck::emptyAddressRetriesThenReports()
{
    // Both an empty address and the text "NULL" count as no address.
    for (const QString &address : {QString(), QStringLiteral("NULL")}) {
        Harness h;
        h.address = address;
        QSignalSpy list(&h.check, &InstallationCheck::signalMessageBluetooth);
        bool reset = false;
        h.check.hooks.resetAccessPoint = [&reset] { reset = true; };
        // Each pass goes through step 201 back to step 0 and records one cycle step of 80.
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY(h.runTo(201));
            QVERIFY(h.runTo(0));
            QCOMPARE(h.cycleSteps.size(), pass + 1);
        }
        QVERIFY(reset);
        QCOMPARE(h.cycleSteps, (QList<int>{80, 80}));
        // After two retries the check goes on to the not-connected report at step 110, with the
        // reconnection message logged three times, the address failure first in the results and
        // one list sent.
        QCOMPARE(h.check.retries(), 2);
        QVERIFY(h.finish());
        QCOMPARE(h.check.step(), 110);
        QCOMPARE(h.log.count(QStringLiteral("Tentative de reconnexion dans 10 secondes...")), 3);
        QCOMPARE(h.check.results().first(),
                 InstallationCheck::line(InstallationCheck::Failed, QStringLiteral("Problème d'adresse IP!!!")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(h.indicator, 1);
    }
}

QTEST_MAIN(TestInstallationCheck)
#include "tst_installationcheck.moc"
