/*
 * Tests the system-update helpers. They pick the descriptor entry whose serial list covers this
 * device, decide whether an offered version is newer, and match brands. They also build the
 * descriptor URL per product type, name and check download links, and read a descriptor written
 * with writeParamFileCrypt. The last test follows a recorded Android install until a run of the
 * new version confirms it. TempDataDir gives each test that touches files its own temporary data
 * directory.
 */
#include "settings.h"
#include "systemupdate.h"
#include "systemupdateinstall.h"
#include "tempdatadir.h"

#include <QtTest>

using systemupdate::Descriptor;
using systemupdate::Entry;

namespace {

// Builds a Descriptor whose count is the number of strings, with one Entry per string and only
// serials set.
Descriptor descriptorOf(const QStringList &serialValues)
{
    Descriptor descriptor;
    descriptor.count = serialValues.size();
    for (const QString &value : serialValues) {
        Entry entry;
        entry.serials = value;
        descriptor.entries << entry;
    }
    return descriptor;
}

} // namespace

class TestSystemUpdate : public QObject
{
    Q_OBJECT
private slots:
    void selectEntry_data();
    void selectEntry();
    void countOutOfRange_data();
    void countOutOfRange();
    void versions_data();
    void versions();
    void brand();
    void descriptorUrl();
    void readDescriptor();
    void linkFileName_data();
    void linkFileName();
    void linkOnUpdateServer_data();
    void linkOnUpdateServer();
    void androidInstallConfirmedByTheRunningVersion();
};

// found is the 1-based index of the chosen entry, or -1 when none fits. Serials may be an
// inclusive range a-b, a semicolon list or ALL. The rows expect the last matching entry to win,
// and an ALL that comes after a list without the serial to give -1.
void TestSystemUpdate::selectEntry_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("found");

    QTest::newRow("range holds the serial") << QStringList{"1000-2000"} << "1500" << 1;
    QTest::newRow("range bounds included") << QStringList{"1500-2000"} << "1500" << 1;
    QTest::newRow("list without the serial") << QStringList{"1000;1499"} << "1500" << -1;
    QTest::newRow("list with the serial") << QStringList{"7;1500;9"} << "1500" << 1;
    QTest::newRow("ALL alone") << QStringList{"ALL"} << "1500" << 1;
    QTest::newRow("failed list then ALL") << QStringList{"1000;1499", "ALL"} << "1500" << -1;
    QTest::newRow("ALL then matching list") << QStringList{"ALL", "1500"} << "1500" << 2;
    QTest::newRow("last matching list wins") << QStringList{"1500", "1-2", "1400-1600"} << "1500" << 3;
    QTest::newRow("empty items kept, no match") << QStringList{";;"} << "1500" << -1;
    // NULL, or any serial that is not a number, matches neither a list item nor a range.
    QTest::newRow("serial not a number") << QStringList{"0;1-5"} << "NULL" << -1;
    QTest::newRow("range with a bad bound") << QStringList{"x-2000"} << "1500" << -1;
}

void TestSystemUpdate::selectEntry()
{
    QFETCH(QStringList, serials);
    QFETCH(QString, serial);
    QFETCH(int, found);
    QCOMPARE(systemupdate::selectEntry(descriptorOf(serials), serial), found);
}

// A count of 0, -2 or 11 makes selectEntry return 0 even for an ALL entry, a result distinct from
// -1 for no match.
void TestSystemUpdate::countOutOfRange_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -2;
    QTest::newRow("above 10") << 11;
}

void TestSystemUpdate::countOutOfRange()
{
    QFETCH(int, count);
    Descriptor descriptor = descriptorOf({"ALL"});
    descriptor.count = count;
    QCOMPARE(systemupdate::selectEntry(descriptor, QStringLiteral("1")), 0);
}

// The rows expect the number after V to be compared cut to three decimals. V1.1 is 1.100, below
// 1.105. V1.1059 cuts to 1.105, which is equal and so not newer. Installed NULL is older than
// V0.001, and "latest" is not newer than V1.00.
void TestSystemUpdate::versions_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");

    QTest::newRow("same") << "V1.10" << "V1.10" << false;
    QTest::newRow("1.1 against 1.105") << "V1.1" << "V1.105" << true;
    QTest::newRow("cut after the third decimal") << "V1.1059" << "V1.105" << false;
    QTest::newRow("older offered") << "V2.00" << "V1.99" << false;
    QTest::newRow("whole number") << "V1" << "V1.001" << true;
    QTest::newRow("nothing installed") << "NULL" << "V0.001" << true;
    QTest::newRow("unreadable offered") << "V1.00" << "latest" << false;
}

void TestSystemUpdate::versions()
{
    QFETCH(QString, installed);
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    QCOMPARE(systemupdate::isNewer(installed, offered), newer);
}

void TestSystemUpdate::brand()
{
    // The expected rule is a case-sensitive prefix match: TALVO-PRO matches TALVO but not talvo.
    QVERIFY(systemupdate::brandMatches(QStringLiteral("TALVO-PRO"), QStringLiteral("TALVO")));
    QVERIFY(!systemupdate::brandMatches(QStringLiteral("TALVO-PRO"), QStringLiteral("talvo")));
    QVERIFY(!systemupdate::brandMatches(QStringLiteral("TALVO"), QStringLiteral("VELTRANO")));
}

void TestSystemUpdate::descriptorUrl()
{
    // The base URL may end with or without a slash. raspberry4 selects UPDATE_SYST_RPI4 and
    // raspbian selects UPDATE_SYST, while a product type without a folder, such as tizen, gives an
    // empty string.
    QCOMPARE(systemupdate::descriptorUrl(QStringLiteral("https://u.example/"), QStringLiteral("raspberry4")),
             QStringLiteral("https://u.example/zembo/UPDATE_SYST_RPI4/update.qo"));
    QCOMPARE(systemupdate::descriptorUrl(QStringLiteral("https://u.example"), QStringLiteral("raspbian")),
             QStringLiteral("https://u.example/zembo/UPDATE_SYST/update.qo"));
    QVERIFY(systemupdate::descriptorUrl(QStringLiteral("https://u.example/"), QStringLiteral("tizen")).isEmpty());
}

void TestSystemUpdate::readDescriptor()
{
    TempDataDir tmp;
    // MLINKINFO1 and MLINKINFOTXT1 begin like MLINK1: whole-word keys keep them apart.
    QVERIFY(writeParamFileCrypt({{"MINDEX", "MLINKINFOTXT1", "MLINKINFO1", "MLINK1", "MSERIAL1", "MVERSION1",
                                  "MBRAND1", "MCS1"},
                                 {"1", "https://u/t.txt", "https://u/i.png", "https://u/p.tar", "ALL", "V2.00",
                                  "TALVO", "ABC"}},
                                QStringLiteral("update.qo")));
    // MINDEX gives the count, and the numbered keys fill entry 1.
    const Descriptor descriptor = systemupdate::readDescriptor(QStringLiteral("update.qo"));
    QCOMPARE(descriptor.count, 1);
    QCOMPARE(descriptor.entries.size(), 1);
    const Entry &entry = descriptor.entries.first();
    QCOMPARE(entry.link, QStringLiteral("https://u/p.tar"));
    QCOMPARE(entry.infoLink, QStringLiteral("https://u/i.png"));
    QCOMPARE(entry.textLink, QStringLiteral("https://u/t.txt"));
    QCOMPARE(entry.version, QStringLiteral("V2.00"));
    QCOMPARE(entry.checksum, QStringLiteral("ABC"));

    // A descriptor file that does not exist reads as count 0.
    QCOMPARE(systemupdate::readDescriptor(QStringLiteral("missing.qo")).count, 0);
}

// The name is the last segment of the URL path. The query is dropped first, so a slash inside it
// does not count, and a path ending in / gives an empty name.
void TestSystemUpdate::linkFileName_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "https://s/a/b/setup.sh" << "setup.sh";
    QTest::newRow("query dropped") << "https://s/a/setup.sh?x=/etc/passwd" << "setup.sh";
    QTest::newRow("no name") << "https://s/a/" << "";
}

void TestSystemUpdate::linkFileName()
{
    QFETCH(QString, link);
    QFETCH(QString, name);
    QCOMPARE(systemupdate::linkFileName(link), name);
}

// The rows accept only https on the same host, with the host compared without case. They refuse a
// longer host that starts with the server's host, another port and any user part before @.
void TestSystemUpdate::linkOnUpdateServer_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https on the server") << "https://update.example/files/p.tar" << true;
    QTest::newRow("host in capitals") << "https://UPDATE.example/files/p.tar" << true;
    QTest::newRow("http") << "http://update.example/files/p.tar" << false;
    QTest::newRow("another host") << "https://evil.example/files/p.tar" << false;
    QTest::newRow("host as a prefix") << "https://update.example.evil.example/p.tar" << false;
    QTest::newRow("another port") << "https://update.example:8443/p.tar" << false;
    QTest::newRow("user part") << "https://update.example@evil.example/p.tar" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSystemUpdate::linkOnUpdateServer()
{
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    QCOMPARE(systemupdate::linkOnUpdateServer(link, QStringLiteral("https://update.example")), allowed);
}

void TestSystemUpdate::androidInstallConfirmedByTheRunningVersion()
{
    using systemupdate::pending::Verdict;
    TempDataDir tmp;
    // The fresh data directory has no record yet.
    QCOMPARE(systemupdate::pending::collect(QStringLiteral("V1.00")).outcome, Verdict::Nothing);
    QVERIFY(systemupdate::pending::record(systemupdate::pending::Kind::Android, QStringLiteral("V1.00"),
                                          QStringLiteral("V2.00")));
    // Until the program runs the new version the install is not confirmed.
    QCOMPARE(systemupdate::pending::collect(QStringLiteral("V1.00")).outcome, Verdict::Waiting);
    const Verdict verdict = systemupdate::pending::collect(QStringLiteral("V2.00"));
    QCOMPARE(verdict.outcome, Verdict::Succeeded);
    QCOMPARE(verdict.oldVersion, QStringLiteral("V1.00"));
    QCOMPARE(verdict.newVersion, QStringLiteral("V2.00"));
    // After the Succeeded verdict the next collect finds nothing, so that verdict consumed the
    // record.
    QCOMPARE(systemupdate::pending::collect(QStringLiteral("V2.00")).outcome, Verdict::Nothing);
}

QTEST_GUILESS_MAIN(TestSystemUpdate)
#include "tst_systemupdate.moc"
