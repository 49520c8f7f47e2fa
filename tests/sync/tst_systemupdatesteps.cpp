/*
 * Drives SystemUpdateSteps through its step machine against a local HTTPS server signed by a test
 * CA. It covers descriptor lookup, package download and checksum check, unpacking, and running a
 * Refrano.sh script or an installer. It also covers collecting a script's exit code later,
 * restoring a backup, and UpdateCycle forwarding steps. UpdateDevice prepares the temporary tree,
 * a box file with serial 1500 and version V1.00, and a settings URL pointing at the server. It
 * also wires the controller and the flags, and sets delays to zero and tick limits high. runUntil
 * then calls steps.run repeatedly, feeding each returned step back in, until it reaches an
 * expected end step. The CA is trusted in the default TLS configuration for the whole test case
 * and restored afterwards.
 */
#include "classversion.h"
#include "controller.h"
#include "fakebin.h"
#include "managementserver.h"
#include "settings.h"
#include "systemupdateinstall.h"
#include "systemupdatesteps.h"
#include "tararchive.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"
#include "tickuntil.h"
#include "updatedescriptor.h"
#include "transferflags.h"
#include "updatecycle.h"

#include "logcatcher.h"

#include <QDir>
#include <QtTest>

#include <memory>

namespace {

using Files = QList<QPair<QString, QByteArray>>;

} // namespace

// A device whose update server runs over TLS on the loopback, with the
// transfer thread that the cycle uses.
class UpdateDevice
{
public:
    // The server must listen before SETTINGS.txt is written, because the update URL contains the
    // port it was given.
    UpdateDevice(const TestCa &ca)
        : server(ca.serverCertificate(), ca.serverKey())
    {
        QDir().mkpath(tmp.dataDir() + QStringLiteral("DATA/LOG"));
        // The serial 1500 and version V1.00 here are what the descriptor rows and version checks
        // are compared against.
        writeParamFileCrypt({{"NUMEROSERIE", "VERSION"}, {"1500", "V1.00"}}, QStringLiteral("DATA/BOX.orvik"));
        server.listen();
        tmp.writeFile(tmp.dataDir() + QStringLiteral("DATA/SETTINGS.txt"),
                      "URL_MAJ_WARDEL=\"" + server.baseUrl().toUtf8() + "\"\r\n");
        m_brand = classVersion::MARQUE;
        classVersion::MARQUE = QStringLiteral("TALVO-PRO");
        // HTTP status signals from the controller are stored in flags, which the steps read
        // through steps.flags.
        QObject::connect(&controller, &Controller::signalHTTPStatus,
                         [this](const QString &name, int value) { flags.set(name, value); });
        // Emitted once, so the controller holds the server base URL, the download folder and the
        // brand, model, maker and serial before any step runs.
        emit controller.signalInfo(server.baseUrl() + QStringLiteral("/zembo/"), QStringLiteral("FENDRA/DOWNLOAD/"),
                                   QStringLiteral("TALVO-PRO"), QStringLiteral("M1"), QStringLiteral("ACME"),
                                   QStringLiteral("1500"));
        steps.flags = &flags;
        QObject::connect(&steps, &SystemUpdateSteps::signalurltodownload, &controller, &Controller::signalurltodownload);
        QObject::connect(&steps, &SystemUpdateSteps::signalcopyFolder, &controller, &Controller::signalcopyFolder);
        // Delays are set to zero and tick limits made very large, so a limit is only reached in a
        // test that lowers it on purpose.
        steps.m_startDelayMs = 0;
        steps.m_unpackDelayMs = 0;
        steps.m_transferLimitTicks = 1000000;
        steps.m_unpackLimitTicks = 1000000;
        steps.m_installerLimitTicks = 1000000;
    }
    // MARQUE is a global, so the brand saved in the constructor is put back here.
    ~UpdateDevice() { classVersion::MARQUE = m_brand; }

    void serveDescriptor(const QStringList &serials, const QString &version, const QString &checksum,
                         const QString &link, const QString &infoLink = QString())
    {
        // The descriptor is written encrypted to a local file, and those exact bytes are served at
        // the path the steps request.
        QVERIFY(writeParamFileCrypt(updateDescriptor(serials, version, checksum, link, infoLink), QStringLiteral("served.qo")));
        server.route("/zembo/UPDATE_SYST_UBUNTU/update.qo",
                     TestHttpRoute::ok(TempDataDir::readFile(tmp.dataDir() + QStringLiteral("served.qo"))));
    }

    // A tar archive of `files`, served at /files/<name>; its bytes.
    QByteArray servePackage(const QString &name, const Files &files)
    {
        // The archive is built under the temporary root, and its bytes are returned so callers can
        // compute the checksum they serve.
        return serveFile(name, tarArchive(tmp.root(), files));
    }

    QByteArray serveFile(const QString &name, const QByteArray &bytes)
    {
        server.route("/files/" + name.toUtf8(), TestHttpRoute::ok(bytes));
        return bytes;
    }

    QString link(const QString &name) const { return server.url(QStringLiteral("files/") + name); }
    QString boxVersion() const { return getParamCrypt(QStringLiteral("VERSION"), QStringLiteral("DATA/BOX.orvik")); }
    QString update(const QString &name) const { return tmp.dataDir() + QStringLiteral("FENDRA/UPDATE/") + name; }

    // Runs the steps from `from` until one of `ends`; the step reached.
    // `atStep` runs before each step.
    int runUntil(int from, const QList<int> &ends, const std::function<void(int)> &atStep = {})
    {
        // If from is already an end, tickUntil returns at once and no step runs.
        int step = from;
        tickUntil([&] {
            if (ends.contains(step))
                return true;
            if (atStep)
                atStep(step);
            // Each run returns the next step, which becomes the input of the following tick.
            step = steps.run(step);
            return ends.contains(step);
        }, 60000, 2);
        // The last step reached is returned even if the 60000 limit ran out, so callers compare it
        // with the step they expect.
        return step;
    }

    TempDataDir tmp;
    TestHttpsServer server;
    Controller controller;
    TransferFlags flags;
    SystemUpdateSteps steps;

private:
    QString m_brand;
};

class TestSystemUpdateSteps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void archiveFlow_data();
    void archiveFlow();
    void scriptOutcomeCollectedLater_data();
    void scriptOutcomeCollectedLater();
    void slowTarIsEndedBeforeTheFolderIsEmptied();
    void installer_data();
    void installer();
    void searchEndsEarly_data();
    void searchEndsEarly();
    void backupRestore();
    void missingBackupMovesOn();
    void cycleForwardsItsSteps();

private:
    // The CA must outlive every test, since the default TLS configuration trusts it until
    // cleanupTestCase.
    std::unique_ptr<TestCa> m_ca;
    QSslConfiguration m_previousTls;
};

void TestSystemUpdateSteps::initTestCase()
{
    m_ca = std::make_unique<TestCa>();
    QVERIFY2(m_ca->isValid(), qPrintable(m_ca->error()));
    // The returned configuration is the one in force before the CA was trusted, and
    // cleanupTestCase restores it.
    m_previousTls = m_ca->trustInDefaultConfiguration();
}

void TestSystemUpdateSteps::cleanupTestCase()
{
    QSslConfiguration::setDefaultConfiguration(m_previousTls);
}

void TestSystemUpdateSteps::archiveFlow_data()
{
    QTest::addColumn<bool>("withScript");
    QTest::addColumn<QString>("checksum"); // "good", "lower", "empty"
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("logged");

    // The checksum is compared case-sensitively with md5's output, so a lower-cased or empty sum
    // fails at 60; an archive without Refrano.sh stops at 65.
    QTest::newRow("script started") << true << "good" << 55 << "UpdateSyst: Lancement du script Refrano.sh";
    QTest::newRow("lower-case checksum") << true << "lower" << 60 << "UpdateSyst: Mauvais checksum!!!";
    QTest::newRow("empty checksum") << true << "empty" << 60 << "UpdateSyst: Mauvais checksum!!!";
    QTest::newRow("no script in the archive") << false << "good" << 65 << "INSTALLFILESYST + 4b";
}

void TestSystemUpdateSteps::archiveFlow()
{
    QFETCH(bool, withScript);
    QFETCH(QString, checksum);
    QFETCH(int, outcome);
    QFETCH(QString, logged);

    UpdateDevice device(*m_ca);
    const QString marker = device.tmp.root() + QStringLiteral("/script-ran");
    Files files{{"notes.txt", "v2"}};
    if (withScript)
        files << qMakePair(QStringLiteral("Refrano.sh"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    const QByteArray bytes = device.servePackage(QStringLiteral("pkg.tar"), files);
    QVERIFY(!bytes.isEmpty());
    QString sum = ManagementServer::md5(bytes);
    if (checksum == QLatin1String("lower"))
        sum = sum.toLower();
    else if (checksum == QLatin1String("empty"))
        sum.clear();
    // The serial range "1000-2000" includes the box serial 1500, so the serial check passes.
    device.serveDescriptor({"1000-2000"}, QStringLiteral("V2.00"), sum, device.link(QStringLiteral("pkg.tar")));

    LogCatcher log;
    QCOMPARE(device.runUntil(310, {55, 60, 65, 90, 100}), outcome);
    QVERIFY2(log.anyContains(logged), qPrintable(log.messages().join('\n')));
    // A single run from any of the three outcomes reaches 100.
    const int end = device.steps.run(outcome);
    QCOMPARE(end, 100);
    // The version counts only once the script has reported its own success.
    QCOMPARE(device.boxVersion(), QStringLiteral("V1.00"));
    // The downloaded descriptor is removed whatever the outcome.
    QVERIFY(!QFileInfo::exists(device.tmp.dataDir() + QStringLiteral("FENDRA/DOWNLOAD/update.qo")));
    if (outcome == 55) {
        QTRY_VERIFY(QFileInfo::exists(marker));
        // Only the script was made executable.
        QVERIFY(QFileInfo(device.update(QStringLiteral("Refrano.sh"))).isExecutable());
        QVERIFY(!QFileInfo(device.update(QStringLiteral("notes.txt"))).isExecutable());
        // The script ran in the background; the code file appears once it exits, and
        // collectPendingInstall then records V2.00 and deletes the package.
        QTRY_VERIFY(QFileInfo::exists(device.tmp.dataDir() + systemupdate::pending::codeFile()));
        QVERIFY(device.steps.collectPendingInstall());
        QCOMPARE(device.boxVersion(), QStringLiteral("V2.00"));
        QVERIFY(!QFileInfo::exists(device.update(QStringLiteral("pkg.tar"))));
    } else {
        QVERIFY(!QFileInfo::exists(marker));
        // The package is kept only after a checksum failure (60); without a script (65) it is
        // removed.
        QCOMPARE(QFileInfo::exists(device.update(QStringLiteral("pkg.tar"))), outcome == 60);
        QVERIFY(!device.steps.collectPendingInstall());
    }
}

void TestSystemUpdateSteps::scriptOutcomeCollectedLater_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("logged");
    QTest::newRow("script succeeded") << 0 << "V2.00" << "MAJ SYST OK!!!!V1.00 --> V2.00";
    QTest::newRow("script failed") << 3 << "V1.00" << "MAJ SYST BAD!!!!V1.00 --> V2.00";
}

void TestSystemUpdateSteps::scriptOutcomeCollectedLater()
{
    QFETCH(int, exitCode);
    QFETCH(QString, version);
    QFETCH(QString, logged);

    UpdateDevice device(*m_ca);
    const QString release = device.tmp.root() + QStringLiteral("/release");
    // The script waits for the test before it ends.
    const QByteArray bytes = device.servePackage(
        QStringLiteral("pkg.tar"),
        {{"Refrano.sh", "#!/bin/sh\nwhile [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.05; done\nexit "
                            + QByteArray::number(exitCode) + "\n"}});
    device.serveDescriptor({"ALL"}, QStringLiteral("V2.00"), ManagementServer::md5(bytes),
                           device.link(QStringLiteral("pkg.tar")));
    QCOMPARE(device.runUntil(310, {55, 60, 65, 90, 100}), 55);
    // The steps reach 100 while the script is still running.
    QCOMPARE(device.steps.run(55), 100);

    LogCatcher log;
    // Still running: nothing is recorded yet, and a later search looks again.
    QVERIFY(!device.steps.collectPendingInstall());
    QVERIFY(log.anyContains(QStringLiteral("en attente")));
    // A record of the pending install remains until the outcome is collected.
    QVERIFY(QFileInfo::exists(device.tmp.dataDir() + systemupdate::pending::recordFile()));
    device.tmp.writeFile(release, "go");
    QTRY_VERIFY(QFileInfo::exists(device.tmp.dataDir() + systemupdate::pending::codeFile()));
    // Running again from 310 collects the finished script: exit 0 moves the box to V2.00, and any
    // other code keeps V1.00.
    device.steps.run(310);
    QCOMPARE(device.boxVersion(), version);
    QVERIFY2(log.anyContains(logged), qPrintable(log.messages().join('\n')));
    // The record is removed once the outcome is logged.
    QVERIFY(!QFileInfo::exists(device.tmp.dataDir() + systemupdate::pending::recordFile()));
}

void TestSystemUpdateSteps::slowTarIsEndedBeforeTheFolderIsEmptied()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    UpdateDevice device(*m_ca);
    const QByteArray bytes = device.servePackage(QStringLiteral("pkg.tar"), {{"Refrano.sh", "#!/bin/sh\n"}});
    device.serveDescriptor({"ALL"}, QStringLiteral("V2.00"), ManagementServer::md5(bytes),
                           device.link(QStringLiteral("pkg.tar")));
    FakeBin fakes;
    // The fake tar never finishes within the lowered limit of 3 ticks, so the unpack is ended and
    // the run stops at 65.
    fakes.addProgram(QStringLiteral("tar"), "#!/bin/sh\nexec sleep 60\n");
    device.steps.m_unpackLimitTicks = 3;

    LogCatcher log;
    QCOMPARE(device.runUntil(310, {55, 60, 65, 90, 100}), 65);
    QVERIFY(log.anyContains(QStringLiteral("décompression trop longue")));
    // From 65 the steps log the failed update and remove the package, and no pending record is
    // left.
    QCOMPARE(device.steps.run(65), 100);
    QVERIFY(log.anyContains(QStringLiteral("MAJ SYST BAD!!!!V1.00 --> V2.00")));
    QCOMPARE(device.boxVersion(), QStringLiteral("V1.00"));
    QVERIFY(!QFileInfo::exists(device.update(QStringLiteral("pkg.tar"))));
    QVERIFY(!QFileInfo::exists(device.tmp.dataDir() + systemupdate::pending::recordFile()));
}

void TestSystemUpdateSteps::installer_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("logged");
    QTest::newRow("ends with 0") << QByteArray("#!/bin/sh\nexit 0\n") << 50 << "V2.00"
                                 << "UpdateSyst: Mise à jour terminée avec succès!!!";
    QTest::newRow("ends with 4") << QByteArray("#!/bin/sh\necho disk full\nexit 4\n") << 65 << "V1.00"
                                 << "code 4";
    QTest::newRow("never ends") << QByteArray("#!/bin/sh\nexec sleep 60\n") << 65 << "V1.00"
                                << "UpdateSyst: installateur trop long, arrêté";
}

void TestSystemUpdateSteps::installer()
{
    QFETCH(QByteArray, script);
    QFETCH(int, outcome);
    QFETCH(QString, version);
    QFETCH(QString, logged);

    UpdateDevice device(*m_ca);
    // Only the installer that never ends meets the limit.
    if (outcome == 65 && logged.contains(QLatin1String("trop long")))
        device.steps.m_installerLimitTicks = 20;
    else
        device.steps.m_installerLimitTicks = 1000000;
    LogCatcher log;
    const QByteArray bytes = device.serveFile(QStringLiteral("setup.exe"), script);
    device.serveDescriptor({"1500"}, QStringLiteral("V2.00"), ManagementServer::md5(bytes),
                           device.link(QStringLiteral("setup.exe")));
    const QString installer = device.update(QStringLiteral("setup.exe"));
    // On this machine the installer is a shell script: it is made runnable
    // as a Windows installer is.
    const int reached = device.runUntil(310, {50, 60, 65, 90, 100}, [&](int step) {
        // The served installer is not executable when downloaded, so it is given the owner execute
        // bit before step 343 runs.
        if (step == 343 && QFileInfo::exists(installer))
            QFile(installer).setPermissions(QFile(installer).permissions() | QFileDevice::ExeOwner);
    });
    QCOMPARE(reached, outcome);
    QVERIFY2(log.anyContains(logged), qPrintable(log.messages().join('\n')));
    QCOMPARE(device.boxVersion(), version);
    // The in-memory version the steps hold matches the box file in every row.
    QCOMPARE(device.steps.m_version, version);
}

void TestSystemUpdateSteps::searchEndsEarly_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");  // "" the served package
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("logged");

    // A range of "1000;1499" does not include 1500, and the list {"1", "ALL"} still ends as not
    // concerned; both stop at 100.
    QTest::newRow("serial not concerned") << QStringList{"1000;1499"} << "V2.00" << "" << 100
                                          << "CheckUpdateSyst: Aucune mise à jour disponible - Numéro serie pas concerné";
    QTest::newRow("failed list then ALL") << QStringList{"1", "ALL"} << "V2.00" << "" << 100
                                          << "Numéro serie pas concerné";
    QTest::newRow("same version") << QStringList{"ALL"} << "V1.00" << "" << 100 << "Version déjà installée";
    // A plain http link and an https link to another host are both refused before any download,
    // ending at 90.
    QTest::newRow("package over http") << QStringList{"ALL"} << "V2.00" << "http://127.0.0.1:1/files/pkg.tar" << 90
                                       << "CheckUpdateSyst:ERROR téléchargement du ficher mise à jour";
    QTest::newRow("package on another host") << QStringList{"ALL"} << "V2.00" << "https://127.0.0.2/files/pkg.tar" << 90
                                             << "lien refusé";
}

void TestSystemUpdateSteps::searchEndsEarly()
{
    QFETCH(QStringList, serials);
    QFETCH(QString, version);
    QFETCH(QString, link);
    QFETCH(int, outcome);
    QFETCH(QString, logged);

    UpdateDevice device(*m_ca);
    const QByteArray bytes = device.servePackage(QStringLiteral("pkg.tar"), {{"Refrano.sh", "#!/bin/sh\n"}});
    device.serveDescriptor(serials, version, ManagementServer::md5(bytes),
                           link.isEmpty() ? device.link(QStringLiteral("pkg.tar")) : link);
    LogCatcher log;
    QCOMPARE(device.runUntil(310, {55, 60, 65, 90, 100}), outcome);
    QVERIFY2(log.anyContains(logged), qPrintable(log.messages().join('\n')));
    // In every row the package itself is never requested from the server.
    QVERIFY(device.server.requests("/files/pkg.tar").isEmpty());
    // Each early end still schedules a next search.
    QVERIFY(device.steps.nextSearchTime().isValid());
    QCOMPARE(device.boxVersion(), QStringLiteral("V1.00"));
}

void TestSystemUpdateSteps::backupRestore()
{
    UpdateDevice device(*m_ca);
    // The backup holds DATA/SCREEN.txt and an image, and the live SCREEN.txt differs, so the
    // restore can be seen in the file contents.
    device.tmp.writeFile(device.tmp.dataDir() + QStringLiteral("FENDRA/BACKUP/DATA/SCREEN.txt"), "saved");
    device.tmp.writeFile(device.tmp.dataDir() + QStringLiteral("FENDRA/BACKUP/VARNELLE/IMAGE/a.png"), "picture");
    device.tmp.writeFile(device.tmp.dataDir() + QStringLiteral("DATA/SCREEN.txt"), "current");
    bool shown = false;
    device.steps.hooks.showWindow = [&] { shown = true; };

    LogCatcher log;
    // Running from 70 restores the backup over the live files, calls the showWindow hook, and ends
    // at 100.
    QCOMPARE(device.runUntil(70, {100, 90}), 100);
    QVERIFY(log.contains(QStringLiteral("BackUpOK")));
    QVERIFY(shown);
    QCOMPARE(TempDataDir::readFile(device.tmp.dataDir() + QStringLiteral("DATA/SCREEN.txt")), QByteArray("saved"));
    QCOMPARE(TempDataDir::readFile(device.tmp.dataDir() + QStringLiteral("VARNELLE/IMAGE/a.png")), QByteArray("picture"));
    // The backup stays, and uploads are not held up.
    QVERIFY(QFileInfo::exists(device.tmp.dataDir() + QStringLiteral("FENDRA/BACKUP/DATA/SCREEN.txt")));
    // The restore leaves the upload flag away from 1, so uploads are not held up.
    QVERIFY(device.flags.m_FLAG_FichierEnvoye != 1);
}

void TestSystemUpdateSteps::missingBackupMovesOn()
{
    TempDataDir tmp;
    SystemUpdateSteps steps;
    LogCatcher log;
    // With no backup folder, step 70 goes straight to 100 and logs the no-rollback message exactly
    // once.
    QCOMPARE(steps.run(70), 100);
    QCOMPARE(log.messages().count(QStringLiteral("Aucune possibilité de revenir à la version antérieur")), 1);
}

void TestSystemUpdateSteps::cycleForwardsItsSteps()
{
    TempDataDir tmp;
    // The cycle is created with no parent; each tick advances Indice_guide through the steps.
    UpdateCycle cycle(nullptr);
    cycle.Indice_guide = 70;
    cycle.tick();
    QCOMPARE(cycle.Indice_guide, 100);
    // A platform without system updates goes back to idle without a download.
    tmp.setPlatform(QStringLiteral("osx"));
    QSignalSpy downloads(&cycle, &UpdateCycle::signalurltodownload);
    cycle.Indice_guide = 310;
    // On osx two ticks from 310 end at 101, and no download signal is sent.
    cycle.tick();
    cycle.tick();
    QCOMPARE(cycle.Indice_guide, 101);
    QVERIFY(downloads.isEmpty());
    // A step asked while an installer or tar runs waits for the outcome.
    cycle.Indice_guide = 345;
    // While Indice_guide is 345, setStep is deferred: the current step stays, and pendingStep
    // holds 528.
    cycle.setStep(528);
    QCOMPARE(cycle.Indice_guide, 345);
    QCOMPARE(cycle.pendingStep(), 528);
}

QTEST_MAIN(TestSystemUpdateSteps)
#include "tst_systemupdatesteps.moc"
