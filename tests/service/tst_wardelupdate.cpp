/*
 * Drives the WARDEL service's update search by hand against a loopback HTTPS server and checks
 * which step it ends on, which version it records and what it reports. UpdateDevice builds the
 * data folder, the encrypted parameter files and the server. It also sets the process-wide
 * classVersion fields, which its destructor clears. The test CA is trusted in the default TLS
 * configuration from initTestCase until cleanupTestCase, and a fresh LogCatcher is made around
 * each test. Further tests cover parsing the remote-access ID, accepting the licence in its config
 * file, the provisioning command sequence recorded by a fake sudo, and the restart of the VPN stop
 * timer.
 */
#include "classversion.h"
#include "companioncommand.h"
#include "fakebin.h"
#include "logcatcher.h"
#include "settings.h"
#include "tararchive.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"
#include "tickuntil.h"
#include "updatedescriptor.h"
#include "wardel.h"
#include "wardeltestkit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using namespace wardeltest;

namespace {

// Written into SETTINGS.txt by UpdateDevice; provisioning expects it on the passwd command line
// and checks it never appears in any log message.
const QString kPassword = QStringLiteral("Secr3tPass");
// The pause between two ticks given by hand.
constexpr int kHandTickMs = 5;

// A device whose update server runs over TLS on the loopback.
struct UpdateDevice
{
    // The server is constructed from the test CA's certificate and key, so its HTTPS answers are
    // accepted once initTestCase has trusted that CA.
    explicit UpdateDevice(const TestCa &ca)
        : tmp(QStringLiteral("ubuntu")),
          server(ca.serverCertificate(), ca.serverKey())
    {
        // The log folder must exist because report() reads the transfer report from it.
        QDir().mkpath(tmp.dataDir() + QStringLiteral("DATA/LOG"));
        QDir().mkpath(tmp.dataDir() + QStringLiteral("TEMP"));
        // The device starts at V1.00; failing rows expect this value to remain, and
        // versionAlreadyInstalled serves the same value to stop the search.
        writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE", "VERSION"}, {"acme", "1500", "V1.00"}},
                            QStringLiteral("DATA/BOX.orvik"));
        // Listening comes before the settings and classVersion are written, so both are built from
        // the base URL of the listening server.
        server.listen();
        // Every upload the machine sends is answered with a plain OK.
        server.route("/zembo/upload.php", TestHttpRoute::ok("OK", "text/plain"));
        tmp.writeFile(tmp.dataDir() + QStringLiteral("DATA/SETTINGS.txt"),
                      "URL_MAJ_WARDEL=\"" + server.baseUrl().toUtf8() + "\"\r\nMOT_DE_PASSE_TEAMVIEWER=\""
                          + kPassword.toUtf8() + "\"\r\n");
        // These are static fields shared by the whole process; the destructor clears them so no
        // later test sees this server's address.
        classVersion::NOMDEDOMAINE = server.baseUrl() + QLatin1Char('/');
        classVersion::MARQUE = QStringLiteral("TALVO-PRO");
    }
    ~UpdateDevice()
    {
        classVersion::NOMDEDOMAINE.clear();
        classVersion::MARQUE.clear();
    }

    // The descriptor of one entry for every serial.
    void serveDescriptor(const QString &version, const QString &checksum, const QString &link)
    {
        // The descriptor is first written encrypted to a local file, and its bytes are then served
        // at the update path; ALL makes the single entry apply to every serial.
        QVERIFY(writeParamFileCrypt(updateDescriptor({"ALL"}, version, checksum, link), QStringLiteral("served.qo")));
        // The route holds the bytes read now, so a descriptor served later replaces this one.
        server.route("/zembo/UPDATE_SYST_UBUNTU/update.qo",
                     TestHttpRoute::ok(TempDataDir::readFile(tmp.dataDir() + QStringLiteral("served.qo"))));
    }

    // A tar archive holding `files` (name, body), served at /files/<name>.
    QByteArray servePackage(const QString &name, const QList<QPair<QString, QByteArray>> &files)
    {
        // The archive is built under the temporary root; callers hash the returned bytes to put
        // the MD5 into the descriptor.
        const QByteArray bytes = tarArchive(tmp.root(), files);
        server.route("/files/" + name.toUtf8(), TestHttpRoute::ok(bytes));
        return bytes;
    }

    // Points at the same host as the update server, which packageOnlyFromTheUpdateServer relies on
    // when it rewrites the host.
    QString link(const QString &name) const { return server.url(QStringLiteral("files/") + name); }
    QString report() const { return QString::fromUtf8(TempDataDir::readFile(tmp.dataDir() + "DATA/LOG/ftp-report.orvik")); }
    QString boxVersion() const { return getParamCrypt(QStringLiteral("VERSION"), QStringLiteral("DATA/BOX.orvik")); }

    TempDataDir tmp;
    TestHttpsServer server;
};

// The slot is called by name through the meta-object system, so one call is one step of the main
// machine, run synchronously on this thread.
void tickMain(WARDEL &wardel)
{
    QMetaObject::invokeMethod(&wardel, "GuideUpdate");
}

// Idle, then the search asked for by the command file.
void startSearch(WARDEL &wardel)
{
    // Hour-long intervals keep the machine's own timers from firing during a test, so only hand
    // ticks move it.
    wardel.setTimerIntervals(3600000, 3600000, 3600000);
    wardel.setRemoteCommandPeriod(1000000);
    // The first two delays are the pauses at step 341 (before the package is looked for) and step
    // 344 (before unpacking); the third bounds the installer, which the 300 ms installer row shows
    // ends at 65.
    wardel.setUpdateDelays(20, 20, 120000);
    wardel.setWaitTicks(waitTicksAt(kHandTickMs));
    // The command file asks for the search; ticking goes on for at most 10 s until the machine
    // reaches step 310.
    QVERIFY(companion::setCommand(QStringLiteral("RESEARCHSYST")));
    QElapsedTimer clock;
    clock.start();
    while (wardel.mainStep() != 310 && clock.elapsed() < 10000)
        tickMain(wardel);
    QCOMPARE(wardel.mainStep(), 310);
}

// Ticks the main machine through the search until it reaches one of `ends`;
// the step reached.
int runSearchUntil(WARDEL &wardel, const QList<int> &ends)
{
    // The step is checked before each tick, so a step already in `ends` is returned without
    // ticking again.
    tickUntil([&] {
        if (ends.contains(wardel.mainStep()))
            return true;
        tickMain(wardel);
        return false;
    }, 60000, kHandTickMs);
    return wardel.mainStep();
}

QString md5(const QByteArray &bytes)
{
    // Upper-case hex; the lower-case row still ends at 60, so the machine compares the checksum
    // case by case.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace

class TestWardelUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchAndInstall_data();
    void searchAndInstall();
    void versionAlreadyInstalled();
    void packageOnlyFromTheUpdateServer_data();
    void packageOnlyFromTheUpdateServer();
    void pausesBeforeThePackage_data();
    void pausesBeforeThePackage();
    void installer_data();
    void installer();
    void teamViewerId_data();
    void teamViewerId();
    void licenceAgreement();
    void provisioning_data();
    void provisioning();
    void vpnStopRestartedBySecondStart();

private:
    // Created in init and reset in cleanup, so anyContains only sees messages from the current
    // test.
    std::unique_ptr<LogCatcher> m_log;
    std::unique_ptr<TestCa> m_ca;
    // The default TLS configuration from before the test CA was trusted; cleanupTestCase puts it
    // back.
    QSslConfiguration m_previousTls;
};

void TestWardelUpdate::initTestCase()
{
    m_ca = std::make_unique<TestCa>();
    QVERIFY2(m_ca->isValid(), qPrintable(m_ca->error()));
    m_previousTls = m_ca->trustInDefaultConfiguration();
}

void TestWardelUpdate::cleanupTestCase()
{
    QSslConfiguration::setDefaultConfiguration(m_previousTls);
}

void TestWardelUpdate::init()
{
    m_log = std::make_unique<LogCatcher>();
}

void TestWardelUpdate::cleanup()
{
    m_log.reset();
}

void TestWardelUpdate::searchAndInstall_data()
{
    QTest::addColumn<QString>("package");    // archive name served ("" none)
    QTest::addColumn<bool>("withScript");
    QTest::addColumn<QString>("checksum");   // "good", "lower", "empty"
    QTest::addColumn<QString>("linkName");   // the name the descriptor links to
    QTest::addColumn<int>("outcome");        // 55, 60, 65, or 90 (download failed)
    QTest::addColumn<QString>("report");     // "" none

    // The script in the archive touches the marker, the box version becomes V2.00 and the report
    // gets the success state.
    QTest::newRow("installed") << "pkg.tar" << true << "good" << "pkg.tar" << 55 << "STATE=MAJ_SYST_V2.00_OK";
    QTest::newRow("lower-case checksum") << "pkg.tar" << true << "lower" << "pkg.tar" << 60 << "STATE=BAD NOSUCCESS";
    QTest::newRow("empty checksum") << "pkg.tar" << true << "empty" << "pkg.tar" << 60 << "STATE=BAD NOSUCCESS";
    QTest::newRow("no script in the archive") << "pkg.tar" << false << "good" << "pkg.tar" << 65
                                             << "STATE=BAD-NOSUCCESSMAJSYST";
    // The descriptor links to a name the server has no route for, so the download fails and the
    // machine returns to 90.
    QTest::newRow("package missing on the server") << "pkg.tar" << true << "good" << "gone.tar" << 90 << "";
    // A .bin name is neither the tar nor the exe case, so the machine stops at 60 and writes no
    // state to the report.
    QTest::newRow("no package kind") << "pkg.bin" << true << "good" << "pkg.bin" << 60 << "";
}

void TestWardelUpdate::searchAndInstall()
{
    QFETCH(QString, package);
    QFETCH(bool, withScript);
    QFETCH(QString, checksum);
    QFETCH(QString, linkName);
    QFETCH(int, outcome);
    QFETCH(QString, report);
    KORVO_REQUIRE_FAKE_PROGRAMS();

    UpdateDevice device(*m_ca);
    const QString marker = device.tmp.root() + QStringLiteral("/script-ran");
    QList<QPair<QString, QByteArray>> files{{"notes.txt", "v2"}};
    // The marker file proves that the archive's script was really run; failing rows check that it
    // is absent.
    if (withScript)
        files << qMakePair(QStringLiteral("Refrano.sh"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    const QByteArray bytes = device.servePackage(package, files);
    QVERIFY(!bytes.isEmpty());
    // The good sum is the MD5 of the exact bytes served; the lower and empty rows alter it so the
    // check fails.
    QString sum = md5(bytes);
    if (checksum == QLatin1String("lower"))
        sum = sum.toLower();
    else if (checksum == QLatin1String("empty"))
        sum.clear();
    device.serveDescriptor(QStringLiteral("V2.00"), sum, device.link(linkName));

    WARDEL wardel;
    startSearch(wardel);
    // Past the descriptor's wait, a return to 90 is a failed download.
    int reached = runSearchUntil(wardel, {55, 60, 65, 90, 338});
    // 338 is caught first so that a 90 reached afterwards is read as a failed download; the second
    // run leaves 338 out so ticking goes on past it.
    if (reached == 338)
        reached = runSearchUntil(wardel, {55, 60, 65, 90});
    QCOMPARE(reached, outcome);
    // One more tick lets the machine act on the outcome step before the files are checked.
    tickMain(wardel);

    if (outcome == 55) {
        // The script may run after the tick returns, so the marker is polled.
        QTRY_VERIFY(QFileInfo::exists(marker));
        QCOMPARE(device.boxVersion(), QStringLiteral("V2.00"));
        QCOMPARE(wardel.installedVersion(), QStringLiteral("V2.00"));
        QCOMPARE(wardel.uploadRequest(), 1);
    } else {
        QCOMPARE(device.boxVersion(), QStringLiteral("V1.00"));
        QVERIFY(!QFileInfo::exists(marker));
    }
    if (report.isEmpty())
        QVERIFY2(!device.report().contains(QLatin1String("STATE=")), qPrintable(device.report()));
    else
        QVERIFY2(device.report().contains(report), qPrintable(device.report()));
    // The download gate must be released on every outcome, including the failed download.
    QVERIFY(wardel.downloadGate().isFree());
}

void TestWardelUpdate::versionAlreadyInstalled()
{
    UpdateDevice device(*m_ca);
    // Serving the version the box already has stops the search at 100; the checksum "X" never
    // matters because the package is not asked for.
    device.serveDescriptor(QStringLiteral("V1.00"), QStringLiteral("X"), device.link(QStringLiteral("pkg.tar")));
    WARDEL wardel;
    startSearch(wardel);
    QCOMPARE(runSearchUntil(wardel, {100}), 100);
    QVERIFY(m_log->anyContains(QStringLiteral("CheckUpdateSyst:Version déjà installée")));
    QVERIFY(device.server.requests("/files/pkg.tar").isEmpty());
}

void TestWardelUpdate::packageOnlyFromTheUpdateServer_data()
{
    QTest::addColumn<QString>("where"); // the package link
    QTest::addColumn<bool>("fetched");
    QTest::newRow("https on the update server") << "update server" << true;
    QTest::newRow("http") << "http" << false;
    QTest::newRow("another host") << "another host" << false;
}

// The package is installed as soon as it has arrived: only the update
// server itself, over https, may hand it out.
void TestWardelUpdate::packageOnlyFromTheUpdateServer()
{
    QFETCH(QString, where);
    QFETCH(bool, fetched);
    UpdateDevice device(*m_ca);
    const QByteArray bytes = device.servePackage(QStringLiteral("pkg.tar"), {{"Refrano.sh", "#!/bin/sh\n"}});
    TestHttpServer plain;
    QVERIFY(plain.listen());
    plain.route("/files/pkg.tar", TestHttpRoute::ok(bytes));
    QString link = device.link(QStringLiteral("pkg.tar"));
    if (where == QLatin1String("http"))
        link = plain.url(QStringLiteral("files/pkg.tar"));
    else if (where == QLatin1String("another host"))
        link.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    device.serveDescriptor(QStringLiteral("V2.00"), md5(bytes), link);

    WARDEL wardel;
    startSearch(wardel);
    // Held before the package is looked for once it has arrived.
    wardel.setUpdateDelays(3600000, 20, 120000);
    QCOMPARE(runSearchUntil(wardel, {341, 90}), fetched ? 341 : 90);
    QCOMPARE(device.server.requests("/files/pkg.tar").size(), fetched ? 1 : 0);
    // In no row does the machine contact the plain server, because it refuses the http link before
    // any request.
    QVERIFY(plain.requests().isEmpty());
    QCOMPARE(m_log->anyContains(QStringLiteral("CheckUpdateSyst: lien refusé")), !fetched);
    QCOMPARE(device.boxVersion(), QStringLiteral("V1.00"));
    QVERIFY(wardel.downloadGate().isFree());
}

void TestWardelUpdate::pausesBeforeThePackage_data()
{
    QTest::addColumn<int>("checkMs");
    QTest::addColumn<int>("unpackMs");
    QTest::addColumn<int>("held"); // the step that waits
    QTest::newRow("before the package is looked for") << 3600000 << 20 << 341;
    QTest::newRow("before the archive is unpacked") << 20 << 3600000 << 344;
}

void TestWardelUpdate::pausesBeforeThePackage()
{
    QFETCH(int, checkMs);
    QFETCH(int, unpackMs);
    QFETCH(int, held);
    UpdateDevice device(*m_ca);
    const QByteArray bytes = device.servePackage(QStringLiteral("pkg.tar"), {{"Refrano.sh", "#!/bin/sh\n"}});
    QVERIFY(!bytes.isEmpty());
    device.serveDescriptor(QStringLiteral("V2.00"), md5(bytes), device.link(QStringLiteral("pkg.tar")));
    WARDEL wardel;
    startSearch(wardel);
    wardel.setUpdateDelays(checkMs, unpackMs, 120000);
    QCOMPARE(runSearchUntil(wardel, {held, 55, 60, 65, 90}), held);
    // During the hour-long pause, five more ticks must leave the step unchanged.
    for (int i = 0; i < 5; ++i) {
        tickMain(wardel);
        QCOMPARE(wardel.mainStep(), held);
    }
}

void TestWardelUpdate::installer_data()
{
    QTest::addColumn<QByteArray>("ending"); // how the installer ends
    QTest::addColumn<bool>("held");         // it first runs until the test lets it go
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("report");
    QTest::newRow("ended well") << QByteArray("exit 0") << true << 120000 << 50 << "V2.00" << "";
    QTest::newRow("ended with an error") << QByteArray("exit 3") << true << 120000 << 65 << "V1.00"
                                         << "STATE=BAD-NOSUCCESSMAJSYST";
    QTest::newRow("never ends") << QByteArray("exec sleep 60") << false << 300 << 65 << "V1.00"
                                << "STATE=BAD-NOSUCCESSMAJSYST";
}

void TestWardelUpdate::installer()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, held);
    QFETCH(int, boundMs);
    QFETCH(int, outcome);
    QFETCH(QString, version);
    QFETCH(QString, report);
    KORVO_REQUIRE_FAKE_PROGRAMS();

    UpdateDevice device(*m_ca);
    const QByteArray go = (device.tmp.root() + QStringLiteral("/go")).toUtf8();
    const QByteArray started = (device.tmp.root() + QStringLiteral("/started")).toUtf8();
    // A held installer runs until the test lets it go (bounded, should the test fail).
    QByteArray bytes = "#!/bin/sh\n";
    // The held script touches `started`, then checks for `go` every 10 ms, at most 3000 times
    // (about 30 s), before running its ending.
    if (held)
        bytes += "touch '" + started + "'\ni=0\nwhile [ ! -e '" + go
            + "' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n";
    bytes += ending + "\n";
    // The .exe name leads the machine to run the file as an installer at step 346 instead of
    // unpacking it.
    device.server.route("/files/setup.exe", TestHttpRoute::ok(bytes));
    device.serveDescriptor(QStringLiteral("V2.00"), md5(bytes), device.link(QStringLiteral("setup.exe")));

    WARDEL wardel;
    startSearch(wardel);
    // In the never-ends row the 300 ms bound cuts off `sleep 60`, so that row ends at 65 with the
    // version unchanged.
    wardel.setUpdateDelays(20, 20, boundMs);
    QCOMPARE(runSearchUntil(wardel, {346, 50, 60, 65, 90}), 346);
    if (held) {
        QTRY_VERIFY(QFileInfo::exists(QString::fromUtf8(started)));
        // The ticks come back while the installer still runs.
        for (int i = 0; i < 5; ++i) {
            tickMain(wardel);
            QCOMPARE(wardel.mainStep(), 346);
        }
        // Creating `go` ends the wait loop, so the installer reaches its exit line.
        device.tmp.writeFile(QString::fromUtf8(go), "");
    }
    QCOMPARE(runSearchUntil(wardel, {50, 65}), outcome);
    tickMain(wardel);
    QCOMPARE(device.boxVersion(), version);
    QCOMPARE(wardel.installedVersion(), version);
    if (report.isEmpty())
        QVERIFY2(!device.report().contains(QLatin1String("STATE=")), qPrintable(device.report()));
    else
        QVERIFY2(device.report().contains(report), qPrintable(device.report()));
}

void TestWardelUpdate::teamViewerId_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("id");
    QTest::newRow("spaces then 10 digits") << "Version: 15\n TeamViewer ID:          1234567890  \nState: ok\n"
                                           << "1234567890";
    QTest::newRow("at the end of the output") << "TeamViewer ID: 987654321" << "987654321";
    QTest::newRow("the last label wins") << "TeamViewer ID: 111\nTeamViewer ID: 222\r\n" << "222";
    QTest::newRow("no digits") << "TeamViewer ID: \nx" << "";
    QTest::newRow("no label") << "not running" << "";
    QTest::newRow("grouped") << "TeamViewer ID:     1 234 567 890\nState: ok\n" << "1234567890";
    QTest::newRow("grouped, CR LF") << "TeamViewer ID:  123 456 789\r\n" << "123456789";
}

void TestWardelUpdate::teamViewerId()
{
    QFETCH(QString, output);
    QFETCH(QString, id);
    // As the rows show, the last label wins, space-separated digit groups are joined, and an empty
    // string comes back when there is no label or no digits.
    QCOMPARE(WARDEL::parseTeamViewerId(output), id);
}

void TestWardelUpdate::licenceAgreement()
{
    TempDataDir tmp;
    const QString conf = tmp.systemFile(QStringLiteral("/etc/teamviewer/global.conf"));
    // The temporary directory has no config file yet, so acceptance fails.
    QVERIFY(!WARDEL::acceptTeamViewerEula()); // missing file

    tmp.writeFile(conf, "[int32] General = 2\n");
    QVERIFY(WARDEL::acceptTeamViewerEula());
    // The acceptance line is appended after the existing content, and a second call does not add
    // it again.
    QCOMPARE(TempDataDir::readFile(conf), QByteArray("[int32] General = 2\n[int32] EulaAccepted = 1\n"));
    // Already accepted: nothing appended.
    QVERIFY(WARDEL::acceptTeamViewerEula());
    QCOMPARE(TempDataDir::readFile(conf), QByteArray("[int32] General = 2\n[int32] EulaAccepted = 1\n"));

    QFile::setPermissions(conf, QFileDevice::ReadOwner);
    tmp.writeFile(conf + QStringLiteral(".x"), "");
    QFile(conf).remove();
    tmp.writeFile(conf, "[int32] General = 2\n");
    QFile::setPermissions(conf, QFileDevice::ReadOwner);
    // A user who can still write a read-only file (such as root) cannot check the refusal, so the
    // test is skipped.
    if (QFileInfo(conf).isWritable())
        QSKIP("files stay writable for this user");
    // An unwritable config file makes acceptance fail.
    QVERIFY(!WARDEL::acceptTeamViewerEula());
}

void TestWardelUpdate::provisioning_data()
{
    QTest::addColumn<QByteArray>("passwordAnswer");
    QTest::addColumn<bool>("passwordProblem");
    QTest::newRow("password accepted") << QByteArray("Password changed. ok") << false;
    QTest::newRow("password refused") << QByteArray("error") << true;
}

void TestWardelUpdate::provisioning()
{
    QFETCH(QByteArray, passwordAnswer);
    QFETCH(bool, passwordProblem);
    KORVO_REQUIRE_FAKE_PROGRAMS();

    UpdateDevice device(*m_ca);
    FakeBin fake;
    const QString calls = device.tmp.root() + QStringLiteral("/calls");
    // Each call is recorded with the tick of the provisioning it came in.
    fake.addProgram(QStringLiteral("ping"));
    // The fake sudo appends its arguments to `calls` and answers the info command with an ID and
    // the passwd command with the row's text.
    fake.addProgram(QStringLiteral("sudo"),
                    "#!/bin/sh\nprintf '%s\\n' \"sudo $*\" >> '" + calls.toUtf8() + "'\n"
                    "case \"$*\" in\n"
                    "  'teamviewer info') printf 'TeamViewer ID:     1234567890\\n' ;;\n"
                    "  'teamviewer passwd'*) printf '" + passwordAnswer + "' ;;\n"
                    "esac\nexit 0\n");
    // The fake sudo only records, so this file survives the recorded rm and later gains the
    // acceptance line.
    device.tmp.writeFile(device.tmp.systemFile(QStringLiteral("/etc/teamviewer/global.conf")), "[x]\n");

    WARDEL wardel;
    wardel.setTimerIntervals(3600000, 3600000, 3600000);
    wardel.setRemoteAccessIntervals(20, 3600000);
    wardel.setWaitTicks(waitTicksAt(20));
    // T5 is started by the main machine's step 90 on this device (no ID file).
    for (int i = 0; i < 3; ++i)
        tickMain(wardel);
    // The ID file is written from the info answer; the wait is long because each command waits its
    // turn at 20 ms ticks.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(device.tmp.dataDir() + QStringLiteral("DATA/IDTEAMVIEWER.orvik")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(wardel.uploadRequest(), 6, 30000);
    // Step 0 shows the provisioning machine has finished and gone back to idle.
    QCOMPARE(wardel.initTeamViewerStep(), 0);

    QCOMPARE(TempDataDir::readFile(device.tmp.dataDir() + QStringLiteral("DATA/IDTEAMVIEWER.orvik")),
             QByteArray("1234567890"));
    const QString conf = device.tmp.systemFile(QStringLiteral("/etc/teamviewer/global.conf"));
    const QStringList expected{
        "sudo systemctl stop teamviewerd.service",
        "sudo rm " + conf,
        "sudo systemctl start teamviewerd.service",
        "sudo systemctl stop teamviewerd.service",
        "sudo teamviewer passwd " + kPassword,
        "sudo systemctl start teamviewerd.service",
        "sudo teamviewer info",
        "sudo systemctl stop teamviewerd.service",
    };
    QStringList teamViewerCalls;
    for (const QString &line : fileLines(calls)) {
        if (!line.contains(QLatin1String("RefranoUsb"))) // the main machine's USB updater
            teamViewerCalls << line;
    }
    // Stop, rm, start, stop, passwd, start, info, stop must come in exactly this order.
    QCOMPARE(teamViewerCalls, expected);
    QVERIFY(TempDataDir::readFile(conf).contains("[int32] EulaAccepted = 1"));
    QCOMPARE(m_log->anyContains(QStringLiteral("Problème!!!Initialisation password")), passwordProblem);
    // The pauses between commands, as the step log shows them.
    QVERIFY(m_log->anyContains(QStringLiteral("InitTeamViewer-->sudo teamviewer passwd \"********\"")));
    // The password is masked in the step log and must not appear in any other message.
    for (const QString &line : m_log->messages())
        QVERIFY2(!line.contains(kPassword), qPrintable(line));
}

void TestWardelUpdate::vpnStopRestartedBySecondStart()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    UpdateDevice device(*m_ca);
    FakeBin fake;
    WARDEL wardel;
    wardel.setTimerIntervals(3600000, 3600000, 3600000);
    // The VPN stop delay, kept short so the test can wait for it to end.
    const int stopMs = 2000;
    wardel.setRemoteAccessIntervals(1000, stopMs);
    // At most ten ticks, to bring the main machine to step 91 before any VPN command.
    for (int i = 0; wardel.mainStep() != 91 && i < 10; ++i)
        tickMain(wardel);
    auto startVpn = [&] {
        QVERIFY(companion::setCommand(QStringLiteral("STARTVPN")));
        // Ticks until the service has taken the command (a busy machine may
        // still be running the previous one).
        QTRY_VERIFY_WITH_TIMEOUT((tickMain(wardel), companion::nothingPending(companion::pendingCommand())), 10000);
        QVERIFY(wardel.vpnTimerActive());
    };
    startVpn();
    // The second start comes once a good part of the first ten minutes has run.
    QTRY_VERIFY(wardel.vpnTimerActive() && wardel.vpnRemainingMs() <= stopMs / 2);
    const int leftBefore = wardel.vpnRemainingMs();
    QElapsedTimer clock;
    clock.start();
    startVpn();
    // The second start must reset the timer, so more time remains than just before it.
    QVERIFY2(wardel.vpnRemainingMs() > leftBefore, qPrintable(QString::number(wardel.vpnRemainingMs())));
    QVERIFY(!fake.calls().contains(QStringLiteral("sudo killall openvpn")));
    QTRY_VERIFY_WITH_TIMEOUT(fake.calls().contains(QStringLiteral("sudo killall openvpn")), 10000);
    // Counted from the second start, not the first (which had at most half its
    // time left); a coarse timer may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= stopMs * 3 / 4, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!wardel.vpnTimerActive());
}

QTEST_MAIN(TestWardelUpdate)
#include "tst_wardelupdate.moc"
