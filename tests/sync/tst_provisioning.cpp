/*
 * Tests the device provisioning steps against a loopback management server: the numbering helpers,
 * the serial guide that obtains a serial number, the pairing guide that records group and name,
 * and the player-info guide that fetches the account. init gives every test, and every data row, a
 * fresh temporary data directory, fake root programs and a listening server, and points the global
 * domains at that server; cleanup restores the saved globals. A Device wires a Controller and a
 * ProvisioningWindow whose callbacks record boxes, log lines and resumed steps. Its 5 ms timer
 * drives a guide's tick until the guide calls resumeCycle, which stops the timer. Each test queues
 * its dialog answers before the run starts, then checks the box file, the server's requests and
 * stored files, and the staged host-name commands.
 */
#include "boxfile.h"
#include "classbox.h"
#include "classclavier.h"
#include "classversion.h"
#include "controller.h"
#include "cyclepace.h"
#include "dialogdriver.h"
#include "fakebin.h"
#include "fendra.h"
#include "managementserver.h"
#include "pairingguide.h"
#include "playerinfoguide.h"
#include "provisioning.h"
#include "serialguide.h"
#include "settings.h"
#include "settingsfixture.h"
#include "systemcommands.h"
#include "tempdatadir.h"
#include "transferflags.h"

#include <QDate>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Box file that box() reads and writeBox() writes, as a path under the temporary data directory.
const QString kBox = boxfile::fileName;

// Types into the next keyboard and confirms it; the tablets' keyboard takes
// no key presses, so the text goes into its line edit.
void typeOnKeyboard(DialogDriver &dialogs, const QString &text)
{
    // The callback receives the keyboard widget when the driver reaches it. If no QLineEdit child
    // is found, the text is dropped but the keyboard is still confirmed. slotValider is called by
    // name through the meta-object system, so it must stay a declared slot or the call does
    // nothing.
    dialogs.then([text](QWidget *keyboard) {
        if (auto *edit = keyboard->findChild<QLineEdit *>())
            edit->setText(text);
        QMetaObject::invokeMethod(keyboard, "slotValider");
    });
}

QString box(const QString &key)
{
    // Goes through getParamCrypt, the same reader used elsewhere for the player file, so tests
    // compare decoded values rather than raw bytes.
    return getParamCrypt(key, kBox);
}

} // namespace

// A device as the guides see it: a transfer thread talking to the fixture,
// the transfer flags, the real message box and keyboard (answered by the
// dialog driver), root commands through the fake programs, and the cycle's
// hand-over recorded.
struct Device
{
    // The order matters: base must be read from the server before identify() emits it, and the
    // controller must exist before its signal is connected. The window callbacks capture this, so
    // a Device must stay where it was built and outlive every guide made from it.
    explicit Device(ManagementServer &server)
    {
        controller = std::make_unique<Controller>();
        // Every HTTP status the controller reports is stored under its name in flags, and the
        // serial guide is given flags by pointer.
        QObject::connect(controller.get(), &Controller::signalHTTPStatus,
                         [this](const QString &name, int value) { flags.set(name, value); });
        base = server.serverBase();
        // Gives the transfer thread an identity at once, with the same placeholder serial the
        // members start with.
        identify(QStringLiteral("NULL"));
        // These callbacks read the members at call time, so a test can change serial or account
        // between runs without rebuilding the window.
        window.serial = [this] { return serial; };
        window.account = [this] { return account; };
        // Fixed MAC address. The tests find it again in the report file name and in the "code"
        // form field sent for a serial number.
        window.mac = [] { return QStringLiteral("AA:BB:CC:00:11:22"); };
        window.logLine = [this](const QString &html) { logLines << html; };
        // Records the text first, then shows the real 800x480 box for the dialog driver to answer.
        // The box's return value is passed straight back to the guide.
        window.messageBox = [this](const QString &text, int kind, int seconds) {
            boxes << text;
            return showMessageBox(text, kind, 800, 480, QString(), 0, seconds, nullptr);
        };
        // A modal keyboard is built for each call. exec() runs a nested event loop until the
        // dialog driver confirms it, then the typed text is returned.
        window.keyboard = [](const QString &prompt, const QString &start) {
            ClassClavier keyboard(800, 480, nullptr, true);
            keyboard.setPrompt(prompt, start);
            keyboard.exec();
            return keyboard.getText();
        };
        window.systemCommand = [this](const QString &command) { return commands.SendSystemCommand(command); };
        // Stops the timer before recording, so no further tick reaches the guide after the
        // hand-over. Only the step number is kept; the flag is ignored.
        window.resumeCycle = [this](int step, bool) {
            timer.stop();
            resumed << step;
        };
        // 5 ms between ticks. The guides' own pauses and waits set the real pace.
        timer.setInterval(5);
    }

    // The identity the cycle gives the transfer thread at its identity step.
    void identify(const QString &newSerial)
    {
        serial = newSerial;
        emit controller->signalInfo(base, QStringLiteral("FENDRA/DOWNLOAD/"), QStringLiteral("TALVO"),
                                    QStringLiteral("Korvo"), account, serial);
    }

    QString base;
    // Receives the HTTP statuses connected in the constructor.
    TransferFlags flags;
    std::unique_ptr<Controller> controller;
    ProvisioningWindow window;
    SystemCommands commands;
    // Started by runUntilResumed and connected to a guide's tick by the factory helpers.
    // resumeCycle stops it.
    QTimer timer;
    // "NULL" is the placeholder for no serial and no account. accountChanges uses the same text to
    // mean no account row.
    QString serial = QStringLiteral("NULL");
    QString account = QStringLiteral("NULL");
    QStringList logLines;
    QStringList boxes;
    QList<int> resumed;
    // Answers message boxes and keyboards in the order the test queued them, and counts unexpected
    // dialogs.
    DialogDriver dialogs;
};

// QtTest runs the private slots in declaration order, calling init before and cleanup after each
// one and each of its data rows.
class TestProvisioning : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void counterHelpers_data();
    void counterHelpers();
    void folderAndHostNames_data();
    void folderAndHostNames();
    void defaultPlayerAndSerialFiles();
    void hostNamePerPlatform_data();
    void hostNamePerPlatform();

    void productionFlow();
    void productionFileRefused_data();
    void productionFileRefused();
    void counterUploadFailureKeepsTheBoxUnchanged();
    void serverFlow_data();
    void serverFlow();

    void pairingPerEdition_data();
    void pairingPerEdition();
    void pairingRefusedThenAccepted();
    void registryGroups();

    void unknownDeviceLosesItsAccountTheSecondTime();
    void accountChanges_data();
    void accountChanges();
    void shortCodePoll();
    void shortCodeTakesServerAccounts_data();
    void shortCodeTakesServerAccounts();

    void newDeviceEndToEnd_data();
    void newDeviceEndToEnd();

private:
    // Each factory wires a guide to the device's controller and timer and returns it. The guide
    // keeps references into the device, so tests declare it after the device, and it is therefore
    // destroyed first.
    std::unique_ptr<SerialGuide> serialGuide(Device &device);
    std::unique_ptr<PairingGuide> pairingGuide(Device &device);
    std::unique_ptr<PlayerInfoGuide> playerInfoGuide(Device &device,
                                                     void (PlayerInfoGuide::*tick)() = &PlayerInfoGuide::tick);
    bool runUntilResumed(Device &device, int count = 1);
    void writeBox(const QList<QPair<QString, QString>> &rows);

    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<ManagementServer> m_server;
    std::unique_ptr<FakeBin> m_fake;
    // Global values saved by init and restored by cleanup, so one test's changes never reach the
    // next.
    QString m_account, m_production, m_domain, m_typeSerial, m_brand;
};

// QVERIFY inside init aborts the current test if the server cannot listen.
void TestProvisioning::init()
{
    m_dir = std::make_unique<TempDataDir>();
    m_fake = std::make_unique<FakeBin>();
    m_server = std::make_unique<ManagementServer>();
    QVERIFY(m_server->listen());
    m_account = classVersion::NOMCOMPTEASSOCIATION;
    m_production = classVersion::NOMDEDOMAINEPRODUCTION;
    m_domain = classVersion::NOMDEDOMAINE;
    m_typeSerial = classVersion::TYPESERIAL;
    m_brand = classVersion::MARQUE;
    // Both the production domain and the normal domain point at the loopback server, so every
    // request from either path is answered locally.
    classVersion::NOMDEDOMAINEPRODUCTION = m_server->domain();
    classVersion::NOMDEDOMAINE = m_server->domain();
    // productionFileRefused switches TYPESERIAL to "1" and places its counter file as
    // PROD_EOM.orvik instead of the PROD.orvik used in productionFlow.
    classVersion::TYPESERIAL = QStringLiteral("0");
    classVersion::MARQUE = QStringLiteral("TALVO");
    // productionFlow checks afterwards that this download folder is left without files.
    QDir().mkpath(m_dir->dataDir() + QStringLiteral("FENDRA/DOWNLOAD"));
}

void TestProvisioning::cleanup()
{
    // Globals are restored before the server goes away, then the objects are released in the
    // reverse order of their creation, with the data directory last.
    classVersion::NOMCOMPTEASSOCIATION = m_account;
    classVersion::NOMDEDOMAINEPRODUCTION = m_production;
    classVersion::NOMDEDOMAINE = m_domain;
    classVersion::TYPESERIAL = m_typeSerial;
    classVersion::MARQUE = m_brand;
    m_server.reset();
    m_fake.reset();
    m_dir.reset();
}

void TestProvisioning::writeBox(const QList<QPair<QString, QString>> &rows)
{
    // settingsText turns the rows into the box file's text. The rows stand for the whole box file,
    // not additions to an existing one.
    storeSettings(*m_dir, kBox, settingsText(rows), true);
}

std::unique_ptr<SerialGuide> TestProvisioning::serialGuide(Device &device)
{
    // The stop callback halts the device timer, so a finished guide gets no more ticks.
    auto guide = std::make_unique<SerialGuide>(&device.flags, device.window, [&device] { device.timer.stop(); });
    // The wait for the server's answer keeps its designed length: only the pauses are shortened.
    guide->m_failureBoxSeconds = 1;
    // 50 ms between retries instead of the guide's usual pause.
    guide->m_retryPauseMs = 50;
    // The guide's download, upload and new-serial requests become controller signals. The
    // controller's serial answer comes back through newSerialAnswer.
    QObject::connect(guide.get(), &SerialGuide::signalurltodownload, device.controller.get(),
                     &Controller::signalurltodownload);
    QObject::connect(guide.get(), &SerialGuide::signalurltoUpload, device.controller.get(),
                     qOverload<QString, QString, QString, int, int>(&Controller::signalurltoUpload));
    QObject::connect(guide.get(), &SerialGuide::signalNewSerial, device.controller.get(), &Controller::signalNewSerial);
    QObject::connect(device.controller.get(), &Controller::signalInfoSerial, guide.get(),
                     &SerialGuide::newSerialAnswer);
    QObject::connect(&device.timer, &QTimer::timeout, guide.get(), &SerialGuide::tick);
    return guide;
}

std::unique_ptr<PairingGuide> TestProvisioning::pairingGuide(Device &device)
{
    // Same wiring as serialGuide, but for the association request and its status answer. This
    // guide is not given the flags.
    auto guide = std::make_unique<PairingGuide>(device.window, [&device] { device.timer.stop(); });
    QObject::connect(guide.get(), &PairingGuide::signalAssociationPlayerHttp, device.controller.get(),
                     &Controller::signalAssociationPlayerHttp);
    QObject::connect(device.controller.get(), &Controller::signalAssociationStatus, guide.get(),
                     &PairingGuide::associationAnswer);
    QObject::connect(&device.timer, &QTimer::timeout, guide.get(), &PairingGuide::tick);
    return guide;
}

// `tick` is the slot the device's timer drives: the guide's own step or the
// update cycle's short-code step.
std::unique_ptr<PlayerInfoGuide> TestProvisioning::playerInfoGuide(Device &device, void (PlayerInfoGuide::*tick)())
{
    auto guide = std::make_unique<PlayerInfoGuide>(device.window, [&device] { device.timer.stop(); });
    QObject::connect(guide.get(), &PlayerInfoGuide::signalInfoPlayerHttp, device.controller.get(),
                     &Controller::signalInfoPlayerHttp);
    QObject::connect(device.controller.get(), &Controller::signalInfoPlayerStatus, guide.get(),
                     &PlayerInfoGuide::infoAnswer);
    // Connecting a pointer-to-member lets the same factory drive either tick or shortCodeTick from
    // one timer.
    QObject::connect(&device.timer, &QTimer::timeout, guide.get(), tick);
    return guide;
}

bool TestProvisioning::runUntilResumed(Device &device, int count)
{
    // qWaitFor keeps the event loop running, so timer ticks, server answers and modal dialogs are
    // all served while it waits up to 20 s. resumed is never cleared, so count is cumulative: the
    // third run of a device waits for three entries.
    device.timer.start();
    return QTest::qWaitFor([&] { return device.resumed.size() >= count; }, 20000);
}

// Positive numbers are padded to five digits ("7" gives "00007") and longer ones are kept
// ("123456"). Zero, negatives, empty text, non-digits and the highest int all give an empty
// serial.
void TestProvisioning::counterHelpers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("serial");
    QTest::newRow("five digits") << "00041" << "00041";
    QTest::newRow("short") << "7" << "00007";
    QTest::newRow("long") << "123456" << "123456";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("negative") << "-4" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("text") << "12a" << "";
    QTest::newRow("highest") << "2147483647" << "";
}

void TestProvisioning::counterHelpers()
{
    QFETCH(QString, value);
    QFETCH(QString, serial);
    QCOMPARE(provisioning::serialFromCounter(value), serial);
}

// A host name accepts only plain identifiers such as "K-00041b": the underscore, blank, URL
// characters and accents pass as folder names only. Empty text, slashes, "..", a leading dot,
// control characters and quotes fail both checks.
void TestProvisioning::folderAndHostNames_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("folder"); // may be an account or serial
    QTest::addColumn<bool>("host");   // may be in the host name
    QTest::newRow("plain") << "K-00041b" << true << true;
    QTest::newRow("association account") << "92130_RELAIVA" << true << false;
    QTest::newRow("blank") << "Boutique Nord" << true << false;
    QTest::newRow("URL characters") << "a#b?c%d&e+f=g;h" << true << false;
    QTest::newRow("accent") << "Café" << true << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("slash") << "a/b" << false << false;
    QTest::newRow("backslash") << "a\\b" << false << false;
    QTest::newRow("parent") << ".." << false << false;
    QTest::newRow("dots inside") << "a..b" << false << false;
    QTest::newRow("hidden") << ".acme" << false << false;
    QTest::newRow("line break") << "K1\n" << false << false;
    QTest::newRow("tab") << "a\tb" << false << false;
    QTest::newRow("delete") << "a\x7f" << false << false;
    QTest::newRow("double quote") << "a\"b" << false << false;
    QTest::newRow("single quote") << "a'b" << false << false;
}

void TestProvisioning::folderAndHostNames()
{
    QFETCH(QString, value);
    QFETCH(bool, folder);
    QFETCH(bool, host);
    QCOMPARE(provisioning::isSafeFolderName(value), folder);
    QCOMPARE(provisioning::isSafeHostName(value), host);
}

// The player file holds quoted key=value lines ending in CRLF. The EMPREINTE value is the SHA-1
// hex of everything before it, including "EMPREINTE=" itself, followed by a closing quote and a
// blank line.
void TestProvisioning::defaultPlayerAndSerialFiles()
{
    QVERIFY(provisioning::writeDefaultPlayerFile());
    const QByteArray player = TempDataDir::readFile(m_dir->dataDir() + QStringLiteral("VARNELLE/DATA/PLAYER.orvik"));
    const QByteArray text = "SLIDETYPE=\"Image\"\r\nSLIDEDELAY=\"10\"\r\nSLIDEENABLE=\"ON\"\r\nEMPREINTE=";
    QCOMPARE(player, text + '"' + sha1Hex(QString::fromLatin1(text)).toLatin1() + "\"\r\n\r\n");
    QCOMPARE(getParamCrypt(QStringLiteral("SLIDEDELAY"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")),
             QStringLiteral("10"));
    // The serial file is one shell export line with CRLF.
    QVERIFY(provisioning::writeSerialFile(QStringLiteral("00041")));
    QCOMPARE(TempDataDir::readFile(m_dir->dataDir() + provisioning::serialFileName),
             QByteArray("export NUMERODESERIE=\"00041\"\r\n"));
}

void TestProvisioning::hostNamePerPlatform_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QStringList>("commands");
    // %1 is the staged file and %2 the hostname target; the test fills them in after the call.
    const QString install = QStringLiteral("sudo install -m 644 \"%1\" \"%2\"");
    QTest::newRow("ubuntu") << "ubuntu" << QStringList{install};
    QTest::newRow("display") << "dedevuvuz-stft-hawk" << QStringList{install};
    // On the Raspberry Pi, the root file system is expanded before the name is installed. Windows
    // and Android send no command.
    QTest::newRow("raspberry pi") << "raspberry4"
                                  << QStringList{QStringLiteral("sudo raspi-config --expand-rootfs"), install};
    QTest::newRow("windows keeps its name") << "windows" << QStringList{};
    QTest::newRow("android keeps its name") << "android" << QStringList{};
}

void TestProvisioning::hostNamePerPlatform()
{
    QFETCH(QString, system);
    QFETCH(QStringList, commands);
    QStringList sent;
    provisioning::setHostName(QStringLiteral("00041"), system, [&sent](const QString &command) {
        sent << command;
        return true;
    });
    const QString staged = m_dir->dataDir() + provisioning::hostNameStaging;
    // Only the last command holds the placeholders, so expand-rootfs on the Raspberry Pi stays
    // literal.
    if (!commands.isEmpty())
        commands.last() = commands.last().arg(staged, m_dir->systemRoot() + QStringLiteral("/etc/hostname"));
    QCOMPARE(sent, commands);
    // The staged file is written only on platforms that install it.
    QCOMPARE(QFileInfo::exists(staged), !commands.isEmpty());
    // A name that is no plain identifier never reaches the command.
    sent.clear();
    // The callback returns true, so an empty list proves the name itself was refused before any
    // command was built.
    provisioning::setHostName(QStringLiteral("1\"; reboot; \""), QStringLiteral("ubuntu"),
                              [&sent](const QString &command) {
                                  sent << command;
                                  return true;
                              });
    QVERIFY(sent.isEmpty());
}

void TestProvisioning::productionFlow()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    // A non-empty association account sends the serial guide to the production counter. serverFlow
    // clears it and the guide asks the server's serial page instead.
    classVersion::NOMCOMPTEASSOCIATION = QStringLiteral("92130_RELAIVA");
    m_server->setProductionCounter(QStringLiteral("00041"));
    Device device(*m_server);
    auto guide = serialGuide(device);
    QVERIFY(runUntilResumed(device));

    // Step 80 with no box shown means success needed no dialog.
    QCOMPARE(device.resumed, QList<int>{80});
    QVERIFY(device.boxes.isEmpty());
    QCOMPARE(box(boxfile::NUMEROSERIE), QStringLiteral("00041"));
    // The manufacturing date is today's date in dd/MM/yyyy form.
    QCOMPARE(box(boxfile::DATEFABRICATION), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(TempDataDir::readFile(m_dir->dataDir() + provisioning::serialFileName),
             QByteArray("export NUMERODESERIE=\"00041\"\r\n"));
    // The counter went back as the next number, the report as a copy of the box file.
    QCOMPARE(m_server->file(QStringLiteral("Production/PROD.orvik")),
             QByteArray("NUM_SERIAL=\"00042\"\r\nEMPREINTE="));
    // The report file is named from the serial and the MAC address, and its bytes equal the local
    // box file.
    QCOMPARE(m_server->file(QStringLiteral("Production/Reports/00041_AA:BB:CC:00:11:22.orvik")),
             TempDataDir::readFile(m_dir->dataDir() + kBox));
    QVERIFY(QFileInfo::exists(m_dir->dataDir() + QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
    QVERIFY(QDir(m_dir->dataDir() + QStringLiteral("FENDRA/DOWNLOAD")).entryList(QDir::Files).isEmpty());

    // The host name: root installs the staged file; running that command
    // without sudo puts it under the system root.
    QTRY_COMPARE(m_fake->calls().size(), 1);
    const QStringList calls = m_fake->calls();
    QVERIFY2(calls.at(0).startsWith(QStringLiteral("sudo install -m 644 ")), qPrintable(calls.at(0)));
    // Dropping the leading "sudo" runs the same install as the test user, with the target inside
    // the system root.
    const QStringList words = QProcess::splitCommand(calls.at(0)).mid(1);
    QCOMPARE(words.last(), m_dir->systemRoot() + QStringLiteral("/etc/hostname"));
    QDir().mkpath(m_dir->systemRoot() + QStringLiteral("/etc"));
    QCOMPARE(QProcess::execute(words.first(), words.mid(1)), 0);
    QCOMPARE(TempDataDir::readFile(m_dir->systemRoot() + QStringLiteral("/etc/hostname")), QByteArray("Korvo_00041\n"));
    // Mode 644 leaves the file writable only by its owner and not executable.
    QCOMPARE(QFileInfo(m_dir->systemRoot() + QStringLiteral("/etc/hostname")).permissions()
                 & (QFile::WriteGroup | QFile::WriteOther | QFile::ExeOwner),
             QFileDevice::Permissions());
}

void TestProvisioning::productionFileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no NUM_SERIAL") << QByteArray("AUTRE=\"1\"\r\nEMPREINTE=");
    QTest::newRow("zero") << QByteArray("NUM_SERIAL=\"0\"\r\nEMPREINTE=");
    QTest::newRow("not a number") << QByteArray("NUM_SERIAL=\"abc\"\r\nEMPREINTE=");
    // A null array means no counter file is placed at all; the isNull check below tells it apart
    // from an empty one.
    QTest::newRow("missing file") << QByteArray();
}

void TestProvisioning::productionFileRefused()
{
    QFETCH(QByteArray, file);
    classVersion::NOMCOMPTEASSOCIATION = QStringLiteral("92130_RELAIVA");
    classVersion::TYPESERIAL = QStringLiteral("1");
    if (!file.isNull())
        m_server->setFile(QStringLiteral("Production/PROD_EOM.orvik"), file);
    Device device(*m_server);
    // The one failure box expected is queued with its answer before the guide starts.
    device.dialogs.answerBox(3);
    auto guide = serialGuide(device);
    QVERIFY(runUntilResumed(device));

    // Each refused file gives the same connection message and still resumes at step 80.
    QCOMPARE(device.boxes, QStringList{QStringLiteral("Validation impossible, veuillez vérifier la connexion, svp...")});
    QCOMPARE(device.dialogs.unexpected(), 0);
    QCOMPARE(device.resumed, QList<int>{80});
    // The serial records "PB_OPEN" instead of a number, and nothing is uploaded.
    QCOMPARE(box(boxfile::NUMEROSERIE), QStringLiteral("PB_OPEN"));
    QVERIFY(m_server->requests(QStringLiteral("upload.php")).isEmpty());
}

void TestProvisioning::counterUploadFailureKeepsTheBoxUnchanged()
{
    classVersion::NOMCOMPTEASSOCIATION = QStringLiteral("92130_RELAIVA");
    m_server->setProductionCounter(QStringLiteral("00041"));
    writeBox({{boxfile::MARQUE, QStringLiteral("TALVO")}});
    const QByteArray before = TempDataDir::readFile(m_dir->dataDir() + kBox);
    // Reports are taken, the counter is not.
    m_server->http().route("/zembo/upload.php", [](const TestHttpRequest &request) {
        return request.urlQuery().queryItemValue(QStringLiteral("Upload_Path")) == QLatin1String("Production/")
            ? TestHttpRoute::statusOnly(500)
            : TestHttpRoute::ok("OK");
    });
    Device device(*m_server);
    device.dialogs.answerBox(3);
    auto guide = serialGuide(device);
    QVERIFY(runUntilResumed(device));

    // One failure box and two uploads: the failed counter upload rolls back everything local.
    QCOMPARE(device.boxes.size(), 1);
    QCOMPARE(m_server->requests(QStringLiteral("upload.php")).size(), 2);
    // The box file is byte for byte what writeBox left, and no serial file was written.
    QCOMPARE(TempDataDir::readFile(m_dir->dataDir() + kBox), before);
    QVERIFY(!QFileInfo::exists(m_dir->dataDir() + provisioning::serialFileName));
}

void TestProvisioning::serverFlow_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("serial");
    // With the server's default numbering, the first serial handed out is 01000.
    QTest::newRow("number") << "" << "01000";
    QTest::newRow("error") << "refuse" << "";
    QTest::newRow("no answer") << "late" << "";
    QTest::newRow("unsafe number") << "unsafe" << "";
}

void TestProvisioning::serverFlow()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, answer);
    QFETCH(QString, serial);
    // An empty association account takes the server's serial page instead of the production
    // counter.
    classVersion::NOMCOMPTEASSOCIATION.clear();
    if (answer == QLatin1String("refuse"))
        m_server->refuseSerials(1, QStringLiteral("plus de numéros"));
    // Built for every row but routed only for "late". Its 20 s delay is far beyond the 500 ms
    // timeout set below.
    TestHttpRoute late = TestHttpRoute::ok("{}", "application/json");
    late.delayMs = 20000;
    if (answer == QLatin1String("late"))
        m_server->http().route(ManagementServer::serialPage, late);
    // A serial number holding "../" fails the folder check, so the answer is treated as a failure.
    if (answer == QLatin1String("unsafe"))
        m_server->http().route(ManagementServer::serialPage,
                               TestHttpRoute::ok("{\"erreur\":\"\",\"serialNumber\":\"../../x\",\"shortCode\":\"1\"}"));
    Device device(*m_server);
    // Only failing rows expect a box; an unanswered extra box would show up in unexpected().
    if (serial.isEmpty())
        device.dialogs.answerBox(3);
    auto guide = serialGuide(device);
    // Only the answer that never comes meets a shortened wait; the others are awaited.
    if (answer == QLatin1String("late"))
        guide->m_requestTimeoutMs = 500;
    QVERIFY(runUntilResumed(device));
    QCOMPARE(device.resumed, QList<int>{80});
    QCOMPARE(device.dialogs.unexpected(), 0);

    const QHash<QString, QString> form =
        ManagementServer::formFields(m_server->http().requests(ManagementServer::serialPage).value(0));
    QCOMPARE(form.value(QStringLiteral("typeSerialNumber")), QStringLiteral("prod"));
    QCOMPARE(form.value(QStringLiteral("code")), QStringLiteral("AA:BB:CC:00:11:22"));
    // Every failure leaves the serial unset, shows exactly one box and runs no root command.
    if (serial.isEmpty()) {
        QCOMPARE(device.boxes.size(), 1);
        QVERIFY(provisioning::isUnset(box(boxfile::NUMEROSERIE)));
        QVERIFY(m_fake->calls().isEmpty());
        return;
    }
    QVERIFY(device.boxes.isEmpty());
    QCOMPARE(box(boxfile::NUMEROSERIE), serial);
    // The short code the server gave with the serial is stored in the box file.
    QCOMPARE(box(boxfile::SHORTCODE), m_server->player(serial).shortCode);
    QCOMPARE(m_server->file(QStringLiteral("Production/Reports/%1_AA:BB:CC:00:11:22.orvik").arg(serial)),
             TempDataDir::readFile(m_dir->dataDir() + kBox));
    QTRY_COMPARE(m_fake->calls().size(), 1);
    QVERIFY(m_fake->calls().at(0).contains(QStringLiteral("/etc/hostname")));
    QCOMPARE(TempDataDir::readFile(m_dir->dataDir() + provisioning::hostNameStaging), "Korvo_" + serial.toLatin1() + '\n');
    QVERIFY(QFileInfo::exists(m_dir->dataDir() + QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
    // Unlike the production path, the server path writes no serial file.
    QVERIFY(!QFileInfo::exists(m_dir->dataDir() + provisioning::serialFileName));
}

void TestProvisioning::pairingPerEdition_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("prompts"); // prompt and starting text of each keyboard

    QTest::newRow("any edition asks both") << "ACME" << "ubuntu" << QStringList{"G12", "Ecran-Hall"} << "G12"
                                           << "Ecran-Hall"
                                           << QStringList{"Entrez le groupe:", "", "Entrez le nom:", "Ecran-00041"};
    QTest::newRow("tablet named after its group") << "78960_TARMELO" << "android" << QStringList{"ABC"} << "ABC"
                                                  << "Tablette-ABC" << QStringList{"Entrez le groupe:", ""};
    QTest::newRow("screen named after its group") << "78960_TARMELO" << "ubuntu" << QStringList{"ABC"} << "ABC"
                                                  << "Ecran-ABC" << QStringList{"Entrez le groupe:", ""};
    QTest::newRow("dock name") << "31100_QUIVANE" << "ubuntu" << QStringList{"D1", "Q7"} << "D1" << "Q7"
                               << QStringList{"Entrez le groupe:", "", "Entrez le nom:", "Q"};
    QTest::newRow("enrolment group") << "34130_SOLVANE" << "windows" << QStringList{} << "abc" << "Ecran-00041"
                                     << QStringList{};
    QTest::newRow("group policy group") << "92130_RELAIVA" << "windows" << QStringList{"Caisse-2"} << "GRP123"
                                        << "Caisse-2" << QStringList{"Entrez le nom:", "Ecran-00041"};
    QTest::newRow("no registry off Windows") << "34130_SOLVANE" << "ubuntu" << QStringList{"S01"} << "S01"
                                             << "Ecran-00041" << QStringList{"Entrez le groupe:", ""};
}

void TestProvisioning::pairingPerEdition()
{
    QFETCH(QString, account);
    QFETCH(QString, platform);
    QFETCH(QStringList, typed);
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QStringList, prompts);
    m_dir->setPlatform(platform);
    classVersion::NOMCOMPTEASSOCIATION = account;
    writeBox({{boxfile::NUMEROSERIE, QStringLiteral("00041")}});
    Device device(*m_server);
    // The guide reads the serial from the window, so identify must run before the guide starts.
    device.identify(QStringLiteral("00041"));
    // Keyboard answers are queued in the order the guide asks; rows without prompts queue none.
    for (const QString &text : typed)
        typeOnKeyboard(device.dialogs, text);
    auto guide = pairingGuide(device);
    // Stubbed registry with one matching and one non-matching enrolment. Only the Windows rows
    // read it.
    GroupRegistry registry;
    registry.domainName = [] { return QStringLiteral("CN=GRP123X,OU=Magasins,DC=example"); };
    registry.enrolments = [] {
        return GroupRegistry::Entries{{QStringLiteral("A/UPN"), QStringLiteral("abc123@shop.example")},
                                      {QStringLiteral("B/Other"), QStringLiteral("zzz@x")}};
    };
    guide->setRegistry(registry);
    QVERIFY(runUntilResumed(device));

    QCOMPARE(device.resumed, QList<int>{80});
    QCOMPARE(device.dialogs.unexpected(), 0);
    QStringList seen;
    // Each dialog contributes its first label and starting edit text, giving pairs that match the
    // prompts column.
    for (const DialogDriver::Seen &dialog : device.dialogs.seen())
        seen << dialog.labels.value(0) << dialog.editText;
    QCOMPARE(seen, prompts);
    QCOMPARE(box(boxfile::CODE_AGENCE), group);
    QCOMPARE(box(boxfile::TYPE_APPAREIL), name);
    // The chosen group and name must agree in the box file, MAKER.txt, the classVersion name and
    // the form sent to the server.
    QCOMPARE(getParam(QStringLiteral("NOMGROUPE"), QStringLiteral("MAKER.txt")), group);
    QCOMPARE(getParam(QStringLiteral("NOMPLAYER"), QStringLiteral("MAKER.txt")), name);
    QCOMPARE(classVersion::NomPlayer(), name);
    const QHash<QString, QString> form =
        ManagementServer::formFields(m_server->http().requests(ManagementServer::associationPage).value(0));
    QCOMPARE(form.value(QStringLiteral("nomCompte")), account);
    QCOMPARE(form.value(QStringLiteral("numSerie")), QStringLiteral("00041"));
    QCOMPARE(form.value(QStringLiteral("nomGroupe")), group);
    QCOMPARE(form.value(QStringLiteral("name")), name);
    QCOMPARE(m_server->player(QStringLiteral("00041")).account, account);
    // The daily log is named group-name-yy-MM-dd.txt and must carry the alias group-name.
    const QString daily = m_dir->dataDir() + group + QLatin1Char('-') + name + QLatin1Char('-')
        + QDate::currentDate().toString(QStringLiteral("yy-MM-dd")) + QStringLiteral(".txt");
    QVERIFY2(TempDataDir::readFile(daily).contains("Alias: " + (group + QLatin1Char('-') + name).toUtf8()),
             qPrintable(daily));
}

void TestProvisioning::pairingRefusedThenAccepted()
{
    classVersion::NOMCOMPTEASSOCIATION = QStringLiteral("ACME");
    writeBox({{boxfile::NUMEROSERIE, QStringLiteral("00041")}});
    // The server refuses the first association with this reason, then accepts the next one.
    m_server->refuseAssociations({QStringLiteral("Groupe inconnu")});
    Device device(*m_server);
    device.identify(QStringLiteral("00041"));
    // Queue order follows the guide: group and name, the refusal box, then group and name again.
    device.dialogs.typeAndConfirm(QStringLiteral("BAD"));
    device.dialogs.typeAndConfirm(QStringLiteral("Ecran-1"));
    device.dialogs.answerBox(3);
    device.dialogs.typeAndConfirm(QStringLiteral("G2"));
    device.dialogs.typeAndConfirm(QStringLiteral("Ecran-2"));
    auto guide = pairingGuide(device);
    QVERIFY(runUntilResumed(device));

    // The box shows the server's reason after the fixed prefix, and two association requests reach
    // the server.
    QCOMPARE(device.boxes, QStringList{QStringLiteral("Validation impossible: Groupe inconnu")});
    QCOMPARE(device.dialogs.unexpected(), 0);
    QCOMPARE(m_server->http().requests(ManagementServer::associationPage).size(), 2);
    QCOMPARE(box(boxfile::CODE_AGENCE), QStringLiteral("G2"));
    QCOMPARE(box(boxfile::TYPE_APPAREIL), QStringLiteral("Ecran-2"));
}

void TestProvisioning::registryGroups()
{
    // Both examples keep the first six characters of the CN value ("ABCDEFGH" gives "ABCDEF");
    // without a CN the group is empty.
    QCOMPARE(GroupRegistry::groupFromDomainName(QStringLiteral("OU=x,CN=ABCDEFGH,DC=y")), QStringLiteral("ABCDEF"));
    QCOMPARE(GroupRegistry::groupFromDomainName(QStringLiteral("OU=x")), QString());
    // The last UPN value with an "@" wins.
    QCOMPARE(GroupRegistry::groupFromEnrolments({{QStringLiteral("1/UPN"), QStringLiteral("xyz9@a")},
                                                 {QStringLiteral("2/UPN"), QStringLiteral("no-at")},
                                                 {QStringLiteral("3/UPN"), QStringLiteral("ab@b")}}),
             QStringLiteral("ab"));
    // Only keys ending in UPN count.
    QCOMPARE(GroupRegistry::groupFromEnrolments({{QStringLiteral("1/Name"), QStringLiteral("xyz@a")}}), QString());
    // The real registry always supplies both callbacks, whatever the platform.
    const GroupRegistry here = GroupRegistry::system();
    QVERIFY(here.domainName && here.enrolments);
}

void TestProvisioning::unknownDeviceLosesItsAccountTheSecondTime()
{
    // The server has no player 00041, so every info request finds an unknown device.
    writeBox({{boxfile::ACCOUNT, QStringLiteral("ACME")}, {boxfile::NUMEROSERIE, QStringLiteral("00041")}});
    Device device(*m_server);
    device.identify(QStringLiteral("00041"));
    auto guide = playerInfoGuide(device);
    // A longer pause between attempts inside each run.
    guide->m_pauseMs = 500;
    QSignalSpy info(guide.get(), &PlayerInfoGuide::signalInfoPlayer);

    QStringList accounts;
    for (int run = 1; run <= 3; ++run) {
        // Each run starts from the account left in the box by the previous one.
        device.account = box(boxfile::ACCOUNT);
        QVERIFY(runUntilResumed(device, run));
        accounts << box(boxfile::ACCOUNT);
    }
    // The first run keeps ACME, the second clears it, and the third starts empty. Steps 80, 80
    // then 83 follow, with one info signal over three requests.
    QCOMPARE(accounts, (QStringList{QStringLiteral("ACME"), QString(), QString()}));
    QCOMPARE(device.resumed, (QList<int>{80, 80, 83}));
    QCOMPARE(info.size(), 1);
    QCOMPARE(m_server->http().requests(ManagementServer::playerDataPage).size(), 3);
}

void TestProvisioning::accountChanges_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<QString>("kept");
    // Answers that fail the folder check (a path or a quote) keep the stored account. A device
    // without an account leaves the answer to the short-code poll.
    QTest::newRow("changed") << "ACME" << "BETA-2" << "BETA-2";
    QTest::newRow("same") << "ACME" << "ACME" << "ACME";
    QTest::newRow("association account") << "ACME" << "92130_RELAIVA" << "92130_RELAIVA";
    QTest::newRow("blank") << "ACME" << "Boutique Nord" << "Boutique Nord";
    QTest::newRow("unsafe answer") << "ACME" << "../../etc" << "ACME";
    QTest::newRow("quote") << "ACME" << "BETA\"2" << "ACME";
    QTest::newRow("none yet: the short code takes it") << "NULL" << "BETA" << "NULL";
}

void TestProvisioning::accountChanges()
{
    QFETCH(QString, stored);
    QFETCH(QString, answered);
    QFETCH(QString, kept);
    QList<QPair<QString, QString>> rows{{boxfile::NUMEROSERIE, QStringLiteral("00041")}};
    // "NULL" means no ACCOUNT row at all, matching Device's default placeholder.
    if (stored != QLatin1String("NULL"))
        rows.append({boxfile::ACCOUNT, stored});
    writeBox(rows);
    ManagementServer::Player player;
    player.account = answered;
    player.name = QStringLiteral("Ecran-Hall");
    player.postalCode = QStringLiteral("38000");
    player.town = QStringLiteral("Grenoble");
    m_server->setPlayer(QStringLiteral("00041"), player);
    Device device(*m_server);
    device.identify(QStringLiteral("00041"));
    device.account = stored;
    auto guide = playerInfoGuide(device);
    QSignalSpy info(guide.get(), &PlayerInfoGuide::signalInfoPlayer);
    QVERIFY(runUntilResumed(device));

    // Step 83 whatever the answer: this guide always hands over there in these rows.
    QCOMPARE(device.resumed, QList<int>{83});
    QCOMPARE(box(boxfile::ACCOUNT), kept);
    QCOMPARE(info.size(), 1);
    // A refused account also drops the postal code from signalInfoPlayer, while the town is still
    // reported.
    const bool refused = !provisioning::isSafeFolderName(answered);
    QCOMPARE(info.at(0).at(0).toString(), refused ? QString() : QStringLiteral("38000"));
    QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("Grenoble"));
    // The server's player name reaches MAKER.txt in every row.
    QCOMPARE(getParam(QStringLiteral("NOMPLAYER"), QStringLiteral("MAKER.txt")), QStringLiteral("Ecran-Hall"));
}

void TestProvisioning::shortCodePoll()
{
    writeBox({{boxfile::NUMEROSERIE, QStringLiteral("00041")}});
    // Registered with default fields, so the player exists but has no account.
    m_server->setPlayer(QStringLiteral("00041"), {});
    TestHttpRoute late = TestHttpRoute::ok("{}", "application/json");
    late.delayMs = 20000;
    m_server->http().route(ManagementServer::playerDataPage, late);
    Device device(*m_server);
    device.identify(QStringLiteral("00041"));
    // The update cycle calls it once per tick of its short-code step.
    auto guide = playerInfoGuide(device, &PlayerInfoGuide::shortCodeTick);
    // A 50 ms wait is far below the route's 20 s delay, so the poll gives up with no answer.
    guide->m_answerWaitMs = 50;
    guide->m_pauseMs = 50;

    // No answer on a device without account: an empty account, and the identity step again.
    QVERIFY(runUntilResumed(device));
    QCOMPARE(device.resumed, QList<int>{80});
    QCOMPARE(box(boxfile::ACCOUNT), QString());

    // Unpaired: it keeps asking, every wait, without touching the box file.
    m_server->http().route(ManagementServer::playerDataPage, [this](const TestHttpRequest &) {
        return TestHttpRoute::ok("{\"erreur\":\"\",\"00041\":{\"nomCompte\":\"\"}}", "application/json");
    });
    device.account = QString();
    // Clearing the requests makes the count below cover only this phase.
    m_server->clearRequests();
    // resumeCycle stopped the timer at the first hand-over, so it is restarted directly to keep
    // resumed at one.
    device.timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->http().requests(ManagementServer::playerDataPage).size() >= 3, 20000);
    // Three polls without a new hand-over prove the unpaired answer never resumes the cycle.
    QCOMPARE(device.resumed.size(), 1);

    // Paired from the web: the next poll takes the account, however slowly
    // the answer comes.
    guide->m_answerWaitMs = 10000;
    ManagementServer::Player paired;
    paired.account = QStringLiteral("ACME");
    m_server->setPlayer(QStringLiteral("00041"), paired);
    m_server->http().removeRoute(ManagementServer::playerDataPage);
    m_server->http().route(ManagementServer::playerDataPage, [this](const TestHttpRequest &) {
        return TestHttpRoute::ok("{\"erreur\":\"\",\"00041\":{\"nomCompte\":\"ACME\"}}", "application/json");
    });
    // The paired answer resumes the cycle a second time, again at step 80, and stores the account.
    QVERIFY(QTest::qWaitFor([&] { return device.resumed.size() == 2; }, 20000));
    QCOMPARE(device.resumed, (QList<int>{80, 80}));
    QCOMPARE(box(boxfile::ACCOUNT), QStringLiteral("ACME"));
}

void TestProvisioning::shortCodeTakesServerAccounts_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("association account") << "92130_RELAIVA";
    QTest::newRow("blank") << "Boutique Nord";
    QTest::newRow("URL characters") << "Nord #2 & Co+";
}

// Paired from the web with an account a URL must carry encoded: the poll
// takes it at once instead of asking again and again.
void TestProvisioning::shortCodeTakesServerAccounts()
{
    QFETCH(QString, account);
    writeBox({{boxfile::NUMEROSERIE, QStringLiteral("00041")}});
    ManagementServer::Player paired;
    paired.account = account;
    m_server->setPlayer(QStringLiteral("00041"), paired);
    Device device(*m_server);
    device.identify(QStringLiteral("00041"));
    // shortCodeTick drives it as the update cycle would, without the normal info step.
    auto guide = playerInfoGuide(device, &PlayerInfoGuide::shortCodeTick);

    QVERIFY(runUntilResumed(device));
    QCOMPARE(device.resumed, QList<int>{80});
    QCOMPARE(box(boxfile::ACCOUNT), account);
}

// A device with no box file at all, against the loopback server: the
// window's cycle gets a serial number, pairs through the keyboard, takes
// the account at the short-code poll, starts the player and fetches the
// account's content, whatever the account's name holds.
void TestProvisioning::newDeviceEndToEnd_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("plain") << "DEMO";
    QTest::newRow("URL characters") << "Nord #2?&+%";
}

void TestProvisioning::newDeviceEndToEnd()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, account);
    classVersion::NOMCOMPTEASSOCIATION = account;
    // The server's next serial is 41, which the guide stores as "00041".
    m_server->setNextSerial(41);
    // The installation self-check measures the line against this picture.
    m_server->setSpeedTestPicture();
    // The account's content: one playlist with one picture.
    const QByteArray picture(3000, 'p');
    // setMedia returns the picture's checksum, placed beside the file name in the player rows.
    const QString sum = m_server->setMedia(account, QStringLiteral("IMAGE/a b.png"), picture);
    const QList<QPair<QString, QString>> player{
        {QStringLiteral("SLIDENAMEVIDEO"), QString()},   {QStringLiteral("SLIDENAMEIMAGE"), QStringLiteral("IMAGE/a b.png")},
        {QStringLiteral("SLIDENAMETXT"), QString()},     {QStringLiteral("SLIDENAMEVIDEOCHK"), QString()},
        {QStringLiteral("SLIDENAMEIMAGECHK"), sum},      {QStringLiteral("SLIDENAMETXTCHK"), QString()}};
    // The device's playlist list names P1, and both the device file and P1's file under "qo_" plus
    // the account carry the same rows.
    m_server->setPlaylistList(account, QStringLiteral("00041"), {QStringLiteral("P1")});
    m_server->setPlayerFile(QStringLiteral("qo_") + account + QStringLiteral("/00041"), player);
    m_server->setPlayerFile(QStringLiteral("qo_") + account + QStringLiteral("/P1"), player);
    // No Device here: this driver answers the window's own group and name keyboards in order.
    DialogDriver dialogs;
    dialogs.typeAndConfirm(QStringLiteral("Hall"));
    dialogs.typeAndConfirm(QStringLiteral("Ecran-Entree"));

    FENDRA window;
    UpdateCycle &cycle = window.cycle();
    // Runs the real window's cycle with the test's short pace, and shortens the info guide's
    // pause.
    runCycleAtTestPace(window, 5);
    window.playerInfoGuide()->m_pauseMs = 200;
    QSignalSpy button(&window, &FENDRA::signalButton);
    // signalButton with 1 marks the cycle reaching the player, up to a 60 s wait.
    QVERIFY(QTest::qWaitFor([&] { return button.contains(QVariantList{1}); }, 60000));

    QCOMPARE(dialogs.unexpected(), 0);
    // Every queued answer was used: both keyboards appeared, and no box did.
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(box(boxfile::NUMEROSERIE), QStringLiteral("00041"));
    QCOMPARE(box(boxfile::ACCOUNT), account);
    QCOMPARE(box(boxfile::CODE_AGENCE), QStringLiteral("Hall"));
    QCOMPARE(box(boxfile::TYPE_APPAREIL), QStringLiteral("Ecran-Entree"));
    QCOMPARE(box(boxfile::SHORTCODE), m_server->player(QStringLiteral("00041")).shortCode);
    // The cycle holds the same account as the box file and the server.
    QCOMPARE(cycle.m_account, account);
    QCOMPARE(m_server->player(QStringLiteral("00041")).account, account);

    // Every download and MD5 request named the account's folders.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The file name contains a blank, so the download must carry it encoded.
            return TempDataDir::readFile(m_dir->dataDir() + QStringLiteral("VARNELLE/IMAGE/a b.png")) == picture;
        },
        60000));
    // The played list joins the device's serial and its playlist with "|".
    QCOMPARE(getParamCrypt(QStringLiteral("PLAYLISTNAME"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")),
             QStringLiteral("00041|P1"));
}

// Builds a main that runs every private slot of TestProvisioning with a QApplication, as the
// widgets need.
QTEST_MAIN(TestProvisioning)
#include "tst_provisioning.moc"
