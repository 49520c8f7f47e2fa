/*
 * Exercises the main window's exchanges with the server: the status file and its upload, the
 * open-files restart, the configuration push and the relays to the controller. init starts a local
 * HTTP server that answers OK on the upload route and points the static domain at it; cleanup puts
 * the domain back. Cases read what the server received through uploads(). They drive the window
 * either by stopping its timers and invoking slots by name, or through runPush, which lets the
 * push run at a 10 ms pace until the guide timer starts.
 */
#include "api_sensor.h"
#include "classversion.h"
#include "configpush.h"
#include "controller.h"
#include "fakebin.h"
#include "fakeprograms.h"
#include "fastrestart.h"
#include "fendra.h"
#include "serverexchange.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QSignalSpy>
#include <QSysInfo>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// One path is shared by the route set-up and uploads(), so both refer to the same route.
const QByteArray uploadPath = "/zembo/upload.php";

// The lines of a plain settings file as key and value.
QList<QPair<QString, QString>> settingsLines(const QByteArray &bytes)
{
    QList<QPair<QString, QString>> lines;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        const int eq = text.indexOf('=');
        // Only lines with a key before '=' are kept; the value skips '=' and the opening quote and
        // drops the last character, so CONNECT="2" gives CONNECT and 2.
        if (eq > 0)
            lines << qMakePair(text.left(eq), text.mid(eq + 2).chopped(1));
    }
    return lines;
}

} // namespace

class TestServerExchange : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusFileAndItsUpload();
    void statusWaitsForARunningUpload();
    void tooManyOpenFiles_data();
    void tooManyOpenFiles();
    void tooManyOpenFilesRestartsThePlayer();
    void configurationPush();
    void configurationPushWaitsForASerial();
    void checksumFileThatCannotBeCreated();
    void secretsAreMasked_data();
    void secretsAreMasked();
    void relays();

private:
    void writeBox(const QString &account, const QString &serial);
    void writeConfiguration(const QByteArray &screen);
    // Builds a window whose configuration push runs at a fast pace; null
    // when the push has not handed over to the update cycle.
    std::unique_ptr<FENDRA> runPush();
    QList<TestHttpRequest> uploads() const { return m_server->requests(uploadPath); }

    std::unique_ptr<TempDataDir> m_device;
    std::unique_ptr<TestHttpServer> m_server;
    QString m_domain;
};

void TestServerExchange::init()
{
    m_device = std::make_unique<TempDataDir>();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_server->route(uploadPath, TestHttpRoute::ok("OK"));
    m_domain = classVersion::NOMDEDOMAINE;
    // Every upload of the case reaches the local server through this domain.
    classVersion::NOMDEDOMAINE = m_server->baseUrl();
}

void TestServerExchange::cleanup()
{
    classVersion::NOMDEDOMAINE = m_domain;
    m_server.reset();
    m_device.reset();
}

void TestServerExchange::writeBox(const QString &account, const QString &serial)
{
    m_device->dataFile("DATA/BOX.orvik");
    QVERIFY(writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE"}, {account, serial}}, "DATA/BOX.orvik"));
}

void TestServerExchange::writeConfiguration(const QByteArray &screen)
{
    // The network file holds the pass phrase under #012# and wpa_supplicant.conf holds it as psk;
    // both are used to check masking.
    m_device->writeFile(m_device->dataFile("DATA/NETWORK.txt"), "#010#=\"1\"\r\n#011#=\"Shop\"\r\n#012#=\"Sesame 42\"\r\n");
    m_device->writeFile(m_device->dataFile("MAKER.orvik"), "MAKER");
    m_device->writeFile(m_device->dataFile("DATA/SCREEN.txt"), screen);
    m_device->writeFile(m_device->systemFile("/etc/wpa_supplicant/wpa_supplicant.conf"),
                        "network={\r\nssid=\"Shop\"\r\npsk=\"Sesame 42\"\r\n}\r\n");
    m_device->writeFile(m_device->systemFile("/etc/dhcpcd.conf"), "interface eth0\n");
}

std::unique_ptr<FENDRA> TestServerExchange::runPush()
{
    auto window = std::make_unique<FENDRA>();
    // A 10 ms interval speeds up the push's steps.
    window->configurationTimer()->setInterval(10);
    // The guide timer starting is taken as the hand-over to the update cycle; 20 s leaves room for
    // the push's uploads.
    if (!QTest::qWaitFor([&] { return window->guideTimer()->isActive(); }, 20000))
        return nullptr;
    // Stopped so that the cycle does not go on running during the case.
    window->guideTimer()->stop();
    return window;
}

void TestServerExchange::statusFileAndItsUpload()
{
    writeBox("SHOP", "K0042");
    m_device->dataFile("VARNELLE/DATA/PLAYER.orvik");
    QVERIFY(writeParamFileCrypt({{"EMPREINTE", "PLAYLISTNAME"}, {"AB12", "K0042|Soldes"}},
                                "VARNELLE/DATA/PLAYER.orvik"));
    FENDRA window;
    // Stopped so that the configuration push stays out of this case and only the status upload
    // reaches the server.
    window.configurationTimer()->stop();
    window.slotResize(1280, 720, 0);
    window.cycle().m_state = 2;
    window.cycle().m_boxPowerState = 1;
    window.cycle().m_ip = "192.168.1.20";
    window.cycle().m_mac = "B8:27:EB:00:00:01";
    // 2500999 is expected to appear below as a CONNECTIONSPEED of 2500.
    QMetaObject::invokeMethod(&window, "slotSetHTTPStatus", Q_ARG(QString, "m_FLAG_VitesseFichier"), Q_ARG(int, 2500999));
    QVERIFY(QMetaObject::invokeMethod(&window, "sendStatus"));

    const auto lines = settingsLines(TempDataDir::readFile(m_device->dataDir() + "DATA/LOG/ftp-status.orvik"));
    QStringList keys;
    for (const auto &line : lines)
        keys << line.first;
    QCOMPARE(keys, QStringList({"CONNECT", "STATE", "EMPREINTE", "PlayListName", "SCREEN", "TMP", "DSK", "RES", "SYS",
                                "VER", "BOX", "USB", "CONNECTIONSPEED", "RAM", "IP", "MAC"}));
    // The values start at STATE; the CONNECT value is not compared, hence the i + 1 offset.
    const QStringList values = {"2", "AB12", "K0042|Soldes", "1", "", "", "1280x720", "ubuntu",
                                QSysInfo::productVersion(), classVersion::Version(), "", "2500", "",
                                "192.168.1.20", "B8:27:EB:00:00:01"};
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(lines.at(i + 1).second, values.at(i));

    QTRY_COMPARE(uploads().size(), 1);
    QCOMPARE(uploads().first().urlQuery().queryItemValue("Upload_Path"), QString("qo_SHOP/K0042/"));
    QCOMPARE(uploads().first().parts().first().fileName, QByteArray("STATUS.orvik"));
    QTRY_COMPARE(window.transferFlags().m_FLAG_FichierEnvoye, 2);
}

// Nothing is written or sent while an upload runs; a device without an
// account or serial writes its status but keeps it.
void TestServerExchange::statusWaitsForARunningUpload()
{
    writeBox("NULL", "K0042");
    FENDRA window;
    window.configurationTimer()->stop();
    const QString status = m_device->dataDir() + "DATA/LOG/ftp-status.orvik";
    // Flag 1 marks an upload as running.
    QMetaObject::invokeMethod(&window, "slotSetHTTPStatus", Q_ARG(QString, "m_FLAG_FichierEnvoye"), Q_ARG(int, 1));
    QVERIFY(QMetaObject::invokeMethod(&window, "sendStatus"));
    QVERIFY(!QFile::exists(status));
    // With flag 3 the status is written, but with account NULL it stays unsent and the flag stays
    // at 3.
    QMetaObject::invokeMethod(&window, "slotSetHTTPStatus", Q_ARG(QString, "m_FLAG_FichierEnvoye"), Q_ARG(int, 3));
    QVERIFY(QMetaObject::invokeMethod(&window, "sendStatus"));
    QVERIFY(QFile::exists(status));
    QCOMPARE(window.transferFlags().m_FLAG_FichierEnvoye, 3);
    QVERIFY(uploads().isEmpty());
}

void TestServerExchange::tooManyOpenFiles_data()
{
    QTest::addColumn<QString>("lsof");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("restart");
    // A restart needs more than 150000 on raspberry4 or raspbian; 150000 itself, a Windows system
    // and an empty reading give none.
    QTest::newRow("150001 on a Raspberry Pi 4") << "150001" << "raspberry4" << true;
    QTest::newRow("150001 on Raspbian") << "150001" << "raspbian" << true;
    QTest::newRow("150000 exactly") << "150000" << "raspberry3" << false;
    QTest::newRow("150001 on Windows") << "150001" << "windows" << false;
    QTest::newRow("probe running") << "" << "raspberry4" << false;
}

void TestServerExchange::tooManyOpenFiles()
{
    QFETCH(QString, lsof);
    QFETCH(QString, system);
    QFETCH(bool, restart);
    QCOMPARE(serverexchange::tooManyOpenFiles(lsof, system), restart);
}

void TestServerExchange::tooManyOpenFilesRestartsThePlayer()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_device->setPlatform("raspberry4");
    FakeBin log;
    FakePrograms fakes;
    for (const char *name : {"vcgencmd", "df", "lsusb", "free"})
        fakes.addFake(name);
    // seq prints 150001 lines, so the counted lsof reading is 150001.
    FakePrograms::writeScript(m_device->systemFile("/usr/bin/lsof"), "lsof", "seq 150001\n");
    FakePrograms::writeScript(m_device->systemFile("/home/ZEMBO/Korvo.sh"), "Korvo.sh", "exit 0\n");
    FENDRA window;
    window.setQuitHook([] {});
    window.configurationTimer()->stop();
    // The sensor is polled every 10 ms so that the lsof reading arrives quickly.
    window.sensor()->fastTimer()->setInterval(10);
    QTRY_COMPARE(window.sensor()->lsof(), QString("150001"));
    QVERIFY(QMetaObject::invokeMethod(&window, "sendStatus"));
    // The restart path runs Korvo.sh with argument 2.
    QTRY_VERIFY(log.calls().contains("Korvo.sh 2"));
    QCOMPARE(window.fastRestart()->indice_FastRestart, 1);
    QVERIFY(window.fastRestartTimer()->isActive());
    // Stopped so that it does not fire after the case ends.
    window.fastRestartTimer()->stop();
}

void TestServerExchange::configurationPush()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_device->setPlatform("raspberry4");
    writeBox("SHOP", "K0042");
    writeConfiguration("#300#=\"0\"\r\n");
    const QString data = m_device->dataDir();
    // Upload names are paths with '/' turned into '-', so //etc/dhcpcd.conf becomes
    // --etc-dhcpcd.conf; the list is in the order the push sends them.
    const QStringList names = {
        QString(data + "DATA/BOX.orvik").replace('/', '-'), QString(data + "DATA/NETWORK.txt").replace('/', '-'),
        QString(data + "MAKER.orvik").replace('/', '-'), QString(data + "DATA/SCREEN.txt").replace('/', '-'),
        "--etc-wpa_supplicant-wpa_supplicant.conf", "--etc-dhcpcd.conf"};
    auto sentNames = [this] {
        QStringList sent;
        for (const TestHttpRequest &request : uploads())
            sent << QString::fromUtf8(request.parts().value(0).fileName);
        return sent;
    };

    // First start: every file.
    QVERIFY(runPush());
    QCOMPARE(sentNames(), names);
    for (const TestHttpRequest &request : uploads()) {
        QCOMPARE(request.urlQuery().queryItemValue("Upload_Path"), QString("qo_SHOP/K0042/"));
        // No upload carries the pass phrase.
        QVERIFY(!request.parts().value(0).body.contains("Sesame"));
    }
    // The box file is sent exactly as it is stored.
    QCOMPARE(uploads().at(0).parts().value(0).body, TempDataDir::readFile(data + "DATA/BOX.orvik"));
    QVERIFY(uploads().at(1).parts().value(0).body.contains("#012#=\"********\"\r\n"));
    QVERIFY(uploads().at(4).parts().value(0).body.contains("psk=\"********\"\r\n"));
    // The device keeps its own pass phrase.
    QVERIFY(TempDataDir::readFile(data + "DATA/NETWORK.txt").contains("Sesame 42"));

    // Nothing changed: nothing is sent.
    m_server->clearRequests();
    QVERIFY(runPush());
    QVERIFY(uploads().isEmpty());

    // One file changed, but the server fails: what it did not get is sent at the next start.
    writeConfiguration("#300#=\"1\"\r\n");
    m_server->route(uploadPath, TestHttpRoute::statusOnly(500));
    QVERIFY(runPush());
    // Only one request reaches the failing server.
    QCOMPARE(uploads().size(), 1);
    m_server->route(uploadPath, TestHttpRoute::ok("OK"));
    m_server->clearRequests();
    QVERIFY(runPush());
    // After the failure all six files are sent again, not only the changed screen file.
    QCOMPARE(sentNames(), names);
}

void TestServerExchange::configurationPushWaitsForASerial()
{
    writeBox("NULL", "NULL");
    writeConfiguration("#300#=\"0\"\r\n");
    // With account and serial NULL the push still hands over to the cycle, but it sends nothing.
    QVERIFY(runPush());
    QVERIFY(uploads().isEmpty());
    writeBox("SHOP", "K0042");
    QVERIFY(runPush());
    // Four files here, against six in configurationPush, which runs on raspberry4.
    QCOMPARE(uploads().size(), 4);
}

// A checksum file that cannot be made ends the push; the cycle still starts.
void TestServerExchange::checksumFileThatCannotBeCreated()
{
    writeBox("SHOP", "K0042");
    // CHEKSUM.orvik is made a link into a folder that does not exist, so writing through the link
    // fails.
    QVERIFY(QFile::link(m_device->root() + "/no-such-folder/CHEKSUM.orvik", m_device->dataFile("CHEKSUM.orvik")));
    auto window = runPush();
    QVERIFY(window);
    QVERIFY(!window->configurationTimer()->isActive());
    // The push's step index stays at 0 and nothing is uploaded.
    QCOMPARE(window->configPush().indice_EnvoiConfig, 0);
    QVERIFY(uploads().isEmpty());
}

void TestServerExchange::secretsAreMasked_data()
{
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("masked");

    QTest::newRow("network file") << "/home/ZEMBO/DATA/NETWORK.txt"
                                  << QByteArray("#011#=\"Shop\"\r\n#012#=\"a=b \\\"c\"\r\n#013#=\"1\"\r\n")
                                  << QByteArray("#011#=\"Shop\"\r\n#012#=\"********\"\r\n#013#=\"1\"\r\n");
    // An empty pass phrase stays empty.
    QTest::newRow("open network") << "/home/ZEMBO/DATA/NETWORK.txt" << QByteArray("#012#=\"\"\r\n")
                                  << QByteArray("#012#=\"\"\r\n");
    // Commented and unquoted psk lines are masked too.
    QTest::newRow("wpa_supplicant") << "//etc/wpa_supplicant/wpa_supplicant.conf"
                                    << QByteArray("network={\n\tssid=\"Shop\"\n\t#psk=\"Sesame\"\n\tpsk=0a1b2c\n}\n")
                                    << QByteArray("network={\n\tssid=\"Shop\"\n\t#psk=\"********\"\n\tpsk=********\n}\n");
    // Files other than the network and wpa_supplicant files are returned unchanged, psk lines
    // included.
    QTest::newRow("other files as stored") << "//etc/dhcpcd.conf" << QByteArray("psk=\"x\"\n")
                                           << QByteArray("psk=\"x\"\n");
}

void TestServerExchange::secretsAreMasked()
{
    QFETCH(QString, devicePath);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, masked);
    QCOMPARE(ConfigPush::maskedForServer(devicePath, content), masked);
}

void TestServerExchange::relays()
{
    writeBox("SHOP", "K0042");
    FENDRA window;
    window.configurationTimer()->stop();
    QSignalSpy barCode(window.controller(), &Controller::signalNewBarCode);
    QSignalSpy ticket(window.controller(), &Controller::signalNewNfcTicket);
    window.slotBarCode("3700123456789", "Carte");
    window.slotNewTicketFromNFC();
    QCOMPARE(barCode.value(0), QVariantList({"3700123456789", "Carte"}));
    // The NFC ticket relays the box's account and serial.
    QCOMPARE(ticket.value(0), QVariantList({"SHOP", "K0042"}));
    QVERIFY(QMetaObject::invokeMethod(&window, "slotActivityDownload", Q_ARG(int, 7)));
    // The download activity count becomes the cycle's wait ticks.
    QCOMPARE(window.cycle().m_waitTicks, 7);
}

QTEST_MAIN(TestServerExchange)
#include "tst_serverexchange.moc"
