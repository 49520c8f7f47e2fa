/*
 * Checks the helpers that turn the player's parallel string lists into screen calls, along with
 * the address, script and settings helpers, without loading a screen. Each test starts with a
 * fresh TempDataDir from init(). The classVersion edition strings that some rows overwrite are
 * saved in init() and restored in cleanup(), so one row's edition never carries into the next.
 * Expected calls are QmlCalls whose args come from lists(): one QVariantList entry per list
 * argument, in the order the screen takes them.
 */
#include "classversion.h"
#include "pagescripts.h"
#include "playersettings.h"
#include "screencalls.h"
#include "settings.h"
#include "tempdatadir.h"

#include "logcatcher.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace screencalls;

// The call builders, conversions and page scripts, without a screen.
class TestScreenCalls : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void familySplitsByZone();
    void shortValueListGivesOnlyWhatItHas();
    void mediaAddresses_data();
    void mediaAddresses();
    void mediaFillsEnableAndCallsNextPerZone();
    void dateTimeConversionsAndAllZones();
    void pageWebSlidesBeyondAddressListGetNoAddress();
    void weatherTakesPlayerTownOnlyForWeatherSlides();
    void scriptName_data();
    void scriptName();
    void pageScriptSources();
    void scriptProgramStartsOnce();
    void backgroundScriptKeepsAddressesAsData();
    void specialUrls_data();
    void specialUrls();
    void quivaneReadsMakerFileForMissingNames();
    void startupSettings_data();
    void startupSettings();

private:
    // A fresh folder for each test: every data, app and script path the helpers resolve lies under
    // it, and resetting it in cleanup() removes whatever the test wrote.
    std::unique_ptr<TempDataDir> m_tmp;
    // Edition strings in the order init() saves them: VERSIONNAME, NOMGROUPE, NOMPLAYER,
    // NOMCOMPTEASSOCIATION, CODE. cleanup() restores them by the same index.
    QString m_savedEdition[5];
};

namespace {

// Wraps each string list as one QVariant entry, the shape QmlCall::args uses. For example,
// {{B,C},{b,c}} becomes a two-entry list of lists.
QVariantList lists(const QList<QStringList> &parts)
{
    QVariantList result;
    for (const QStringList &part : parts)
        result.append(part);
    return result;
}

// Keeps only the function names, in call order, for tests that check which zones were called but
// not with what.
QStringList names(const QmlCalls &calls)
{
    QStringList result;
    for (const QmlCall &call : calls)
        result.append(call.function);
    return result;
}

// Expected form of a local media address: the absolute path as a file URL.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

void TestScreenCalls::init()
{
    m_tmp = std::make_unique<TempDataDir>();
    m_savedEdition[0] = classVersion::VERSIONNAME;
    m_savedEdition[1] = classVersion::NOMGROUPE;
    m_savedEdition[2] = classVersion::NOMPLAYER;
    m_savedEdition[3] = classVersion::NOMCOMPTEASSOCIATION;
    m_savedEdition[4] = classVersion::CODE;
}

void TestScreenCalls::cleanup()
{
    classVersion::VERSIONNAME = m_savedEdition[0];
    classVersion::NOMGROUPE = m_savedEdition[1];
    classVersion::NOMPLAYER = m_savedEdition[2];
    classVersion::NOMCOMPTEASSOCIATION = m_savedEdition[3];
    classVersion::CODE = m_savedEdition[4];
    m_tmp.reset();
}

// The argument count is one type list plus one list per value list, so three value lists give zone
// 1 four empty lists even when there are no slides.
void TestScreenCalls::familySplitsByZone()
{
    // Zone-1 only: zones 2 to 4 are not called, zone 1 is even when empty.
    QCOMPARE(family("showLocalTextEcran", {}, {{}, {}, {}}, {}),
             (QmlCalls{{"showLocalTextEcran1", lists({{}, {}, {}, {}})}}));
    // Two slides, both in zone 1, give a single call with no empty calls for the other zones.
    QCOMPARE(names(family("showLocalFlashCodeEcran", {"A", "B"}, {{"u", "v"}}, {"1", "1"})),
             QStringList{"showLocalFlashCodeEcran1"});

    // A zone text that is not 1 to 4 plays in zone 1.
    const QmlCalls calls = family("showLocalAffluenceEcran", {"A", "B", "C", "D"}, {{"a", "b", "c", "d"}},
                                  {"3", "1", "9", "3"});
    // Traced: A goes to 3, B to 1, C's 9 falls back to 1 and D goes to 3. Zone 1 gets B,C and zone
    // 3 gets A,D in slide order, and the calls come out by ascending zone.
    QCOMPARE(calls, (QmlCalls{{"showLocalAffluenceEcran1", lists({{"B", "C"}, {"b", "c"}})},
                              {"showLocalAffluenceEcran3", lists({{"A", "D"}, {"a", "d"}})}}));
}

void TestScreenCalls::shortValueListGivesOnlyWhatItHas()
{
    // Value lists are not padded. Zone 1 takes index 1, where the red list has no entry, so its
    // third list is empty. Zone 2 takes indexes 0 and 2 and gets red only from index 0.
    const QmlCalls calls = family("showLocalTextEcran", {"T", "T", "T"}, {{"x", "y", "z"}, {"red"}, {}},
                                  {"2", "1", "2"});
    QCOMPARE(calls, (QmlCalls{{"showLocalTextEcran1", lists({{"T"}, {"y"}, {}, {}})},
                              {"showLocalTextEcran2", lists({{"T", "T"}, {"x", "z"}, {"red"}, {}})}}));
}

// The <data> marker stands for the per-test data folder, which exists only once init() has run, so
// mediaAddresses() substitutes it.
void TestScreenCalls::mediaAddresses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    // An empty path and a bare VARNELLE/ prefix both give an empty address, which is how a slide
    // without a file is sent.
    QTest::newRow("prefix alone") << "VARNELLE/" << "";
    QTest::newRow("file") << "VARNELLE/a.mp4" << "<data>VARNELLE/a.mp4";
    QTest::newRow("sub-folder with space") << "VARNELLE/VIDEO/un clip.mp4" << "<data>VARNELLE/VIDEO/un clip.mp4";
    // Anything with a scheme passes through unchanged.
    QTest::newRow("stream") << "https://cdn/live.m3u8" << "https://cdn/live.m3u8";
}

void TestScreenCalls::mediaAddresses()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // mid(6) drops the six-character <data> marker and appends the rest to the data folder.
    if (expected.startsWith(QLatin1String("<data>")))
        expected = fileUrl(m_tmp->dataDir() + expected.mid(6));
    QCOMPARE(mediaAddress(path), expected);
    if (!expected.isEmpty() && !path.contains(QLatin1String("://")))
        QVERIFY(expected.startsWith(QLatin1String("file:///")));
}

void TestScreenCalls::mediaFillsEnableAndCallsNextPerZone()
{
    MediaLists media;
    media.enable = QStringList{"OFF"};
    media.type = QStringList{"IMAGE", "VIDEO", "IMAGE"};
    media.delay = QStringList{"5", "10"}; // one short: an empty entry keeps the lists parallel
    media.video = QStringList{"VARNELLE/", "VARNELLE/b.mp4", "VARNELLE/"};
    media.image = QStringList{"VARNELLE/a.jpg", "VARNELLE/", "VARNELLE/c.jpg"};
    media.opacity = QStringList{"100", "100", "50"};
    media.txt = QStringList{"VARNELLE/", "VARNELLE/", "VARNELLE/t.png"};
    media.nomAffiche = QStringList{"a", "b", "c"};
    // With zones 1,4,4, slide 0 goes to zone 1 and slides 1 and 2 go to zone 4. Zones without
    // slides get neither call.
    const QmlCalls calls = screencalls::media(media, {"1", "4", "4"});

    const QString data = m_tmp->dataDir() + "VARNELLE/";
    // All showLocalMedia calls come before any showNextMedia call, with one of each per used zone.
    QCOMPARE(names(calls), (QStringList{"showLocalMediaEcran1V2", "showLocalMediaEcran4V2", "showNextMediaEcran1",
                                        "showNextMediaEcran4"}));
    // enable has only one entry, so only slide 0 keeps OFF. A VARNELLE/ path with no file becomes
    // an empty address.
    QCOMPARE(calls.at(0).args, lists({{"OFF"}, {"IMAGE"}, {"5"}, {""}, {fileUrl(data + "a.jpg")}, {"100"}, {""}, {"a"}}));
    // Missing enable entries become ON, and slide 2's missing delay becomes an empty string. All
    // eight lists of a zone therefore keep the same length, unlike family().
    QCOMPARE(calls.at(1).args, lists({{"ON", "ON"}, {"VIDEO", "IMAGE"}, {"10", ""}, {fileUrl(data + "b.mp4"), ""},
                                      {"", fileUrl(data + "c.jpg")}, {"100", "50"}, {"", fileUrl(data + "t.png")},
                                      {"b", "c"}}));
    // The next-media calls carry no arguments.
    QVERIFY(calls.at(2).args.isEmpty());
}

void TestScreenCalls::dateTimeConversionsAndAllZones()
{
    DateTimeLists in;
    in.dateDebut = QStringList{"24/12/2024", "", "NULL"};
    in.dateFin = QStringList{"31/12/2024", "02/01/2025", "02/01/2025"};
    in.timeDebut = QStringList{"08:30", "NULL"};
    in.timeFin = QStringList{"18:00", "19:00"};
    in.dateDebut2 = QStringList{"01/02/2025"};
    in.dateFin2 = QStringList{}; // missing end of a given start
    in.timeDebut2 = QStringList{};
    in.timeFin2 = QStringList{};
    in.dayOfWeek = QStringList{"12345", "", "67"};
    in.dayOfWeek2 = QStringList{"NULL"};
    const QmlCalls calls = dateTime(in, {"1", "2", "1"});

    // Unlike family(), every zone from 1 to 4 is called, including zones 3 and 4, which have no
    // slide.
    QCOMPARE(names(calls), (QStringList{"showDateTimeEcran1", "showDateTimeEcran2", "showDateTimeEcran3",
                                        "showDateTimeEcran4"}));
    // Dates dd/MM/yyyy become yyyy,MM,dd and times hh:mm become hh,mm. Slide 2's start is NULL, so
    // its valid end also becomes NULL. A second start with no second end gives ",,". Slide 2's
    // missing start time is dropped, not padded.
    QCOMPARE(calls.at(0).args, lists({{"2024,12,24", "NULL"}, {"2024,12,31", "NULL"}, {"08,30"}, {"18,00"},
                                      {"2025,02,01"}, {",,"}, {}, {}, {"12345", "67"}, {"NULL"}}));
    // Slide 1: an empty start counts as NULL, and so does the end paired with it, including the
    // 19:00 time. An empty day list becomes NULL. Lists too short to reach index 1 stay empty.
    QCOMPARE(calls.at(1).args, lists({{"NULL"}, {"NULL"}, {"NULL"}, {"NULL"}, {}, {}, {}, {}, {"NULL"}, {}}));
    // A zone without slides still receives ten empty lists.
    QCOMPARE(calls.at(3).args, lists({{}, {}, {}, {}, {}, {}, {}, {}, {}, {}}));
}

void TestScreenCalls::pageWebSlidesBeyondAddressListGetNoAddress()
{
    // The address list has two entries for three slides, so slide 2 gets no address at all, and
    // the one-entry delay list gives zone 2 no delay.
    const QmlCalls calls = pageWeb({"WEB", "WEB", "WEB"}, {"http://a", ""}, {"60"}, {"js-a", ""}, {"1", "2", "2"});
    QCOMPARE(calls, (QmlCalls{{"showLocalPageWebEcran1", lists({{"WEB"}, {"http://a"}, {"60"}, {"js-a"}})},
                              {"showLocalPageWebEcran2", lists({{"WEB", "WEB"}, {""}, {}, {""}})}}));
}

void TestScreenCalls::weatherTakesPlayerTownOnlyForWeatherSlides()
{
    // Only an empty city on a WIDGETMETEO slide takes the player's town. The IMAGE slide stays
    // empty and a city already given is kept.
    QCOMPARE(fillMeteo({"", "", "Lyon"}, {"WIDGETMETEO", "IMAGE", "WIDGETMETEO"}, "Annecy"),
             (QStringList{"Annecy", "", "Lyon"}));
    // A list shorter than the types is not lengthened.
    QCOMPARE(fillMeteo({}, {"WIDGETMETEO"}, "Annecy"), QStringList());
}

void TestScreenCalls::scriptName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("query and www") << "https://www.host/a/b.html?x=1" << "host-a-bhtml";
    QTest::newRow("port") << "http://host:8080/p" << "host-8080-p";
    QTest::newRow("marks after query") << "http://h/p&q=1?r" << "h-pq1";
    // Dots are removed, so parent segments cannot climb out of the script folder: ../../etc gives
    // --etc.
    QTest::newRow("parent segments") << "http://../../etc" << "--etc";
    QTest::newRow("empty") << "" << "";
}

void TestScreenCalls::scriptName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(scriptNameFromUrl(url), name);
}

void TestScreenCalls::pageScriptSources()
{
    QObject owner;
    PageScripts scripts(&owner);
    scripts.setAccount("ACC1");
    const QString folder = m_tmp->appDir() + "/Scripts/";
    m_tmp->writeFile(folder + "host-a-bhtml.txt", "document.body.style.zoom = 2;\n");

    // A readable Scripts/<name>.txt, named after the page address, is returned as it stands and
    // wins over any background.
    QCOMPARE(scripts.pathFileScript("https://www.host/a/b.html?x=1", "VARNELLE/i.jpg", "VARNELLE/"),
             QStringLiteral("document.body.style.zoom = 2;\n"));
    // Without a script file, the background script points at the account's folder on the link
    // server, with the image name taken without its VARNELLE/ prefix.
    const QString base = linkServerBase() + "/zembo/qo_ACC1/";
    QCOMPARE(scripts.pathFileScript("http://other/p", "VARNELLE/i.jpg", "VARNELLE/"),
             QStringLiteral("setBackgroundHtml(\"%1i.jpg\") \n setBackgroundBody(\"%1\")").arg(base));
    // An image that is only the prefix gives no script.
    QCOMPARE(scripts.pathFileScript("http://other/p", "VARNELLE/", "VARNELLE/"), QString());

    // An unreadable script (a folder of that name): logged, and the page gets none.
    const QString locked = folder + "locked.txt";
    // mkpath turns locked.txt into a folder, so the read fails instead of finding no file.
    QVERIFY(QDir().mkpath(locked));
    LogCatcher log;
    QCOMPARE(scripts.pathFileScript("http://locked", "VARNELLE/i.jpg", ""), QString());
    // The failure is logged with the full path.
    QVERIFY(log.contains("qERROR: " + locked + " read\n"));
}

void TestScreenCalls::scriptProgramStartsOnce()
{
    QObject owner;
    PageScripts scripts(&owner);
    const QString folder = m_tmp->appDir() + "/Scripts/";
    const QString marker = m_tmp->root() + "/started";
    // Each program, named after a page address, appends its own name to the marker file when run.
    for (const QString name : {"one.exe", "two.exe"}) {
        m_tmp->writeFile(folder + name, QStringLiteral("#!/bin/sh\necho %1 >> %2\n").arg(name, marker).toUtf8());
        // Owner read and execute only, so the file can be started as a program.
        QFile::setPermissions(folder + name, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // A .exe in the Scripts folder is started, not read, and the page gets no script text.
    QCOMPARE(scripts.pathFileScript("http://one", "VARNELLE/i.jpg", ""), QString());
    QCOMPARE(scripts.pathFileScript("http://two", "VARNELLE/i.jpg", ""), QString());
    // Only the first program starts: neither the second page's program nor a repeat of the first
    // runs.
    QCOMPARE(scripts.pathFileScript("http://one", "VARNELLE/i.jpg", ""), QString());
    // QTRY_ is used because the program runs in its own process. The marker must end up holding
    // exactly one line.
    QTRY_COMPARE(TempDataDir::readFile(marker), QByteArray("one.exe\n"));
    QVERIFY(scripts.scriptProgramStarted());
}

void TestScreenCalls::backgroundScriptKeepsAddressesAsData()
{
    // The arguments are server base, account, image and a last value left empty here. The result
    // is two calls separated by a single newline.
    QCOMPARE(backgroundScript("https://l", "A", "p.jpg", ""),
             QStringLiteral("setBackgroundHtml(\"https://l/zembo/qo_A/p.jpg\") \n setBackgroundBody(\"https://l/zembo/qo_A/\")"));
    // The image name holds a quote, a backslash and a newline. Each is escaped so the name stays
    // inside one JavaScript string, and the only raw newline left is the separator.
    const QString script = backgroundScript("https://l", "A", "x\"); alert(1); (\"\\\n.jpg", "");
    QVERIFY(script.startsWith(QStringLiteral("setBackgroundHtml(\"https://l/zembo/qo_A/x\\\"); alert(1); (\\\"\\\\\\n.jpg\")")));
    QCOMPARE(script.count('\n'), 1);
    // The account is one folder of the address, whatever it holds.
    QCOMPARE(backgroundScript("https://l", "Boutique Nord #2?", "p.jpg", ""),
             QStringLiteral("setBackgroundHtml(\"https://l/zembo/qo_Boutique%20Nord%20%232%3F/p.jpg\") \n "
                            "setBackgroundBody(\"https://l/zembo/qo_Boutique%20Nord%20%232%3F/\")"));
}

void TestScreenCalls::specialUrls_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("player");
    QTest::addColumn<QString>("agency");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    const QString agenda = linkServerBase() + "/Plandeck/?page=afficherAgendaQexa";
    const QString dock = dockServiceBase();
    // Expected dock query: %1 is the part of the player name before -, and %2 is the place.
    const QString query = dock + "/dock?compte=31100_QUIVANE&numero=SN1&dock=G1_%1&code=C9&place=%2";
    // The agenda address gets &idCentre with the agency code, and whatever followed the agenda
    // page is dropped, so &old=1 disappears.
    QTest::newRow("QEXA agenda") << "QEXA" << "" << "A7" << agenda + "&old=1" << agenda + "&idCentre=A7";
    // An agency of NULL leaves the address unchanged.
    QTest::newRow("QEXA no agency") << "QEXA" << "" << "NULL" << agenda << agenda;
    QTest::newRow("QEXA other page") << "QEXA" << "" << "A7" << "http://x" << "http://x";
    QTest::newRow("QUIVANE left") << "QUIVANE" << "D12-L" << "" << dock + "/dock" << query.arg("D12", "left");
    // The side letter matches in either case: L gives left, r gives right, and any other side, or
    // none, gives default.
    QTest::newRow("QUIVANE right") << "QUIVANE" << "D12-r" << "" << dock + "/dock" << query.arg("D12", "right");
    QTest::newRow("QUIVANE other side") << "QUIVANE" << "D12-x" << "" << dock + "/dock" << query.arg("D12", "default");
    QTest::newRow("QUIVANE one part") << "QUIVANE" << "D12" << "" << dock + "/dock" << query.arg("D12", "default");
    // Names are values of the query, never a part of it.
    QTest::newRow("QUIVANE name with & and =") << "QUIVANE" << "D 1&x=2-L" << "" << dock + "/dock"
                                               << query.arg("D%201%26x%3D2", "left");
    QTest::newRow("QUIVANE other page") << "QUIVANE" << "D12" << "" << "http://x" << "http://x";
    // Any other edition leaves both addresses as they are, even with a player and an agency set.
    QTest::newRow("other edition") << "TALVO" << "D12" << "A7" << agenda << agenda;
}

void TestScreenCalls::specialUrls()
{
    QFETCH(QString, edition);
    QFETCH(QString, player);
    QFETCH(QString, agency);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    // These edition strings are global, and cleanup() restores them after each row.
    classVersion::VERSIONNAME = edition;
    classVersion::NOMCOMPTEASSOCIATION = "31100_QUIVANE";
    classVersion::NOMGROUPE = "G1";
    classVersion::CODE = "C9";
    classVersion::NOMPLAYER = player;
    SpecialUrls special;
    special.agencyCode = agency;
    special.serialNumber = "SN1";
    // The second address is never special and passes through in every row.
    QCOMPARE(special.resolve({url, "http://y"}), (QStringList{expected, "http://y"}));
}

void TestScreenCalls::quivaneReadsMakerFileForMissingNames()
{
    classVersion::VERSIONNAME = "QUIVANE";
    classVersion::NOMCOMPTEASSOCIATION = "31100_QUIVANE";
    classVersion::CODE = "C9";
    // A NULL group and an empty player both count as missing names.
    classVersion::NOMGROUPE = "NULL";
    classVersion::NOMPLAYER = "";
    SpecialUrls special;
    special.serialNumber = "SN1";
    const QString dockUrl = dockServiceBase() + "/dock";
    // No maker file: names stay empty and the address unchanged.
    QCOMPARE(special.resolve({dockUrl}), QStringList{dockUrl});
    QCOMPARE(classVersion::NomGroupe(), QString());

    // Written after the first resolve: the next resolve reads the file again instead of keeping
    // the first miss.
    QVERIFY(setParam("NOMGROUPE", "G2", "MAKER.txt"));
    QVERIFY(setParam("NOMPLAYER", "D3-L", "MAKER.txt"));
    QCOMPARE(special.resolve({dockUrl}),
             QStringList{dockServiceBase() + "/dock?compte=31100_QUIVANE&numero=SN1&dock=G2_D3&code=C9&place=left"});
    // Names read from the maker file stay in classVersion afterwards.
    QCOMPARE(classVersion::NomPlayer(), QStringLiteral("D3-L"));
}

void TestScreenCalls::startupSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    // The version is the number before the first |. Anything that is not a whole number, including
    // NULL and an empty first part, gives 0.
    QTest::newRow("with text") << "3|abc" << 3;
    QTest::newRow("plain") << "7" << 7;
    QTest::newRow("word") << "abc" << 0;
    QTest::newRow("absent") << "NULL" << 0;
    QTest::newRow("empty first part") << "|4" << 0;
}

void TestScreenCalls::startupSettings()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    QCOMPARE(playersettings::versionFromText(text), version);

    // Sound output and synchronisation period, missing then present.
    int minutes = -1;
    // This half repeats for each row on a fresh folder. With no SCREEN.txt yet, the code is 0 and
    // there is no period.
    QCOMPARE(playersettings::soundOutputCode(), 0);
    QVERIFY(!playersettings::synchronisationPeriod(&minutes));
    // Creates the DATA folder so setParam can write its files into it.
    m_tmp->dataFile("DATA/x");
    // A non-numeric #400# value reads as 0.
    QVERIFY(setParam("#400#", "abc", "DATA/SCREEN.txt"));
    QCOMPARE(playersettings::soundOutputCode(), 0);
    QVERIFY(setParam("#400#", "1", "DATA/SCREEN.txt"));
    QCOMPARE(playersettings::soundOutputCode(), 1);
    // With only an Autre key in PIMSOR.txt, the period is reported as present but is 0 minutes.
    QVERIFY(setParam("Autre", "1", "DATA/PIMSOR.txt"));
    QVERIFY(playersettings::synchronisationPeriod(&minutes));
    QCOMPARE(minutes, 0);
}

QTEST_MAIN(TestScreenCalls)
#include "tst_screencalls.moc"
