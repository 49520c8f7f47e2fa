/*
 * Tests the Wi-Fi set-up path: SsidScan turning iwlist output into a list of unique names, the
 * FENDRA window running that scan through fake programs, and AccessPointHandOff, which walks
 * through the access-point sequence. The machine reaches the screen only through the Hooks lambdas
 * that bind() points at a HandOff record, so the tests can read what was shown and logged. The
 * machine talks to the companion service through one pending-command slot.
 * verificationAccessPoint() returns false while a hand-off is running and true once it has ended,
 * so the tests poll it with tickUntil.
 */
#include "classversion.h"
#include "companioncommand.h"
#include "fakebin.h"
#include "fendra.h"
#include "settings.h"
#include "tempdatadir.h"
#include "tickuntil.h"
#include "wifihandoff.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Five ESSID lines, one duplicate name and one empty name; names() keeps three in first-seen
// order.
const QByteArray scanOutput = "                    ESSID:\"Boutique\"\n"
                              "                    ESSID:\"Reserve 5G\"\n"
                              "                    ESSID:\"\"\n"
                              "                    ESSID:\"Boutique\"\n"
                              "                    ESSID:\"Caf\\xC3\\xA9\"\n";

// The scans among the window's other outside calls (its probes).
QStringList scans(const FakeBin &fake)
{
    // The window also runs other programs through the fake bin; only lines starting with "sudo
    // iwlist" count as scans.
    return fake.calls().filter(QRegularExpression(QStringLiteral("^sudo iwlist")));
}

} // namespace

class TestWifiHandOff : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void scanThroughTheWindow();
    void scanRetriesOnceWhenTheInterfaceCannotScan();
    void otherKindsEndAtOnce();
    void ownAddressShownAsQrCode();
    void accessPointSequence_data();
    void accessPointSequence();
    void requestWaitsForThePendingCommand();

private:
    // Records what the hooks received; html starts as "<p>avant</p>" so the tests can check that
    // the saved log is put back afterwards.
    struct HandOff {
        AccessPointHandOff machine;
        QString address;
        QString html = QStringLiteral("<p>avant</p>");
        QStringList lines;
        QString icon, text, welcome;
        bool shown = false;
    };
    // The hooks capture the HandOff by reference, so it must outlive every call to its machine.
    void bind(HandOff &h);

    std::unique_ptr<TempDataDir> m_dir;
    QString m_brand;
};

void TestWifiHandOff::init()
{
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
    m_brand = classVersion::MARQUE;
    classVersion::MARQUE = QStringLiteral("TALVO");
}

void TestWifiHandOff::cleanup()
{
    classVersion::MARQUE = m_brand;
    m_dir.reset();
}

void TestWifiHandOff::bind(HandOff &h)
{
    AccessPointHandOff::Hooks &k = h.machine.hooks;
    k.address = [&h] { return h.address; };
    k.showAddress = [&h](const QString &icon, const QString &text) {
        h.icon = icon;
        h.text = text;
    };
    k.logHtml = [&h] { return h.html; };
    k.setLogHtml = [&h](const QString &html) { h.html = html; };
    // A logged line is both recorded and appended to html, which is how the QR image tag ends up
    // in the log.
    k.logLine = [&h](const QString &html) {
        h.lines << html;
        h.html += html;
    };
    k.showLogArea = [&h] { h.shown = true; };
    k.welcomeText = [&h](const QString &text) { h.welcome = text; };
    // 20 ms phases keep a full sequence short enough for tickUntil.
    h.machine.m_showMs = 20;
    h.machine.m_showLumeoMs = 20;
    h.machine.m_openMs = 20;
    h.machine.m_closeMs = 20;
}

void TestWifiHandOff::names_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected");
    // Decoded and trimmed, as the set-up screen reads its own scan.
    QTest::newRow("duplicates and an empty name") << QString::fromLatin1(scanOutput)
                                                  << QStringList{QStringLiteral("Boutique"), QStringLiteral("Reserve 5G"),
                                                                 QStringLiteral("Café")};
    QTest::newRow("nothing in reach") << QString() << QStringList();
    // The indentation differs from real iwlist output, yet the name is still read.
    QTest::newRow("other indentation") << QStringLiteral("  ESSID:\"Atelier\"\n") << QStringList{QStringLiteral("Atelier")};
}

void TestWifiHandOff::names()
{
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    QCOMPARE(SsidScan::names(output), expected);
}

// The scan runs through bash, sudo and grep; each name is published once.
void TestWifiHandOff::scanThroughTheWindow()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    fake.setAnswer(QStringLiteral("sudo"), "wlan0     Scan completed :\n          Cell 01\n" + scanOutput);
    FENDRA window;
    window.configurationTimer()->stop();
    QSignalSpy list(&window, &FENDRA::signalListSsid);
    // verificationListSSID() is polled until the scan reports it has ended; the list is emitted
    // exactly once, and step() returns to 0.
    QVERIFY(tickUntil([&] { return window.verificationListSSID(); }));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().first().toStringList(),
             (QStringList{QStringLiteral("Boutique"), QStringLiteral("Reserve 5G"), QStringLiteral("Café")}));
    QCOMPARE(scans(fake), QStringList{QStringLiteral("sudo iwlist wlan0 scan")});
    QCOMPARE(window.ssidScan()->step(), 0);
}

// "Interface doesn't support scanning" (on the error output): one retry,
// then the scan ends without a list. A silent scan ends at its time limit.
void TestWifiHandOff::scanRetriesOnceWhenTheInterfaceCannotScan()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin fake;
    // This fake sudo logs its call, then prints the "doesn't support scanning" error on stderr:
    // two scans result and no list is emitted.
    fake.addProgram(QStringLiteral("sudo"), "#!/bin/sh\nprintf '%s\\n' \"sudo $*\" >> \"$KORVO_FAKEBIN_LOG\"\n"
                                            "echo 'wlan0     Interface doesn'\"'\"'t support scanning.' >&2\n");
    FENDRA window;
    window.configurationTimer()->stop();
    QSignalSpy list(&window, &FENDRA::signalListSsid);
    QVERIFY(tickUntil([&] { return window.verificationListSSID(); }));
    QCOMPARE(scans(fake).size(), 2);
    QVERIFY(list.isEmpty());

    fake.clear();
    // The second fake sleeps 3 s; with a 300 ms limit the scan ends first, and QTRY waits for the
    // single scan to appear in the log.
    fake.addProgram(QStringLiteral("sudo"), "#!/bin/sh\nprintf '%s\\n' \"sudo $*\" >> \"$KORVO_FAKEBIN_LOG\"\nexec sleep 3\n");
    window.ssidScan()->m_limitMs = 300;
    QVERIFY(tickUntil([&] { return window.verificationListSSID(); }));
    QTRY_COMPARE(scans(fake).size(), 1);
    QVERIFY(list.isEmpty());
}

void TestWifiHandOff::otherKindsEndAtOnce()
{
    // On ubuntu the scan ends at once without starting a process, and the hand-off ends at once
    // without writing a command.
    m_dir->setPlatform(QStringLiteral("ubuntu"));
    SsidScan scan;
    bool started = false;
    scan.hooks.start = [&started](const QString &, const QStringList &) { started = true; };
    QVERIFY(scan.verificationListSSID());
    QVERIFY(!started);
    HandOff h;
    bind(h);
    QVERIFY(h.machine.verificationAccessPoint());
    QVERIFY(companion::pendingCommand().isEmpty());
}

// With an address the device shows its own set-up page as a QR code.
void TestWifiHandOff::ownAddressShownAsQrCode()
{
    HandOff h;
    bind(h);
    h.address = QStringLiteral("192.168.1.20");
    QVERIFY(h.machine.verificationAccessPoint());
    QCOMPARE(h.text, QStringLiteral("http://192.168.1.20:3000"));
    QVERIFY(!h.icon.isEmpty());
    QVERIFY(QFileInfo::exists(h.icon));
    QVERIFY(!h.shown);
    QVERIFY(companion::pendingCommand().isEmpty());
}

void TestWifiHandOff::accessPointSequence_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<bool>("closes");
    QTest::newRow("no address") << "" << "TALVO" << true;
    QTest::newRow("NULL") << "NULL" << "TALVO" << true;
    QTest::newRow("own access point") << "192.168.4.1" << "TALVO" << true;
    QTest::newRow("LUMEO leaves it open") << "" << "LUMEO" << false;
}

// START, the instructions with the set-up page's QR code, the saved log put
// back, then STOP once the service has taken START.
void TestWifiHandOff::accessPointSequence()
{
    QFETCH(QString, address);
    QFETCH(QString, brand);
    QFETCH(bool, closes);
    classVersion::MARQUE = brand;
    HandOff h;
    bind(h);
    h.address = address;
    // The first call starts the sequence and returns false: START is pending and two log lines
    // have been written.
    QVERIFY(!h.machine.verificationAccessPoint());
    QVERIFY(h.shown);
    QCOMPARE(companion::pendingCommand(), QStringLiteral("START ACCESSPOINT"));
    QCOMPARE(h.lines.size(), 2);
    QVERIFY(h.lines.first().contains(QStringLiteral("Sélectionnez le point d'accès wifi nommé Korvo")));
    QVERIFY(h.html.contains(QStringLiteral("<img src = \"") + h.machine.qrPicture()));
    QVERIFY(QFileInfo::exists(h.machine.qrPicture()));
    // The companion service takes the command.
    QVERIFY(companion::setCommand(QStringLiteral("0")));
    QVERIFY(tickUntil([&] { return h.machine.verificationAccessPoint(); }));
    QCOMPARE(h.html, QStringLiteral("<p>avant</p>"));
    // When the hand-off closes, STOP is queued and "Loading..." is shown; under LUMEO the slot
    // stays "0" and no welcome text is set.
    QCOMPARE(companion::pendingCommand(), closes ? QStringLiteral("STOP ACCESSPOINT") : QStringLiteral("0"));
    QCOMPARE(h.welcome, closes ? QStringLiteral("Loading...") : QString());
    QCOMPARE(h.machine.step(), 0);
}

// "#200#" holds one command at a time: START waits for the pending one, and
// a START the service never took is withdrawn rather than followed by STOP.
void TestWifiHandOff::requestWaitsForThePendingCommand()
{
    m_dir->dataFile(companion::commandFile);
    // A foreign command occupies the slot, so START is held in waitingRequest() until the slot
    // reads "0".
    QVERIFY(companion::setCommand(QStringLiteral("sudo reboot")));
    HandOff h;
    bind(h);
    // A 60 s display time keeps the machine in its first phase while the slot is being checked.
    h.machine.m_showMs = 60000;
    QVERIFY(!h.machine.verificationAccessPoint());
    QCOMPARE(companion::pendingCommand(), QStringLiteral("sudo reboot"));
    QCOMPARE(h.machine.waitingRequest(), QStringLiteral("START ACCESSPOINT"));
    QVERIFY(companion::setCommand(QStringLiteral("0")));
    QVERIFY(!h.machine.verificationAccessPoint());
    QCOMPARE(companion::pendingCommand(), QStringLiteral("START ACCESSPOINT"));
    QVERIFY(h.machine.waitingRequest().isEmpty());

    // Never taken: no STOP is queued behind it, and the hand-off still ends.
    h.machine.reset();
    QVERIFY(companion::setCommand(QStringLiteral("sudo reboot")));
    h.machine.m_showMs = 20;
    QVERIFY(tickUntil([&] { return h.machine.verificationAccessPoint(); }));
    QCOMPARE(companion::pendingCommand(), QStringLiteral("sudo reboot"));
    QVERIFY(h.machine.waitingRequest().isEmpty());
}

QTEST_MAIN(TestWifiHandOff)
#include "tst_wifihandoff.moc"
