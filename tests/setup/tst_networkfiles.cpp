/*
 * Checks the netfiles functions that write network configuration, keep the device's key="value"
 * data files and parse text printed by system tools. init builds a fresh TempDataDir for
 * "raspbian" before each test row, with an etc/wpa_supplicant folder under its system root, and
 * cleanup deletes it. Written config files are compared byte for byte with golden files read from
 * KORVO_SOURCE_DIR/tests/setup/golden. LogCatcher captures log output, both to check error lines
 * and to prove that refused passphrases never reach the log. The remaining tests are pure
 * functions: mask to prefix, camera address form, SSID escape decoding, scan and status parsing,
 * xinput listings and rotation arguments.
 */
#include "networkfiles.h"
#include "settings.h"
#include "tempdatadir.h"

#include "logcatcher.h"

#include <QFile>
#include <QtTest>

using namespace netfiles;

class TestNetworkFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void masks_data();
    void masks();
    void dhcpcdGolden_data();
    void dhcpcdGolden();
    void dhcpcdUnwritableKeepsOldFile();
    void wpaGolden_data();
    void wpaGolden();
    void wpaSiblingDeletion();
    void passphraseWithQuoteRefused();
    void networkSaveKeys_data();
    void networkSaveKeys();
    void passphraseWithEqualsSurvives();
    void screenFileCreatedWithRotation_data();
    void screenFileCreatedWithRotation();
    void cameraAddress();
    void cameraAddressForm_data();
    void cameraAddressForm();
    void ssidDecoding_data();
    void ssidDecoding();
    void scanParsing_data();
    void scanParsing();
    void wpaStateAndSignal();
    void touchListing();
    void rotationArgumentsTable();

private:
    static QByteArray golden(const QString &name);
    // This is owned here: created in init and deleted in cleanup. QtTest runs those two around
    // every data row, so no row sees files left behind by another.
    TempDataDir *m_dir = nullptr;
};

void TestNetworkFiles::init()
{
    m_dir = new TempDataDir(QStringLiteral("raspbian"));
    // mkpath also creates /etc, which the dhcpcd tests write into. The wpa tests need the
    // wpa_supplicant folder itself.
    QDir().mkpath(m_dir->systemRoot() + QStringLiteral("/etc/wpa_supplicant"));
}

void TestNetworkFiles::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

QByteArray TestNetworkFiles::golden(const QString &name)
{
    return TempDataDir::readFile(qEnvironmentVariable("KORVO_SOURCE_DIR") + QStringLiteral("/tests/setup/golden/")
                                 + name);
}

void TestNetworkFiles::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("prefix");

    // Every contiguous mask, built here bit by bit.
    for (int bits = 1; bits <= 32; ++bits) {
        const quint64 value = (0xffffffffull << (32 - bits)) & 0xffffffffull;
        const QString mask = QStringLiteral("%1.%2.%3.%4")
                                 .arg((value >> 24) & 0xff).arg((value >> 16) & 0xff)
                                 .arg((value >> 8) & 0xff).arg(value & 0xff);
        QTest::newRow(qPrintable(mask)) << mask << true << QStringLiteral("/%1\n").arg(bits);
    }
    // Refused masks still overwrite the output with "/24\n". Only the exact dotted form is
    // accepted, so leading spaces and "000" octets fail.
    QTest::newRow("zero") << "0.0.0.0" << false << "/24\n";
    QTest::newRow("empty") << "" << false << "/24\n";
    QTest::newRow("hole") << "255.255.0.255" << false << "/24\n";
    QTest::newRow("extra zeros") << "255.255.255.000" << false << "/24\n";
    QTest::newRow("spaces") << " 255.255.255.0" << false << "/24\n";
    QTest::newRow("words") << "masque" << false << "/24\n";
}

void TestNetworkFiles::masks()
{
    QFETCH(QString, mask);
    QFETCH(bool, known);
    QFETCH(QString, prefix);
    // The sentinel proves the output is written on both success and failure.
    QString got = QStringLiteral("unchanged");
    QCOMPARE(maskToPrefix(mask, &got), known);
    QCOMPARE(got, prefix);
}

void TestNetworkFiles::dhcpcdGolden_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("golden");

    QTest::newRow("fixed address") << false << "192.168.1.50" << "dhcpcd-fixed.conf";
    QTest::newRow("dhcp") << true << "192.168.1.50" << "dhcpcd-dhcp.conf";
    // A fixed setting with a three-part address must produce the same file as DHCP.
    QTest::newRow("fixed, short address") << false << "1.2.3" << "dhcpcd-dhcp.conf";
}

void TestNetworkFiles::dhcpcdGolden()
{
    QFETCH(bool, dhcp);
    QFETCH(QString, address);
    QFETCH(QString, golden);
    StaticAddress a;
    a.dhcp = dhcp;
    a.address = address;
    QVERIFY(maskToPrefix(QStringLiteral("255.255.255.0"), &a.prefixText));
    a.gateway = QStringLiteral("192.168.1.1");
    a.dns = QStringLiteral("192.168.1.1");
    QVERIFY(writeDhcpcdConf(a));
    const QByteArray expected = TestNetworkFiles::golden(golden);
    // Without this check, an empty golden would let an empty written file pass.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(TempDataDir::readFile(m_dir->systemRoot() + QStringLiteral("/etc/dhcpcd.conf")), expected);
}

void TestNetworkFiles::dhcpcdUnwritableKeepsOldFile()
{
    // No /etc folder under this root: the write fails and says so.
    TempDataDir bare(QStringLiteral("raspbian"));
    LogCatcher logs;
    StaticAddress a;
    QVERIFY(!writeDhcpcdConf(a));
    // The whole log line, including its prefix and the path as written, must match.
    QVERIFY(logs.contains(QStringLiteral("qERROR: //etc/dhcpcd.conf write\n")));
}

void TestNetworkFiles::wpaGolden_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("golden");

    QTest::newRow("main, pass phrase") << int(WpaFile::Main) << "Boutique Nord" << false << "s3cret phrase"
                                       << "wpa-main-psk.conf";
    QTest::newRow("wlan1, open hidden") << int(WpaFile::Wlan1) << QStringLiteral("Café") << true << ""
                                        << "wpa-wlan1-open-hidden.conf";
    // The SSID holds a quote and a backslash, and the passphrase holds an '='. The expected output
    // is the one stored in the golden file.
    QTest::newRow("wlan0, name needing hex") << int(WpaFile::Wlan0) << "A\"B\\C" << false << "abc=def"
                                             << "wpa-wlan0-hex.conf";
}

void TestNetworkFiles::wpaGolden()
{
    QFETCH(int, file);
    QFETCH(QString, ssid);
    QFETCH(bool, hidden);
    QFETCH(QString, passphrase);
    QFETCH(QString, golden);
    const WpaFile which = WpaFile(file);
    QVERIFY(writeWpaSupplicant(which, ssid, hidden, passphrase));
    const QByteArray expected = TestNetworkFiles::golden(golden);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(TempDataDir::readFile(m_dir->systemRoot() + wpaFilePath(which).mid(1)), expected);
}

void TestNetworkFiles::wpaSiblingDeletion()
{
    const QString main = m_dir->systemRoot() + QStringLiteral("/etc/wpa_supplicant/wpa_supplicant.conf");
    const QString wlan0 = m_dir->systemRoot() + QStringLiteral("/etc/wpa_supplicant/wpa_supplicant-wlan0.conf");
    const QString wlan1 = m_dir->systemRoot() + QStringLiteral("/etc/wpa_supplicant/wpa_supplicant-wlan1.conf");

    // The main file replaces the wlan0 one; the wlan1 file replaces the main one.
    m_dir->writeFile(wlan0, "old");
    QVERIFY(writeWpaSupplicant(WpaFile::Main, QStringLiteral("Net"), false, QString()));
    QVERIFY(QFile::exists(main));
    QVERIFY(!QFile::exists(wlan0));

    QVERIFY(writeWpaSupplicant(WpaFile::Wlan0, QStringLiteral("Net"), false, QString()));
    QVERIFY(QFile::exists(main));
    QVERIFY(QFile::exists(wlan0));

    QVERIFY(writeWpaSupplicant(WpaFile::Wlan1, QStringLiteral("Net"), false, QString()));
    QVERIFY(!QFile::exists(main));
    QVERIFY(QFile::exists(wlan0));
    QVERIFY(QFile::exists(wlan1));
}

void TestNetworkFiles::passphraseWithQuoteRefused()
{
    const QString main = m_dir->systemRoot() + QStringLiteral("/etc/wpa_supplicant/wpa_supplicant.conf");
    const QString wlan0 = m_dir->systemRoot() + QStringLiteral("/etc/wpa_supplicant/wpa_supplicant-wlan0.conf");
    m_dir->writeFile(main, "kept");
    m_dir->writeFile(wlan0, "kept too");
    LogCatcher logs;
    // One passphrase holds a quote, a line break and a block opener; the other holds a tab. Each
    // must be refused both by the check and by the writer, which leaves both existing files
    // untouched.
    for (const QString &bad : {QStringLiteral("ab\"\nnetwork={"), QStringLiteral("tab\there")}) {
        QVERIFY(!passphraseAcceptable(bad));
        QVERIFY(!writeWpaSupplicant(WpaFile::Main, QStringLiteral("Net"), false, bad));
    }
    QCOMPARE(TempDataDir::readFile(main), QByteArray("kept"));
    QCOMPARE(TempDataDir::readFile(wlan0), QByteArray("kept too"));
    // Refused passphrases must not be echoed, even partly, into any log line.
    QVERIFY(!logs.anyContains(QStringLiteral("network={")));
    QVERIFY(!logs.anyContains(QStringLiteral("tab")));
}

void TestNetworkFiles::networkSaveKeys_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("expected");

    // Lines end in CRLF and the file ends with "EMPREINTE=". With DHCP, the ADRESS_IP seeded below
    // is kept and no mask, gateway or DNS lines are written. The hidden SSID and the passphrase go
    // under #011# and #012#.
    QTest::newRow("dhcp keeps stored addresses")
        << true << "10.0.0.9"
        << QByteArray("ADRESS_IP=\"192.168.0.2\"\r\nSSIDCACHE=\"TRUE\"\r\n#011#=\"Net\"\r\n#012#=\"pw\"\r\n"
                      "IP_MODE=\"DHCP\"\r\nEMPREINTE=");
    QTest::newRow("fixed")
        << false << "10.0.0.9"
        << QByteArray("ADRESS_IP=\"10.0.0.9\"\r\nSSIDCACHE=\"TRUE\"\r\n#011#=\"Net\"\r\n#012#=\"pw\"\r\n"
                      "IP_MODE=\"FIXE\"\r\nADRESS_MASK=\"255.255.255.0\"\r\nADRESS_GATEWAY=\"10.0.0.1\"\r\n"
                      "ADRESS_DNS=\"10.0.0.1\"\r\nEMPREINTE=");
    // A three-part address is not stored. The old ADRESS_IP stays, the mode is still FIXE, and no
    // mask, gateway or DNS lines follow.
    QTest::newRow("fixed, short address keeps stored addresses")
        << false << "1.2.3"
        << QByteArray("ADRESS_IP=\"192.168.0.2\"\r\nSSIDCACHE=\"TRUE\"\r\n#011#=\"Net\"\r\n#012#=\"pw\"\r\n"
                      "IP_MODE=\"FIXE\"\r\nEMPREINTE=");
}

void TestNetworkFiles::networkSaveKeys()
{
    QFETCH(bool, dhcp);
    QFETCH(QString, address);
    QFETCH(QByteArray, expected);
    // This seeds a stored address so the rows can show when save keeps it and when it replaces it.
    QVERIFY(setParam(QStringLiteral("ADRESS_IP"), QStringLiteral("192.168.0.2"), networkFile));
    NetworkSettings s;
    s.dhcp = dhcp;
    s.address = address;
    s.mask = QStringLiteral("255.255.255.0");
    s.gateway = QStringLiteral("10.0.0.1");
    s.dns = QStringLiteral("10.0.0.1");
    s.hidden = true;
    s.ssid = QStringLiteral("Net");
    s.passphrase = QStringLiteral("pw");
    QVERIFY(s.save());
    QCOMPARE(TempDataDir::readFile(m_dir->dataFile(networkFile)), expected);
}

// Values containing '=' must read back whole. The reloaded settings have dhcp set.
void TestNetworkFiles::passphraseWithEqualsSurvives()
{
    NetworkSettings s;
    s.ssid = QStringLiteral("a=b");
    s.passphrase = QStringLiteral("x=y=z");
    QVERIFY(s.save());
    const NetworkSettings back = NetworkSettings::load();
    QCOMPARE(back.ssid, s.ssid);
    QCOMPARE(back.passphrase, s.passphrase);
    QVERIFY(back.dhcp);
}

void TestNetworkFiles::screenFileCreatedWithRotation_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");
    // The screen file takes the #300# rotation from the command file. With no command file the
    // value is empty. With "NULL", the screen file is created but left empty.
    QTest::newRow("rotation copied") << QByteArray("#300#=\"3\"\r\nEMPREINTE=")
                                     << QByteArray("#300#=\"3\"\r\nEMPREINTE=");
    QTest::newRow("no command file: empty rotation") << QByteArray() << QByteArray("#300#=\"\"\r\nEMPREINTE=");
    QTest::newRow("NULL not copied") << QByteArray("#300#=\"NULL\"\r\nEMPREINTE=") << QByteArray();
}

void TestNetworkFiles::screenFileCreatedWithRotation()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    if (!command.isEmpty())
        m_dir->writeFile(m_dir->dataFile(commandFile), command);
    ensureScreenFile();
    QVERIFY(QFile::exists(m_dir->dataFile(screenFile)));
    QCOMPARE(TempDataDir::readFile(m_dir->dataFile(screenFile)), expected);

    // An existing file is left as it is.
    m_dir->writeFile(m_dir->dataFile(commandFile), "#300#=\"1\"\r\nEMPREINTE=");
    ensureScreenFile();
    QCOMPARE(TempDataDir::readFile(m_dir->dataFile(screenFile)), expected);
}

void TestNetworkFiles::cameraAddress()
{
    // With no camera file yet, the address reads as empty.
    QCOMPARE(netfiles::cameraAddress(), QString());
    m_dir->dataFile(cameraFile); // the device's DATA folder
    {
        LogCatcher log;
        QVERIFY(setCameraAddress(QStringLiteral("192.168.1.77")));
        // Creating the camera file logs "Create Success!".
        QVERIFY(log.contains(QStringLiteral("Create Success!")));
    }
    QCOMPARE(getParam(QStringLiteral("IpCamera"), cameraFile), QStringLiteral("192.168.1.77"));
    QCOMPARE(netfiles::cameraAddress(), QStringLiteral("192.168.1.77"));
    // A stored "NULL" reads back as an empty address.
    m_dir->writeFile(m_dir->dataFile(cameraFile), "IpCamera=\"NULL\"\r\nEMPREINTE=");
    QCOMPARE(netfiles::cameraAddress(), QString());
}

void TestNetworkFiles::cameraAddressForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    // Accepted forms are four dotted numbers, each up to 255, or host labels made of letters,
    // digits and inner dashes. A label may hold at most 63 characters, which is why the
    // 64-character row fails.
    QTest::newRow("dotted") << "192.168.1.60" << true;
    QTest::newRow("host name") << "camera-7" << true;
    QTest::newRow("dotted host name") << "cam2.shop.lan" << true;
    QTest::newRow("address out of range") << "192.168.1.300" << false;
    QTest::newRow("three numbers") << "10.0.1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading dash") << "-camera" << false;
    QTest::newRow("trailing dash") << "camera-" << false;
    QTest::newRow("empty label") << "cam..lan" << false;
    QTest::newRow("underscore") << "cam_7" << false;
    QTest::newRow("space") << "camera 7" << false;
    QTest::newRow("command separator") << "cam;reboot" << false;
    QTest::newRow("quote") << "cam\"7" << false;
    QTest::newRow("line end") << "camera\n" << false;
    QTest::newRow("label of 64") << QString(64, QLatin1Char('a')) << false;
}

void TestNetworkFiles::cameraAddressForm()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(isCameraAddress(address), accepted);
}

void TestNetworkFiles::ssidDecoding_data()
{
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("decoded");

    // Consecutive \xHH pairs are gathered into bytes and decoded as UTF-8. A backslash not
    // followed by x, a cut escape and non-hex digits all stay as typed. A byte that is not valid
    // UTF-8 becomes U+FFFD.
    QTest::newRow("two bytes at the very end") << "Caf\\xc3\\xa9" << QStringLiteral("Café");
    QTest::newRow("lone backslash before a pair") << "a\\b Caf\\xC3\\xA9" << QStringLiteral("a\\b Café");
    QTest::newRow("three bytes") << "\\xe2\\x82\\xac 5" << QStringLiteral("€ 5");
    QTest::newRow("four bytes") << "x\\xf0\\x9f\\x98\\x80y" << QStringLiteral("x\U0001F600y");
    QTest::newRow("single ascii escape") << "a\\x41b" << "aAb";
    QTest::newRow("cut escape stays") << "end\\xc" << "end\\xc";
    QTest::newRow("not hex stays") << "\\xzz" << "\\xzz";
    QTest::newRow("invalid utf-8") << "\\xff" << QStringLiteral("\uFFFD");
    QTest::newRow("plain") << "Boutique" << "Boutique";
}

void TestNetworkFiles::ssidDecoding()
{
    QFETCH(QString, escaped);
    QFETCH(QString, decoded);
    QCOMPARE(decodeSsidEscapes(escaped), decoded);
}

void TestNetworkFiles::scanParsing_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("names");

    // ESSID values are taken from any line, are escape-decoded, and empty names are dropped. The
    // return value is true whenever there is output, even with no names, and false only for empty
    // output.
    QTest::newRow("iwlist lines")
        << "wlan0  Scan completed :\n          ESSID:\"Boutique Nord\"\n          ESSID:\"Caf\\xc3\\xa9\"\n"
           "          ESSID:\"\"\n"
        << true << QStringList{"Boutique Nord", QStringLiteral("Café")};
    QTest::newRow("first line is a name") << "ESSID:\"One\"\r\nESSID:\"Two\"\r\n" << true
                                          << QStringList{"One", "Two"};
    QTest::newRow("no names") << "wlan0    No scan results\n" << true << QStringList();
    QTest::newRow("nothing") << "" << false << QStringList();
}

void TestNetworkFiles::scanParsing()
{
    QFETCH(QString, output);
    QFETCH(bool, filled);
    QFETCH(QStringList, names);
    QStringList got;
    QCOMPARE(parseSsidScan(output, &got), filled);
    QCOMPARE(got, names);
}

void TestNetworkFiles::wpaStateAndSignal()
{
    // Only the wpa_state= value is returned; output without that key gives an empty string.
    QCOMPARE(wpaState(QStringLiteral("bssid=aa\nwpa_state=COMPLETED\nip_address=1.2.3.4\n")),
             QStringLiteral("COMPLETED"));
    QCOMPARE(wpaState(QStringLiteral("wpa_state=SCANNING")), QStringLiteral("SCANNING"));
    QCOMPARE(wpaState(QStringLiteral("FAIL")), QString());

    // The quality column is read from the interface's line, and 70. gives 100 percent. A missing
    // interface returns false. An unreadable value still returns true, with 0 percent.
    const QString wireless = QStringLiteral(
        "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
        " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
        " wlan0: 0000   70.  -40.  -256        0      0      0      0      0        0\n");
    int percent = -1;
    QVERIFY(signalPercent(wireless, QStringLiteral("wlan0"), &percent));
    QCOMPARE(percent, 100);
    QVERIFY(!signalPercent(wireless, QStringLiteral("wlan1"), &percent));
    QVERIFY(signalPercent(QStringLiteral(" wlan1: 0000   xx."), QStringLiteral("wlan1"), &percent));
    QCOMPARE(percent, 0);
}

void TestNetworkFiles::touchListing()
{
    // xinput's tree signs are UTF-8; the listing is read as Latin-1.
    const QByteArray listing =
        "\xe2\x8e\xa1 Virtual core pointer                    \tid=2\t[master pointer  (3)]\n"
        "\xe2\x8e\x9c   \xe2\x86\xb3 Virtual core XTEST pointer              \tid=4\t[slave  pointer  (2)]\n"
        "\xe2\x8e\x9c   \xe2\x86\xb3 ILITEK ILITEK-TP                        \tid=7\t[slave  pointer  (2)]\n"
        "\xe2\x8e\xa3 Virtual core keyboard                   \tid=3\t[master keyboard (2)]\n"
        "    \xe2\x86\xb3 Virtual core XTEST keyboard             \tid=5\t[slave  keyboard (3)]\n";
    // Only slave pointer lines are kept. The tree signs and spaces are stripped from each name,
    // and " (id=N)" is appended. Master devices and slave keyboards are left out.
    const QStringList entries = slavePointerEntries(QString::fromLatin1(listing));
    QCOMPARE(entries, (QStringList{"VirtualcoreXTESTpointer (id=4)", "ILITEKILITEK-TP (id=7)"}));
    QCOMPARE(touchIdOfEntry(entries.at(1)), QStringLiteral("7"));
    // An entry with no id gives "0".
    QCOMPARE(touchIdOfEntry(QStringLiteral("------")), QStringLiteral("0"));
}

void TestNetworkFiles::rotationArgumentsTable()
{
    // Indexes 0 to 3 pick the rotation and the matching touch matrix, and 7 falls back to normal.
    // The output name is always HDMI-1.
    const struct {
        int index;
        const char *rotate;
        const char *matrix;
    } rows[] = {
        {0, "normal", "1 0 0 0 1 0 0 0 1"},
        {1, "right", "0 1 0 -1 0 1 0 0 1"},
        {2, "inverted", "-1 0 1 0 -1 1 0 0 1"},
        {3, "left", "0 -1 1 1 0 0 0 0 1"},
        {7, "normal", "1 0 0 0 1 0 0 0 1"},
    };
    for (const auto &row : rows) {
        QCOMPARE(rotationArguments(row.index).join(' '), QStringLiteral("--output HDMI-1 --rotate ") + row.rotate);
        // The device id and the property name come before the nine matrix numbers, one argument
        // each.
        QCOMPARE(touchMatrixArguments(QStringLiteral("9"), row.index),
                 QStringList({"set-prop", "9", "Coordinate Transformation Matrix"})
                     + QString::fromLatin1(row.matrix).split(' '));
    }
}

QTEST_GUILESS_MAIN(TestNetworkFiles)
#include "tst_networkfiles.moc"
