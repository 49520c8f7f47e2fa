/*
 * Tests ClassNetwork, the network and screen settings page. It covers its geometry, its loading
 * and saving of the network file, and the system files it writes under the temporary root. It also
 * covers its keypad checks, its Wi-Fi, signal and post-save stage sequences, the admin console and
 * the folder dialog. Before each test, init gives a fresh TempDataDir on raspbian and a fresh
 * FakeBin, whose calls() lists the command lines the page ran and whose setAnswer sets a program's
 * output; cleanup deletes both. initTestCase shortens the page's static timings once for the whole
 * run. Dialogs the page opens are answered by a DialogDriver prepared before the call that opens
 * them.
 */
#include "classbox.h"
#include "classnetwork.h"
#include "dialogdriver.h"
#include "fakebin.h"
#include "networkfiles.h"
#include "numclavier.h"
#include "settings.h"
#include "tempdatadir.h"

#include "logcatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

// The page on a temporary device, with fake system programs. Tick and time
// limits are shortened; every wait is on the condition checked.
class TestClassNetwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void geometry_data();
    void geometry();
    void rotationNotice_data();
    void rotationNotice();
    void dhcpLoadAndSave();
    void fixedAddressSaveWithSecondAdapter();
    void maskRefusedOnKeypad();
    void postSaveWithoutAnswer_data();
    void postSaveWithoutAnswer();
    void remoteSavePerPlatform_data();
    void remoteSavePerPlatform();
    void touchListAndRotationCommands();
    void scanFillsNetworkCombo();
    void wifiTest_data();
    void wifiTest();
    void signalTest();
    void refusedSignalTestKeepsWifiOutput();
    void passphraseNeverLogged();
    void postSaveReadsWholeOutput();
    void consoleRunsLastLine();
    void directoryDialog();

private:
    // Returns a heap page the caller owns, sized for a 1920x1080 landscape window; tests hold it
    // in a unique_ptr.
    ClassNetwork *makePage();
    QPushButton *field(ClassNetwork *page, int id) const
    {
        return page->findChild<QPushButton *>(QStringLiteral("field%1").arg(id));
    }
    // Maps an absolute system path into the temporary tree, so /etc/dhcpcd.conf is read from the
    // test's own copy.
    QString etc(const QString &path) const { return m_dir->systemRoot() + path; }
    // The Wi-Fi check runs its programs stage by stage and ends within its
    // own limits: a wait on its end follows them, not Qt Test's 5 s, which
    // its programs can take on a loaded machine under the sanitizers.
    static int wifiCheckMs() { return ClassNetwork::wifiWriteLimitMs + ClassNetwork::wifiStateLimitMs; }
    QByteArray data(const QString &name) const { return TempDataDir::readFile(m_dir->dataFile(name)); }
    void writeScanScript(const QByteArray &output);

    // Both are created in init and deleted in cleanup, so each test starts with an empty tree and
    // no recorded calls.
    TempDataDir *m_dir = nullptr;
    FakeBin *m_fakes = nullptr;
};

void TestClassNetwork::initTestCase()
{
    // Statics keep their values from one test to the next, so tests that change one restore it
    // with a qScopeGuard.
    ClassNetwork::stageIntervalMs = 20;
    // Limits that a loaded machine never reaches; tests of a limit shorten theirs.
    ClassNetwork::wifiWriteLimitMs = 20000;
    ClassNetwork::wifiStateLimitMs = 20000;
    ClassNetwork::postSaveLimitMs = 20000;
    ClassNetwork::restartNoticeSeconds = 1;
    // ClassBox timings are shortened as well, for the notice and refusal boxes the page opens.
    ClassBox::msPerSecond = 20;
    ClassBox::startLockMs = 0;
}

void TestClassNetwork::init()
{
    // Every test starts on raspbian; rotationNotice and remoteSavePerPlatform switch platform with
    // setPlatform.
    m_dir = new TempDataDir(QStringLiteral("raspbian"));
    m_fakes = new FakeBin;
    // The folder exists but is empty, so dhcpLoadAndSave can check that a save with no network
    // name writes nothing into it.
    QDir().mkpath(etc(QStringLiteral("/etc/wpa_supplicant")));
    // A boot config with one line gives the save a file to add display_rotate to.
    m_dir->writeFile(etc(QStringLiteral("/boot/config.txt")), "dtparam=audio=on\n");
}

void TestClassNetwork::cleanup()
{
    // Deleted in the reverse order of creation, the fakes before the tree.
    delete m_fakes;
    m_fakes = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

// Types into the keyboard's line edit and presses its OK key.
static void enterText(DialogDriver &driver, const QString &text)
{
    // The text is captured by value because the callback runs later, when the keypad opens, after
    // this function has returned.
    driver.then([text](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(text);
        dialog->findChild<QPushButton *>(QStringLiteral("toucheOK"))->click();
    });
}

ClassNetwork *TestClassNetwork::makePage()
{
    auto *page = new ClassNetwork;
    // Worked: in 1920x1080 the panel is 918x918 at (501, 81), as geometry checks.
    page->slotResize(1920, 1080, 0);
    return page;
}

void TestClassNetwork::writeScanScript(const QByteArray &output)
{
    const QString path = m_dir->systemFile(QStringLiteral("/home/ZEMBO/DATA/ssid_Search"));
    // The quoted 'EOF' here-document prints the output as written: the shell expands no backslash
    // or $ in it.
    m_dir->writeFile(path, "#!/bin/sh\ncat <<'EOF'\n" + output + "\nEOF\n");
    // setPermissions replaces all permission bits, leaving the script readable, writable and
    // runnable by its owner only.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestClassNetwork::geometry_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("panel");
    // Worked: (1920 - 918) / 2 = 501 and (1080 - 918) / 2 = 81, so the landscape panel is centred.
    QTest::newRow("landscape") << QSize(1920, 1080) << QRect(501, 81, 918, 918);
    // In portrait the panel is 918 wide and 780 high; x is (1080 - 918) / 2 = 81, and y is 501.
    QTest::newRow("portrait") << QSize(1080, 1920) << QRect(81, 501, 918, 780);
}

void TestClassNetwork::geometry()
{
    QFETCH(QSize, window);
    QFETCH(QRect, panel);
    ClassNetwork page;
    page.slotResize(window.width(), window.height(), 0);
    QCOMPARE(page.geometry(), panel);
    QCOMPARE(page.panel(), panel);
    const auto *rotation = page.findChild<QComboBox *>(QStringLiteral("rotation"));
    QCOMPARE(rotation->count(), 4);
    // Worked: fonts follow the panel width with integer division, 918 / 45 = 20 points for the
    // combo and 918 / 55 = 16 for the fields.
    QCOMPARE(rotation->font().pointSize(), panel.width() / 45);
    QCOMPARE(field(&page, 0)->font().pointSize(), panel.width() / 55);
}

void TestClassNetwork::rotationNotice_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<bool>("notice");
    // A stored rotation of 1 or 2 brings a notice on raspbian and ubuntu; rotation 0, or the
    // raspberry4 platform, brings none.
    QTest::newRow("raspbian, 180") << "raspbian" << "2" << true;
    QTest::newRow("ubuntu, 90") << "ubuntu" << "1" << true;
    QTest::newRow("raspbian, automatic") << "raspbian" << "0" << false;
    QTest::newRow("raspberry4 rotates itself") << "raspberry4" << "2" << false;
}

void TestClassNetwork::rotationNotice()
{
    QFETCH(QString, platform);
    QFETCH(QString, rotation);
    QFETCH(bool, notice);
    m_dir->setPlatform(platform);
    // Written before the page exists, because the notice comes while the page is being
    // constructed.
    QVERIFY(setParam(netfiles::rotationTag, rotation, netfiles::screenFile));
    DialogDriver driver;
    // The box is answered only where one is expected.
    if (notice)
        driver.answerBox(0);
    ClassNetwork page;
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), notice ? 1 : 0);
    if (notice)
        QVERIFY(driver.seen().first().labels.contains(QStringLiteral("Mettez la rotation sur Automatique pour terminer")));
    // While the notice is due, the annuler button stays disabled.
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("annuler"))->isEnabled(), !notice);
}

void TestClassNetwork::dhcpLoadAndSave()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->setAnswer(QStringLiteral("iwconfig"), "wlan0     IEEE 802.11  ESSID:\"Net\"\n");
    m_dir->writeFile(m_dir->dataFile(netfiles::networkFile),
                     "IP_MODE=\"DHCP\"\r\nADRESS_IP=\"10.1.1.1\"\r\n#011#=\"\"\r\nEMPREINTE=");
    DialogDriver driver;
    driver.answerBox(0); // the restart notice
    std::unique_ptr<ClassNetwork> page(makePage());
    // Reads the network file into the check box and the fields.
    page->LectureParam(true);
    QVERIFY(page->findChild<QCheckBox *>(QStringLiteral("dhcp"))->isChecked());
    for (int i = 0; i < 4; ++i) {
        QVERIFY(!field(page.get(), i)->isEnabled());
        // Disabled fields also take a greyed background.
        QVERIFY(field(page.get(), i)->styleSheet().contains(QLatin1String("rgba(127,138,147,50%)")));
    }

    // The save runs in stages; QTRY waits until the last one has issued sudo reboot.
    page->slotSaveConfig();
    QTRY_VERIFY(m_fakes->calls().contains(QStringLiteral("sudo reboot")));
    QVERIFY(driver.seen().value(0).labels.contains(QStringLiteral("REDEMARRAGE DANS 3 Secondes")));
    // 100 is the stage the post-save sequence ends on.
    QCOMPARE(page->postSaveStage(), 100);
    QVERIFY(!page->postSaveRunning());
    // DHCP: the stored address stays; an empty name writes no Wi-Fi file.
    QCOMPARE(data(netfiles::networkFile),
             QByteArray("IP_MODE=\"DHCP\"\r\nADRESS_IP=\"10.1.1.1\"\r\n#011#=\"\"\r\nSSIDCACHE=\"FALSE\"\r\n"
                        "#012#=\"\"\r\nEMPREINTE="));
    QVERIFY(TempDataDir::readFile(etc(QStringLiteral("/etc/dhcpcd.conf"))).startsWith("# A sample configuration"));
    QVERIFY(QDir(etc(QStringLiteral("/etc/wpa_supplicant"))).isEmpty());
    // With no rotation stored, the save writes 0 for rotation and sound to the screen file and
    // display_rotate=0 to the boot config.
    QCOMPARE(getParam(netfiles::rotationTag, netfiles::screenFile), QStringLiteral("0"));
    QCOMPARE(getParam(netfiles::soundTag, netfiles::screenFile), QStringLiteral("0"));
    QVERIFY(TempDataDir::readFile(etc(QStringLiteral("/boot/config.txt"))).contains("display_rotate=0"));
}

void TestClassNetwork::fixedAddressSaveWithSecondAdapter()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->setAnswer(QStringLiteral("iwconfig"), "wlan0     IEEE 802.11\nwlan1     IEEE 802.11\n");
    // section('/', 0, -2) drops the last path part, so this creates the WARDEL folder itself,
    // which makes the page request the reboot through a file.
    QDir().mkpath(m_dir->systemFile(QStringLiteral("/home/ZEMBO/WARDEL/x")).section('/', 0, -2));
    m_dir->writeFile(m_dir->dataFile(netfiles::networkFile),
                     "IP_MODE=\"FIXE\"\r\nADRESS_IP=\"192.168.1.50\"\r\nADRESS_MASK=\"255.255.255.0\"\r\n"
                     "ADRESS_GATEWAY=\"192.168.1.1\"\r\nADRESS_DNS=\"192.168.1.1\"\r\nSSIDCACHE=\"TRUE\"\r\n"
                     "#011#=\"Boutique Nord\"\r\n#012#=\"s3cret phrase\"\r\nEMPREINTE=");
    DialogDriver driver;
    driver.answerBox(0);
    std::unique_ptr<ClassNetwork> page(makePage());
    page->LectureParam(true);
    QVERIFY(!page->findChild<QCheckBox *>(QStringLiteral("dhcp"))->isChecked());
    // Thirteen stars, one per character of "s3cret phrase".
    QCOMPARE(field(page.get(), 5)->text(), QStringLiteral("*************"));
    QCOMPARE(page->prefixText(), QStringLiteral("/24\n"));

    page->slotSaveConfig();
    // With the WARDEL folder present, the reboot request is written as reboot under #200# in
    // DATA/WARDEL.txt, and sudo reboot is not run.
    QTRY_COMPARE(getParam(QStringLiteral("#200#"), QStringLiteral("DATA/WARDEL.txt")), QStringLiteral("reboot"));
    QVERIFY(!m_fakes->calls().contains(QStringLiteral("sudo reboot")));
    const QByteArray dhcpcd = TempDataDir::readFile(etc(QStringLiteral("/etc/dhcpcd.conf")));
    // A fixed address writes a static block for eth0, with the prefix appended to the address.
    QVERIFY(dhcpcd.startsWith("interface eth0\nstatic ip_address=192.168.1.50/24\n\nstatic routers=192.168.1.1\n"));
    // The second adapter takes the set-up; the main file is gone.
    QVERIFY(!QFile::exists(etc(QStringLiteral("/etc/wpa_supplicant/wpa_supplicant.conf"))));
    const QByteArray wlan1 = TempDataDir::readFile(etc(QStringLiteral("/etc/wpa_supplicant/wpa_supplicant-wlan1.conf")));
    // The file for wlan1 holds the stored name and pass phrase.
    QVERIFY(wlan1.contains("ssid=\"Boutique Nord\"\r\nscan_ssid=1\r\npsk=\"s3cret phrase\"\r\n"));
}

void TestClassNetwork::maskRefusedOnKeypad()
{
    std::unique_ptr<ClassNetwork> page(makePage());
    m_dir->writeFile(m_dir->dataFile(netfiles::networkFile),
                     "IP_MODE=\"FIXE\"\r\nADRESS_IP=\"10.0.0.5\"\r\nADRESS_MASK=\"255.255.0.0\"\r\nEMPREINTE=");
    page->LectureParam(true);
    QCOMPARE(page->prefixText(), QStringLiteral("/16\n"));

    DialogDriver driver;
    enterText(driver, QStringLiteral("255.0.255.0"));
    driver.answerBox(0);
    field(page.get(), 1)->click();
    // Two dialogs: the keypad first, then the refusal box.
    QCOMPARE(driver.seen().size(), 2);
    QVERIFY(driver.seen().at(1).labels.contains(QStringLiteral("Problème sur le masque réseau!!!")));
    QCOMPARE(field(page.get(), 1)->text(), QStringLiteral("255.255.0.0"));
    QCOMPARE(page->prefixText(), QStringLiteral("/16\n"));

    enterText(driver, QStringLiteral("255.255.255.128"));
    field(page.get(), 1)->click();
    QCOMPARE(field(page.get(), 1)->text(), QStringLiteral("255.255.255.128"));
    QCOMPARE(page->prefixText(), QStringLiteral("/25\n"));
    QCOMPARE(driver.unexpected(), 0);
}

void TestClassNetwork::postSaveWithoutAnswer_data()
{
    QTest::addColumn<QByteArray>("iwconfig");
    QTest::newRow("iwconfig missing") << QByteArray();
    QTest::newRow("iwconfig hangs") << QByteArray("#!/bin/sh\nexec sleep 30\n");
}

void TestClassNetwork::postSaveWithoutAnswer()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QByteArray, iwconfig);
    // A 300 ms post-save limit, so a missing or hanging iwconfig ends the wait quickly; the guard
    // restores the run's value.
    ClassNetwork::postSaveLimitMs = 300;
    auto restore = qScopeGuard([] { ClassNetwork::postSaveLimitMs = 20000; });
    if (!iwconfig.isEmpty())
        m_fakes->addProgram(QStringLiteral("iwconfig"), iwconfig);
    else if (!QStandardPaths::findExecutable(QStringLiteral("iwconfig")).isEmpty())
        QSKIP("a real iwconfig is installed here");
    DialogDriver driver;
    driver.answerBox(0);
    std::unique_ptr<ClassNetwork> page(makePage());
    page->slotSaveConfig();
    // Even without an answer from iwconfig, the sequence reaches the reboot.
    QTRY_VERIFY(m_fakes->calls().contains(QStringLiteral("sudo reboot")));
}

void TestClassNetwork::remoteSavePerPlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("bootConfig");
    QTest::newRow("raspbian") << "raspbian" << true << true;
    QTest::newRow("raspberry4") << "raspberry4" << true << false;
    QTest::newRow("ubuntu does nothing") << "ubuntu" << false << false;
    QTest::newRow("windows does nothing") << "windows" << false << false;
}

void TestClassNetwork::remoteSavePerPlatform()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(bool, saves);
    QFETCH(bool, bootConfig);
    m_dir->setPlatform(platform);
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->addProgram(QStringLiteral("xinput"));
    m_fakes->addProgram(QStringLiteral("xrandr"));
    DialogDriver driver;
    driver.answerBox(0);
    std::unique_ptr<ClassNetwork> page(makePage());
    // Written over the network after the page was built.
    QVERIFY(setParam(netfiles::rotationTag, QStringLiteral("3"), netfiles::screenFile));
    QVERIFY(setParam(netfiles::widthTag, QStringLiteral("1280"), netfiles::screenFile));
    QVERIFY(setParam(QStringLiteral("IP_MODE"), QStringLiteral("DHCP"), netfiles::networkFile));
    QVERIFY(setParam(QStringLiteral("#011#"), QStringLiteral("Net"), netfiles::networkFile));

    page->saveOnRequest();
    if (!saves) {
        // On ubuntu and windows no save starts and nothing is written.
        QVERIFY(!page->postSaveRunning());
        QVERIFY(!QFile::exists(etc(QStringLiteral("/etc/dhcpcd.conf"))));
        QVERIFY(!data(netfiles::networkFile).contains("SSIDCACHE"));
        return;
    }
    QTRY_VERIFY(m_fakes->calls().contains(QStringLiteral("sudo reboot")));
    // The rotation written over the network survives the save.
    QCOMPARE(getParam(netfiles::rotationTag, netfiles::screenFile), QStringLiteral("3"));
    QVERIFY(QFile::exists(etc(QStringLiteral("/etc/wpa_supplicant/wpa_supplicant.conf"))));
    // Only raspbian adds display_rotate to the boot config; raspberry4 saves without it.
    QCOMPARE(TempDataDir::readFile(etc(QStringLiteral("/boot/config.txt"))).contains("display_rotate=3"), bootConfig);
    QCOMPARE(getParam(netfiles::widthTag, netfiles::screenFile), QStringLiteral("1280"));
    // No rotation command: the combos are set silently.
    QVERIFY(!m_fakes->calls().join('\n').contains(QLatin1String("xrandr")));
}

void TestClassNetwork::touchListAndRotationCommands()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_dir->setPlatform(QStringLiteral("raspberry4"));
    m_fakes->addProgram(QStringLiteral("xinput"));
    m_fakes->addProgram(QStringLiteral("xrandr"));
    m_fakes->setAnswer(QStringLiteral("xinput"),
                       "\xe2\x8e\xa1 Virtual core pointer                    \tid=2\t[master pointer  (3)]\n"
                       "\xe2\x8e\x9c   \xe2\x86\xb3 Virtual core XTEST pointer              \tid=4\t[slave  pointer  (2)]\n"
                       "\xe2\x8e\x9c   \xe2\x86\xb3 ILITEK ILITEK-TP                        \tid=7\t[slave  pointer  (2)]\n");
    // The stored touch index picks the third list entry once the list is read.
    QVERIFY(setParam(netfiles::touchIndexTag, QStringLiteral("2"), netfiles::screenFile));
    std::unique_ptr<ClassNetwork> page(makePage());
    auto *touch = page->findChild<QComboBox *>(QStringLiteral("touch"));
    page->LectureParam(true);
    // The device list is read by a started program, so the wait covers its end.
    QTRY_COMPARE(touch->count(), 3);
    QTRY_VERIFY(page->processesIdle());
    // Entries show the device name with its spaces removed, followed by its id.
    QCOMPARE(touch->itemText(1), QStringLiteral("VirtualcoreXTESTpointer (id=4)"));
    QCOMPARE(touch->currentIndex(), 2);
    // Reading the list writes the id of the entry at the stored index, 7 for the third one.
    QCOMPARE(getParam(netfiles::touchIdTag, netfiles::screenFile), QStringLiteral("7"));

    // Choosing an entry writes both its index and its id at once.
    touch->setCurrentIndex(1);
    QCOMPARE(getParam(netfiles::touchIndexTag, netfiles::screenFile), QStringLiteral("1"));
    QCOMPARE(getParam(netfiles::touchIdTag, netfiles::screenFile), QStringLiteral("4"));

    auto *rotation = page->findChild<QComboBox *>(QStringLiteral("rotation"));
    // Each row changes the index from the one before, since setCurrentIndex on the current index
    // emits no change. Each row also runs xrandr on HDMI-1 and an xinput matrix for the chosen
    // device id 4.
    const struct {
        int index;
        const char *xrandr;
        const char *xinput;
    } rows[] = {
        {1, "xrandr --output HDMI-1 --rotate right", "xinput set-prop 4 Coordinate Transformation Matrix 0 1 0 -1 0 1 0 0 1"},
        {2, "xrandr --output HDMI-1 --rotate inverted", "xinput set-prop 4 Coordinate Transformation Matrix -1 0 1 0 -1 1 0 0 1"},
        {3, "xrandr --output HDMI-1 --rotate left", "xinput set-prop 4 Coordinate Transformation Matrix 0 -1 1 1 0 0 0 0 1"},
        {0, "xrandr --output HDMI-1 --rotate normal", "xinput set-prop 4 Coordinate Transformation Matrix 1 0 0 0 1 0 0 0 1"},
    };
    for (const auto &row : rows) {
        rotation->setCurrentIndex(row.index);
        QCOMPARE(getParam(netfiles::rotationTag, netfiles::screenFile), QString::number(row.index));
        QTRY_VERIFY(m_fakes->calls().contains(QLatin1String(row.xrandr)));
        QTRY_VERIFY(m_fakes->calls().contains(QLatin1String(row.xinput)));
        // Waiting for idle keeps one row's commands apart from the next.
        QTRY_VERIFY(page->processesIdle());
    }
    // A matrix call does not empty the touch list.
    QCOMPARE(touch->count(), 3);
    QCOMPARE(getParam(netfiles::touchIndexTag, netfiles::screenFile), QStringLiteral("1"));
}

void TestClassNetwork::scanFillsNetworkCombo()
{
    // The stored network name, in UTF-8.
    m_dir->writeFile(m_dir->dataFile(netfiles::networkFile), "#011#=\"Caf\xc3\xa9\"\r\nEMPREINTE=");
    // The scan prints the second name with \x escapes, which the page must turn back into the
    // stored name for it to be selected.
    writeScanScript("          ESSID:\"Boutique Nord\"\n          ESSID:\"Caf\\xc3\\xa9\"");
    std::unique_ptr<ClassNetwork> page(makePage());
    auto *networks = page->findChild<QComboBox *>(QStringLiteral("networks"));
    auto *refresh = page->findChild<QToolButton *>(QStringLiteral("refresh"));
    page->LectureParam(true);
    // The refresh button stays disabled while the scan runs and comes back when it ends.
    QVERIFY(!refresh->isEnabled());
    QTRY_VERIFY(refresh->isEnabled());
    // A placeholder entry plus the two scanned names.
    QCOMPARE(networks->count(), 3);
    QCOMPARE(networks->itemText(0), QStringLiteral("------"));
    QCOMPARE(networks->currentText(), QStringLiteral("Café"));
    // Copies combo entry 1 into the network name field.
    page->slotFillSSID(1);
    QCOMPARE(field(page.get(), 4)->text(), QStringLiteral("Boutique Nord"));

    // A missing script still gives the refresh button back.
    QFile::remove(m_dir->systemFile(QStringLiteral("/home/ZEMBO/DATA/ssid_Search")));
    page->LectureParam(true);
    QTRY_VERIFY(refresh->isEnabled());
    QCOMPARE(networks->count(), 1);
}

void TestClassNetwork::wifiTest_data()
{
    QTest::addColumn<QByteArray>("iwconfig");
    QTest::addColumn<QByteArray>("wpaCli");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("writeLimit");
    QTest::addColumn<int>("stateLimit");

    // wlan1 is chosen when both adapters are listed; FAIL or a state other than COMPLETED ends in
    // failure once the shortened limit is reached.
    QTest::newRow("connected on wlan0") << QByteArray("wlan0  IEEE 802.11\n") << QByteArray("OK\nwpa_state=COMPLETED\n")
                                        << "wlan0" << "Vérification terminée avec succès" << 20000 << 20000;
    QTest::newRow("connected on wlan1") << QByteArray("wlan0  IEEE\nwlan1  IEEE\n")
                                        << QByteArray("OK\nwpa_state=COMPLETED\n") << "wlan1"
                                        << "Vérification terminée avec succès" << 20000 << 20000;
    QTest::newRow("reconfigure refused") << QByteArray("wlan0  IEEE 802.11\n") << QByteArray("FAIL\n") << "wlan0"
                                         << "Vérification terminée sans succès" << 300 << 20000;
    QTest::newRow("never associates") << QByteArray("wlan0  IEEE 802.11\n") << QByteArray("OK\nwpa_state=SCANNING\n")
                                      << "wlan0" << "Vérification terminée sans succès" << 20000 << 300;
}

void TestClassNetwork::wifiTest()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QByteArray, iwconfig);
    QFETCH(QByteArray, wpaCli);
    QFETCH(QString, interface);
    QFETCH(QString, result);
    QFETCH(int, writeLimit);
    QFETCH(int, stateLimit);
    ClassNetwork::wifiWriteLimitMs = writeLimit;
    ClassNetwork::wifiStateLimitMs = stateLimit;
    auto restore = qScopeGuard([] {
        ClassNetwork::wifiWriteLimitMs = 20000;
        ClassNetwork::wifiStateLimitMs = 20000;
    });
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->setAnswer(QStringLiteral("iwconfig"), iwconfig);
    // Every sudo call gets this answer, including both wpa_cli calls.
    m_fakes->setAnswer(QStringLiteral("sudo"), wpaCli);
    m_dir->writeFile(m_dir->dataFile(netfiles::networkFile), "#011#=\"Net\"\r\n#012#=\"pw\"\r\nEMPREINTE=");
    std::unique_ptr<ClassNetwork> page(makePage());
    auto *button = page->findChild<QPushButton *>(QStringLiteral("wifiTest"));
    page->slotcheckWifi();
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), result, wifiCheckMs());
    QTRY_COMPARE_WITH_TIMEOUT(page->wifiStage(), 0, wifiCheckMs());
    QVERIFY(button->isEnabled());
    QCOMPARE(page->chosenInterface(), interface);
    // The check writes a configuration file for the chosen interface.
    QVERIFY(QFile::exists(etc(QStringLiteral("/etc/wpa_supplicant/wpa_supplicant-") + interface + ".conf")));
    // With a short limit the check can end before the started program has run.
    QTRY_VERIFY(m_fakes->calls().contains(QStringLiteral("sudo wpa_cli -i ") + interface + QStringLiteral(" reconfigure")));
    // The status is asked only after a confirmed reconfiguration.
    const QString status = QStringLiteral("sudo wpa_cli -i ") + interface + QStringLiteral(" status");
    if (wpaCli.startsWith("OK"))
        QTRY_VERIFY(m_fakes->calls().contains(status));
    else
        QVERIFY(!m_fakes->calls().contains(status));
}

void TestClassNetwork::signalTest()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->setAnswer(QStringLiteral("iwconfig"), "wlan0  IEEE 802.11\n");
    m_fakes->setAnswer(QStringLiteral("sudo"), "OK\nwpa_state=COMPLETED\n");
    // The link value 70 for wlan0 is read as a 100% signal.
    m_dir->writeFile(m_dir->systemFile(QStringLiteral("/proc/net/wireless")),
                     "Inter-| sta-|   Quality        |\n face | tus | link level noise |\n"
                     " wlan0: 0000   70.  -40.  -256        0      0      0      0      0        0\n");
    std::unique_ptr<ClassNetwork> page(makePage());
    auto *wifi = page->findChild<QPushButton *>(QStringLiteral("wifiTest"));
    auto *signal = page->findChild<QPushButton *>(QStringLiteral("signalTest"));

    // While a Wi-Fi test runs, a signal test ends at once.
    page->slotcheckWifi();
    QTRY_VERIFY(!wifi->isEnabled());
    // While the Wi-Fi check runs, this press ends the signal test immediately.
    page->slotcheckPuissance();
    QTRY_COMPARE(page->signalStage(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(page->wifiStage(), 0, wifiCheckMs());

    // Once the Wi-Fi check is over, the signal test runs, and the Wi-Fi button stays disabled
    // while it does.
    page->slotcheckPuissance();
    QTRY_COMPARE_WITH_TIMEOUT(signal->text(), QStringLiteral("Force du signal (wlan0)= 100%"), wifiCheckMs());
    QVERIFY(!wifi->isEnabled());
    // A further press stops the signal test, resets its label and enables the Wi-Fi button again.
    page->slotcheckPuissance();
    QTRY_COMPARE(signal->text(), QStringLiteral("Testez le signal"));
    QCOMPARE(page->signalStage(), 0);
    QVERIFY(wifi->isEnabled());
}

void TestClassNetwork::refusedSignalTestKeepsWifiOutput()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->setAnswer(QStringLiteral("iwconfig"), "wlan0  IEEE 802.11\n");
    // Stages are stepped by hand: the Wi-Fi test's command has ended before
    // its stage reads the output, and the signal test is pressed in between.
    const int interval = ClassNetwork::stageIntervalMs;
    const auto restore = qScopeGuard([interval] { ClassNetwork::stageIntervalMs = interval; });
    // An hour between stages, so no stage timer fires during the test and each step is a direct
    // call.
    ClassNetwork::stageIntervalMs = 3600 * 1000;
    std::unique_ptr<ClassNetwork> page(makePage());

    page->slotcheckWifi();
    // Two steps take the Wi-Fi check to stage 2.
    page->checkWifiConfig();
    page->checkWifiConfig();
    QCOMPARE(page->wifiStage(), 2);
    // Waits until the started command has ended, before its output is read.
    QTRY_VERIFY(page->processesIdle());

    page->slotcheckPuissance();
    // The signal test, pressed while the Wi-Fi check runs, stops at stage 110.
    page->checkWifiPuissance();
    QCOMPARE(page->signalStage(), 110);
    // The Wi-Fi step still reads its command's output, and so finds wlan0.
    page->checkWifiConfig();
    QCOMPARE(page->wifiStage(), 3);
    QCOMPARE(page->chosenInterface(), QStringLiteral("wlan0"));
}

void TestClassNetwork::passphraseNeverLogged()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    const QString secret = QStringLiteral("Zq8secretWord");
    m_fakes->addProgram(QStringLiteral("iwconfig"));
    m_fakes->setAnswer(QStringLiteral("iwconfig"), "wlan0  IEEE\nwlan1  IEEE\n");
    m_fakes->setAnswer(QStringLiteral("sudo"), "OK\nwpa_state=COMPLETED\n");
    m_dir->writeFile(m_dir->dataFile(netfiles::networkFile), "#011#=\"Net\"\r\n#012#=\"old\"\r\nEMPREINTE=");
    LogCatcher logs;
    DialogDriver driver;
    std::unique_ptr<ClassNetwork> page(makePage());
    page->LectureParam(true);

    // A quote is refused at entry; the pass phrase stays as it was.
    enterText(driver, QStringLiteral("bad\"") + secret);
    // Answers the refusal box that follows the keypad.
    driver.answerBox(0);
    field(page.get(), 5)->click();
    // The refusal is the second dialog, after the keypad.
    QVERIFY(driver.seen().value(1).labels.join(' ').contains(QStringLiteral("Mot de passe refusé")));
    // Three stars, the length of the stored "old".
    QCOMPARE(field(page.get(), 5)->text(), QStringLiteral("***"));

    enterText(driver, secret);
    field(page.get(), 5)->click();
    // The field shows one star for each of the 13 characters of the new pass phrase.
    QCOMPARE(field(page.get(), 5)->text(), QString(secret.size(), '*'));

    page->slotcheckWifi();
    QTRY_COMPARE_WITH_TIMEOUT(page->wifiStage(), 0, wifiCheckMs());
    driver.answerBox(0);
    page->slotSaveConfig();
    QTRY_VERIFY(!page->postSaveRunning());
    QTRY_VERIFY(m_fakes->calls().contains(QStringLiteral("sudo reboot")));
    // The pass phrase reaches the network file but none of the captured log messages; neither does
    // the old one written with its closing quote.
    QVERIFY(data(netfiles::networkFile).contains(secret.toUtf8()));
    QVERIFY(!logs.anyContains(secret));
    QVERIFY(!logs.anyContains(QStringLiteral("old\"")));
    QCOMPARE(driver.unexpected(), 0);
}

void TestClassNetwork::postSaveReadsWholeOutput()
{
    // iwconfig names the second adapter only in its second chunk, which it
    // writes once the test lets it; stages are stepped by hand.
    const QString marker = m_dir->root() + QStringLiteral("/second-chunk");
    // The script prints wlan0, waits for the marker file, checking 1000 times at 0.02 s (about 20
    // s at most), then prints wlan1.
    m_fakes->addProgram(QStringLiteral("iwconfig"),
                        "#!/bin/sh\nprintf 'wlan0     IEEE 802.11\\n'\n"
                        "n=0; while [ ! -e '" + marker.toUtf8() + "' ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\n"
                        "printf 'wlan1     IEEE 802.11\\n'\n");
    const int interval = ClassNetwork::stageIntervalMs;
    const auto restore = qScopeGuard([interval] { ClassNetwork::stageIntervalMs = interval; });
    ClassNetwork::stageIntervalMs = 3600 * 1000;
    LogCatcher logs;
    std::unique_ptr<ClassNetwork> page(makePage());

    // The first step starts iwconfig and moves to stage 1.
    page->checkWifiWlan1();
    QCOMPARE(page->postSaveStage(), 1);
    QTRY_VERIFY(logs.anyContains(QStringLiteral("ClassNetwork->readyOut: wlan0")));
    // Part of the output has been logged, but the program still runs, so the stage stays at 1.
    page->checkWifiWlan1();
    QCOMPARE(page->postSaveStage(), 1);

    // Creating the marker lets the script print its second line and end.
    m_dir->writeFile(marker, "");
    QTRY_VERIFY(page->processesIdle());
    page->checkWifiWlan1();
    // With the whole output read, the step moves on to stage 2.
    QCOMPARE(page->postSaveStage(), 2);
}

void TestClassNetwork::consoleRunsLastLine()
{
    // Prints each argument in brackets, showing how the command line was split.
    m_fakes->addProgram(QStringLiteral("korvo-args"), "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    LogCatcher logs;
    std::unique_ptr<ClassNetwork> page(makePage());
    QTextEdit *input = page->consoleInput();
    QTextEdit *output = page->consoleOutput();
    QVERIFY(input && output);
    // Both console widgets have no parent and start hidden, each holding a one-line header.
    QVERIFY(!input->parent() && !output->parent());
    QVERIFY(input->isHidden() && output->isHidden());
    QCOMPARE(input->toPlainText(), QStringLiteral("Console Administration\n"));
    QCOMPARE(output->toPlainText(), QStringLiteral("Console Administration\n"));

    // The last line that holds something, split into program and arguments:
    // no shell reads the separators or the substitution.
    input->setPlainText(QStringLiteral("Console Administration\nkorvo-args first\n"
                                       "korvo-args \"a b\" c;reboot $(id)\n   \n"));
    page->slotGetEditText();
    // Only the last non-blank line runs; the quoted "a b" stays one argument, and the semicolon
    // and $(id) reach the program as plain text.
    QTRY_COMPARE(output->toPlainText(), QStringLiteral("Console Administration\n[a b][c;reboot][$(id)]\n"));
    QTRY_VERIFY(page->processesIdle());

    // The input has no header line here; the program named is not on the path.
    input->setPlainText(QStringLiteral("korvo-absent-program now"));
    page->slotGetEditText();
    QTRY_VERIFY(logs.contains(QStringLiteral("Console-> commande introuvable: korvo-absent-program")));
    // A program that cannot be found leaves the output unchanged and is only logged.
    QCOMPARE(output->toPlainText(), QStringLiteral("Console Administration\n[a b][c;reboot][$(id)]\n"));
}

void TestClassNetwork::directoryDialog()
{
    const QString chosen = m_dir->root();
    LogCatcher logs;
    DialogDriver driver;
    QString title;
    // The callback receives the folder dialog the page opens, sets the folder and accepts it.
    driver.then([&title, chosen](QWidget *dialog) {
        title = dialog->windowTitle();
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        files->setDirectory(chosen);
        // accept is a QFileDialog slot; calling it by name closes the dialog as if it had been
        // confirmed.
        QMetaObject::invokeMethod(files, "accept");
    });
    std::unique_ptr<ClassNetwork> page(makePage());
    page->slotButtonFileSearch();
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(title, QStringLiteral("Select a Directory"));
    // The chosen folder is logged after the slot's name.
    QVERIFY(logs.contains(QStringLiteral("slotButtonFileSearch-> ") + chosen));
}

QTEST_MAIN(TestClassNetwork)
#include "tst_classnetwork.moc"
