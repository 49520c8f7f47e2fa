/*
 * Drives the network page's fixed-address sequence and checks which programs ran, in what order
 * and with which arguments, along with the page's signals and any notice box it leaves. init gives
 * each test function a fresh temporary data directory and FakeBin. Each test fills the FakeBin
 * with programs and canned outputs, then builds a page with makePage. runToEnd starts the sequence
 * with checkIpConfig, waits for signalToPageConfig and counts signalInfosave as well. The listing
 * parser winaddress::connectedAdapter is also tested on its own, with ipconfig listings as input.
 */
#include "classbox.h"
#include "classnetwork.h"
#include "fakebin.h"
#include "tempdatadir.h"
#include "windowsaddress.h"

#include "logcatcher.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The Windows fixed-address sequence of the network page, run against fake
// ping.exe, ipconfig and netsh that record their arguments.
class TestClassNetworkWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void adapterFromListing_data();
    void adapterFromListing();
    void sequence_data();
    void sequence();
    void fieldsRefused_data();
    void fieldsRefused();
    void missingProgram();
    void secondRequestWhileRunning();

private:
    // A page whose address fields hold these values.
    ClassNetwork *makePage(const QStringList &fields);
    // Collects the non-empty label texts of the page's ClassBox, or nothing when there is no box
    // or it is hidden, so an empty list means no notice is showing.
    static QStringList boxTexts(ClassNetwork *page);
    // Starts the sequence and waits for its end.
    struct Outcome {
        int ends = 0;  // signalToPageConfig
        int saves = 0; // signalInfosave
    };
    static Outcome runToEnd(ClassNetwork *page);

    // Recreated by init for every test function and row, and released by cleanup, so no program,
    // canned output or file carries over from one row to the next.
    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<FakeBin> m_fakes;
};

namespace {

// An ipconfig listing whose first adapter is disconnected; only the second one, "Ethernet 2",
// holds an IPv4 address, so a parser must look past adapters that have none.
const QByteArray kEnglishListing = "\r\nWindows IP Configuration\r\n\r\n\r\n"
                                   "Wireless LAN adapter Wi-Fi:\r\n\r\n"
                                   "   Media State . . . . . . . . . . . : Media disconnected\r\n\r\n"
                                   "Ethernet adapter Ethernet 2:\r\n\r\n"
                                   "   Connection-specific DNS Suffix  . : home\r\n"
                                   "   Link-local IPv6 Address . . . . . : fe80::1c2b:3d4e:5f60:7182%12\r\n"
                                   "   IPv4 Address. . . . . . . . . . . : 192.168.1.20\r\n"
                                   "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
                                   "   Default Gateway . . . . . . . . . : 192.168.1.1\r\n";

// As a French console prints it: "é" is byte 0x82 of code page 850.
const QByteArray kFrenchListing = "\r\nConfiguration IP de Windows\r\n\r\n\r\n"
                                  "Carte Ethernet Ethernet :\r\n\r\n"
                                  "   Statut du m\x82" "dia. . . . . . . . . . . . : M\x82" "dia d\x82" "connect\x82\r\n\r\n"
                                  "Carte r\x82seau sans fil Wi-Fi :\r\n\r\n"
                                  "   Adresse IPv4. . . . . . . . . . . . . .: 192.168.1.20\r\n"
                                  "   Masque de sous-r\x82seau. . . . . . . . . : 255.255.255.0\r\n";

// makePage puts these into field0 to field3 in order. field2 and field3 hold the same address, so
// the expected netsh lines cannot tell gateway from name server.
const QStringList kFields = {"192.168.1.50", "255.255.255.0", "192.168.1.1", "192.168.1.1"};

// The sequence has no time limit of its own: it runs its four programs one
// after another, which under the sanitizers on a busy machine took over 5 s.
constexpr int kSequenceWaitMs = 60000;

} // namespace

void TestClassNetworkWindows::init()
{
    m_dir.reset(new TempDataDir(QStringLiteral("windows")));
    m_fakes.reset(new FakeBin);
}

void TestClassNetworkWindows::cleanup()
{
    m_fakes.reset();
    m_dir.reset();
}

ClassNetwork *TestClassNetworkWindows::makePage(const QStringList &fields)
{
    auto *page = new ClassNetwork;
    page->slotResize(1920, 1080, 0);
    for (int i = 0; i < fields.size(); ++i)
        page->findChild<QPushButton *>(QStringLiteral("field%1").arg(i))->setText(fields.at(i));
    return page;
}

QStringList TestClassNetworkWindows::boxTexts(ClassNetwork *page)
{
    QStringList texts;
    auto *box = page->findChild<ClassBox *>();
    if (box && box->isVisible()) {
        for (QLabel *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
    }
    return texts;
}

TestClassNetworkWindows::Outcome TestClassNetworkWindows::runToEnd(ClassNetwork *page)
{
    // Both spies are attached before checkIpConfig, so a signal emitted before that call returns
    // is still counted.
    QSignalSpy saves(page, &ClassNetwork::signalInfosave);
    QSignalSpy ends(page, &ClassNetwork::signalToPageConfig);
    page->checkIpConfig();
    // The caller checks the count; a time-out leaves it at 0.
    (void)QTest::qWaitFor([&ends] { return !ends.isEmpty(); }, kSequenceWaitMs);
    return {int(ends.count()), int(saves.count())};
}

void TestClassNetworkWindows::adapterFromListing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("English, first adapter disconnected") << kEnglishListing << "Ethernet 2" << "192.168.1.20";
    QTest::newRow("French, code page 850") << kFrenchListing << "Wi-Fi" << "192.168.1.20";
    QTest::newRow("suffix after the address")
        << QByteArray("Ethernet adapter LAN:\n   IPv4 Address. . . : 10.0.0.7(Preferred)\n") << "LAN" << "10.0.0.7";
    QTest::newRow("adapter word in the name")
        << QByteArray("Ethernet adapter USB adapter:\n   IPv4 Address. . . : 10.0.0.7\n") << "USB adapter"
        << "10.0.0.7";
    QTest::newRow("quote in the name is no name")
        << QByteArray("Ethernet adapter A\"B:\n   IPv4 Address. . . : 10.0.0.7\n") << "" << "";
    QTest::newRow("address out of range")
        << QByteArray("Ethernet adapter LAN:\n   IPv4 Address. . . : 10.0.0.300\n") << "" << "";
    QTest::newRow("nothing connected")
        << QByteArray("Ethernet adapter LAN:\n   Media State . . . : Media disconnected\n") << "" << "";
}

void TestClassNetworkWindows::adapterFromListing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, name);
    QFETCH(QString, address);
    // fromLatin1 maps each byte to the code point of the same value, so the French listing's 0x82
    // bytes reach the parser undecoded; the adapter must still be found.
    const winaddress::Adapter adapter = winaddress::connectedAdapter(QString::fromLatin1(listing));
    QCOMPARE(adapter.name, name);
    // When no adapter is expected, the address must be empty too, whatever the row's address
    // column holds.
    QCOMPARE(adapter.address, name.isEmpty() ? QString() : address);
}

void TestClassNetworkWindows::sequence_data()
{
    QTest::addColumn<QByteArray>("ping");
    QTest::addColumn<QByteArray>("ipconfig");
    QTest::addColumn<bool>("netshFails");
    QTest::addColumn<QStringList>("calls"); // the fake writes "name args", so a call without arguments ends in a space
    QTest::addColumn<QString>("notice");

    // The command line the fake records for the probe: one echo request with a 1000 ms wait, sent
    // to the address in field0.
    const QString ping = "ping.exe -n 1 -w 1000 192.168.1.50";
    const QByteArray timedOut = "\r\nPinging 192.168.1.50 with 32 bytes of data:\r\nRequest timed out.\r\n";
    const QByteArray answered = "\r\nPinging 192.168.1.50 with 32 bytes of data:\r\n"
                                "Reply from 192.168.1.50: bytes=32 time<1ms TTL=128\r\n";
    // Builds the two expected netsh calls for an adapter name, the address call first and the DNS
    // call second.
    const auto netsh = [](const QString &adapter) {
        return QStringList{"netsh interface ip set address " + adapter
                               + " static 192.168.1.50 255.255.255.0 192.168.1.1",
                           "netsh interface ip set dns " + adapter + " static 192.168.1.1"};
    };
    QTest::newRow("free address") << timedOut << kEnglishListing << false
                                  << (QStringList{ping, "ipconfig "} + netsh("Ethernet 2")) << "";
    QTest::newRow("French listing") << timedOut << kFrenchListing << false
                                    << (QStringList{ping, "ipconfig "} + netsh("Wi-Fi")) << "";
    // The adapter's own address now equals the pinged one, so the reply comes from the device
    // itself and the sequence still goes on to netsh.
    QByteArray own = kEnglishListing;
    own.replace("192.168.1.20", "192.168.1.50");
    QTest::newRow("the device answers itself") << answered << own << false
                                               << (QStringList{ping, "ipconfig "} + netsh("Ethernet 2")) << "";
    // The reply comes from an address the listing does not give the device. ipconfig runs, netsh
    // never does, and the in-use notice is shown.
    QTest::newRow("another device answers") << answered << kEnglishListing << false << QStringList{ping, "ipconfig "}
                                            << "Adresse IP déjà utilisée!!!";
    QTest::newRow("no connected adapter")
        << timedOut << QByteArray("Ethernet adapter LAN:\r\n   Media State . . . : Media disconnected\r\n") << false
        << QStringList{ping, "ipconfig "} << "Configuration IP impossible!!!";
    // Only the set-address call is expected: once netsh fails, the DNS call is not made.
    QTest::newRow("netsh refuses the address") << timedOut << kEnglishListing << true
                                               << (QStringList{ping, "ipconfig "} + netsh("Ethernet 2").mid(0, 1))
                                               << "Configuration IP impossible!!!";
}

void TestClassNetworkWindows::sequence()
{
    QFETCH(QByteArray, ping);
    QFETCH(QByteArray, ipconfig);
    QFETCH(bool, netshFails);
    QFETCH(QStringList, calls);
    QFETCH(QString, notice);
    m_fakes->addProgram(QStringLiteral("ping.exe"));
    m_fakes->addProgram(QStringLiteral("ipconfig"));
    m_fakes->setAnswer(QStringLiteral("ping.exe"), ping);
    m_fakes->setAnswer(QStringLiteral("ipconfig"), ipconfig);
    // This netsh logs its call to the same log as the default fakes, then prints an error and
    // exits with status 1.
    if (netshFails)
        m_fakes->addProgram(QStringLiteral("netsh"), "#!/bin/sh\necho \"netsh $*\" >> \"$KORVO_FAKEBIN_LOG\"\n"
                                                     "echo 'The parameter is incorrect.'\nexit 1\n");
    else
        m_fakes->addProgram(QStringLiteral("netsh"));
    std::unique_ptr<ClassNetwork> page(makePage(kFields));
    const Outcome end = runToEnd(page.get());
    QCOMPARE(end.ends, 1);
    // After the end signal the page must no longer report a run in progress.
    QVERIFY(!page->ipConfigRunning());
    QCOMPARE(m_fakes->calls(), calls);
    // A save is signalled only on success, which is each row without a notice.
    QCOMPARE(end.saves, notice.isEmpty() ? 1 : 0);
    // Success leaves no notice box showing. Failure must show the row's notice among the box's
    // labels.
    if (notice.isEmpty())
        QVERIFY(boxTexts(page.get()).isEmpty());
    else
        QVERIFY(boxTexts(page.get()).contains(notice));
}

void TestClassNetworkWindows::fieldsRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    // Each row has one field that is not a plain dotted address: shell text after the address, a
    // mask whose one bits have a gap, an empty gateway, a two-part name server and an octet of
    // 256.
    QTest::newRow("command text in the address")
        << QStringList{"192.168.1.50 & shutdown /s", "255.255.255.0", "192.168.1.1", "192.168.1.1"};
    QTest::newRow("mask with a gap") << QStringList{"192.168.1.50", "255.0.255.0", "192.168.1.1", "192.168.1.1"};
    QTest::newRow("no gateway") << QStringList{"192.168.1.50", "255.255.255.0", "", "192.168.1.1"};
    QTest::newRow("short form name server") << QStringList{"192.168.1.50", "255.255.255.0", "192.168.1.1", "10.1"};
    QTest::newRow("number too large") << QStringList{"192.168.1.256", "255.255.255.0", "192.168.1.1", "192.168.1.1"};
}

void TestClassNetworkWindows::fieldsRefused()
{
    QFETCH(QStringList, fields);
    // All three programs exist, so an empty call list shows the fields were refused before any
    // program ran, not that a program was missing.
    for (const char *program : {"ping.exe", "ipconfig", "netsh"})
        m_fakes->addProgram(QLatin1String(program));
    std::unique_ptr<ClassNetwork> page(makePage(fields));
    const Outcome end = runToEnd(page.get());
    QCOMPARE(end.ends, 1);
    QCOMPARE(end.saves, 0);
    QVERIFY(boxTexts(page.get()).contains(QStringLiteral("Adresse IP invalide!!!")));
    QVERIFY(m_fakes->calls().isEmpty());
}

void TestClassNetworkWindows::missingProgram()
{
    // With no fake added, ping.exe must not be found; a real one on the PATH would run instead, so
    // the test is skipped there.
    if (!QStandardPaths::findExecutable(QStringLiteral("ping.exe")).isEmpty())
        QSKIP("a ping.exe is on PATH here");
    LogCatcher logs;
    std::unique_ptr<ClassNetwork> page(makePage(kFields));
    const Outcome end = runToEnd(page.get());
    QCOMPARE(end.ends, 1);
    QCOMPARE(end.saves, 0);
    QVERIFY(!page->ipConfigRunning());
    // The log must name the program that could not be found.
    QVERIFY(logs.contains(QStringLiteral("checkIpConfig-> commande introuvable: ping.exe")));
    QVERIFY(boxTexts(page.get()).contains(QStringLiteral("Configuration IP impossible!!!")));
}

void TestClassNetworkWindows::secondRequestWhileRunning()
{
    // ping.exe answers once the test lets it.
    const QString release = m_dir->root() + QStringLiteral("/release");
    // The script checks for the release file every 0.02 s and stops after 1000 checks, about 20 s,
    // so a failing test does not wait forever.
    m_fakes->addProgram(QStringLiteral("ping.exe"),
                        "#!/bin/sh\necho \"ping.exe $*\" >> \"$KORVO_FAKEBIN_LOG\"\n"
                        "n=0; while [ ! -e '" + release.toUtf8() + "' ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\n");
    m_fakes->addProgram(QStringLiteral("ipconfig"));
    m_fakes->addProgram(QStringLiteral("netsh"));
    m_fakes->setAnswer(QStringLiteral("ipconfig"), kEnglishListing);
    std::unique_ptr<ClassNetwork> page(makePage(kFields));
    QSignalSpy saved(page.get(), &ClassNetwork::signalInfosave);
    QSignalSpy toPage(page.get(), &ClassNetwork::signalToPageConfig);
    page->checkIpConfig();
    // One recorded call means ping.exe has started and is waiting, so the page is in the middle of
    // the sequence for the checks that follow.
    QTRY_COMPARE(m_fakes->calls().size(), 1);
    QVERIFY(page->ipConfigRunning());
    QVERIFY(boxTexts(page.get()).contains(QStringLiteral("Configuration IP en cours...")));
    // A second request during the run must not end the sequence early. The final count of ping.exe
    // calls shows it does not start a second probe either.
    page->checkIpConfig();
    QCOMPARE(toPage.count(), 0);

    // The release file lets ping.exe exit with no output. The sequence then goes on to ipconfig
    // and netsh as for a free address.
    m_dir->writeFile(release, "");
    QTRY_COMPARE_WITH_TIMEOUT(toPage.count(), 1, kSequenceWaitMs);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(m_fakes->calls().filter(QStringLiteral("ping.exe")).size(), 1);
    // Four calls in all: ping.exe, ipconfig and the two netsh lines.
    QCOMPARE(m_fakes->calls().size(), 4);
}

QTEST_MAIN(TestClassNetworkWindows)
#include "tst_classnetworkwindows.moc"
