/*
 * Tests loadMakerConfig, which reads the maker file MAKER.orvik, sets the classVersion statics and
 * may rewrite that file or write a MAKER.txt mirror. Each case writes a maker file built by
 * makerBytes into a TempDataDir for a given platform and runs the loader. It then reads the
 * results through the classVersion getters or through a ParamStore table of the rewritten file.
 * init clears every static first, so a default seen in one row cannot be left over from an earlier
 * one. The last tests cover the version string, the group-choice URL and the button style sheets
 * chosen by VERSIONNAME.
 */
#include "classversion.h"
#include "makerconfig.h"
#include "paramstore.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QFile>
#include <QtTest>

namespace {

using Entries = QList<QPair<QString, QString>>;

// A maker file as the factory tools write it: key lines, then the fingerprint,
// enciphered; or plain with the bare fingerprint line.
QByteArray makerBytes(const Entries &entries, bool enciphered = true)
{
    QString text;
    for (const auto &e : entries)
        text += e.first + QStringLiteral("=\"") + e.second + QStringLiteral("\"\r\n");
    // The fingerprint line is always last; in the plain form it stays bare, with no value and no
    // line end.
    text += QStringLiteral("EMPREINTE=");
    if (!enciphered)
        return text.toLatin1();
    // The SHA-1 hex covers every key line plus the "EMPREINTE=" prefix itself; the quoted digest
    // is then appended and the whole text enciphered with settingsKey.
    text += '"' + sha1Hex(text) + '"';
    return encryptWithKey(settingsKey(), text).toLatin1();
}

QList<QStringList> readTable(const QString &path)
{
    ParamStore store;
    // "ALL" loads every key; a failed read gives an empty list, which valueOf then treats as
    // holding no keys.
    if (!store.readParamsFromPath(path, {QStringLiteral("ALL")}))
        return {};
    return store.table();
}

QString valueOf(const QList<QStringList> &table, const QString &key)
{
    // Row 0 holds the keys and row 1 the values; a missing key, or an empty table, gives "NULL",
    // the same marker ParamStore::value returns.
    const int i = table.value(0).indexOf(key);
    return i < 0 ? QStringLiteral("NULL") : table.value(1).value(i);
}

QString staticValue(const QString &name)
{
    // The hash is built on each call, so the getters read the statics exactly as the loader has
    // just set them.
    const QHash<QString, QString> values = {
        {"MARQUE", classVersion::Marque()},
        {"MODEL", classVersion::Model()},
        {"VERSIONNAME", classVersion::VersionName()},
        {"TYPESERIAL", classVersion::TypeSerial()},
        {"NOMCOMPTEASSOCIATION", classVersion::NomCompteAssociation()},
        {"NOMDEDOMAINE", classVersion::NomDeDomaine()},
        {"NOMDEDOMAINEDATETIME", classVersion::NomDeDomaineDateTime()},
        {"NOMDEDOMAINEPRODUCTION", classVersion::NomDeDomaineProduction()},
        {"TELECOMMANDE", classVersion::Telecommande()},
        {"WEBSOCKET", classVersion::WebSocket()},
        {"BACKGROUND", classVersion::Background()},
        {"LOGO", classVersion::Logo()},
        {"SYSTEMTRAYTIME", classVersion::SystemTrayTime()},
        {"MOVEX", classVersion::MoveX()},
        {"MOVEY", classVersion::MoveY()},
        {"SCREENW", classVersion::ScreenW()},
        {"SCREENH", classVersion::ScreenH()},
    };
    // An unlisted name returns a marker no row expects, so a mistyped key in an expected map fails
    // instead of matching an empty value.
    return values.value(name, QStringLiteral("<unknown static>"));
}

// The key order of a maker file the loader creates from nothing; TYPESERIAL is not among them.
const QStringList newFileKeys = {
    "MARQUE", "MODEL", "VERSIONNAME", "NOMCOMPTEASSOCIATION", "NOMDEDOMAINE", "NOMDEDOMAINEDATETIME",
    "NOMDEDOMAINEPRODUCTION", "BACKGROUND", "LOGO", "SYSTEMTRAYTIME", "MOVEX", "MOVEY", "SCREENW", "SCREENH",
    "TELECOMMANDE", "WEBSOCKET", "EMPREINTE",
};

} // namespace

class TestMakerConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void editions_data();
    void editions();
    void missingFileCreated();
    void emptyWebSocketWrittenBack_data();
    void emptyWebSocketWrittenBack();
    void pumbrickRewritten();
    void mirror();
    void unreadableMakerFile();
    void windowsFolder();
    void versionAndUrls();
    void styleSheets();
};

void TestMakerConfig::init()
{
    // Qt runs init before each test function and before each data row, so every row starts with
    // all statics empty, CODE included.
    for (QString *s : {&classVersion::MARQUE, &classVersion::MODEL, &classVersion::VERSIONNAME,
                       &classVersion::TYPESERIAL, &classVersion::NOMCOMPTEASSOCIATION, &classVersion::NOMDEDOMAINE,
                       &classVersion::NOMDEDOMAINEDATETIME, &classVersion::NOMDEDOMAINEPRODUCTION,
                       &classVersion::TELECOMMANDE, &classVersion::WEBSOCKET, &classVersion::BACKGROUND,
                       &classVersion::LOGO, &classVersion::SYSTEMTRAYTIME, &classVersion::MOVEX, &classVersion::MOVEY,
                       &classVersion::SCREENW, &classVersion::SCREENH, &classVersion::CODE})
        s->clear();
}

void TestMakerConfig::editions_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<Entries>("maker"); // empty: no maker file
    QTest::addColumn<bool>("serverList");
    // expected lists only the keys a row checks; each is compared as a string through staticValue,
    // and unlisted keys may hold anything.
    QTest::addColumn<QVariantMap>("expected");

    const QString https = buildServers::makerLinkHttps();
    const QString http = buildServers::makerLinkHttp();
    const QString ws = buildServers::makerWebSocket();

    // With no maker file, the ubuntu defaults give TALVO and Korvo, the maker servers and
    // websocket, TELECOMMANDE 0 and TYPESERIAL 1.
    QTest::newRow("no file, ubuntu") << "ubuntu" << Entries() << false
        << QVariantMap{{"MARQUE", "TALVO"}, {"MODEL", "Korvo"}, {"VERSIONNAME", "TALVO"}, {"TELECOMMANDE", "0"},
                       {"TYPESERIAL", "1"}, {"WEBSOCKET", ws}, {"NOMDEDOMAINE", https},
                       {"NOMDEDOMAINEDATETIME", http}, {"NOMDEDOMAINEPRODUCTION", http},
                       {"NOMCOMPTEASSOCIATION", ""}, {"SYSTEMTRAYTIME", "0"}, {"MOVEX", "-1"}, {"SCREENH", "-1"},
                       {"BACKGROUND", ":/images/NewBackground.jpg"}, {"LOGO", ":/images/logo_talvo_quadri_blanc.png"}};
    // On raspberry4 those two defaults are reversed: TELECOMMANDE 1 and TYPESERIAL 0.
    QTest::newRow("no file, raspberry4") << "raspberry4" << Entries() << false
        << QVariantMap{{"TELECOMMANDE", "1"}, {"TYPESERIAL", "0"}};
    // For TARMELO, RELAIVA, QEXA and QUIVANE, VERSIONNAME becomes the brand and
    // NOMCOMPTEASSOCIATION gets a brand-specific account when the file has none; MIRVALE leaves
    // the account empty.
    QTest::newRow("tarmelo keeps its brand") << "ubuntu" << Entries{{"MARQUE", "TARMELO"}} << false
        << QVariantMap{{"MARQUE", "TARMELO"}, {"VERSIONNAME", "TARMELO"}, {"NOMCOMPTEASSOCIATION", "78960_TARMELO"},
                       {"WEBSOCKET", ws}, {"TELECOMMANDE", "0"}};
    // VELTRANO switches the main and datetime domains to the distributor links, keeps the maker
    // production link and gets an empty websocket.
    QTest::newRow("veltrano") << "ubuntu" << Entries{{"MARQUE", "VELTRANO"}} << false
        << QVariantMap{{"MARQUE", "VELTRANO"}, {"MODEL", "Ulmeda"}, {"VERSIONNAME", "VELTRANO"},
                       {"NOMDEDOMAINE", buildServers::distributorLinkHttps()},
                       {"NOMDEDOMAINEDATETIME", buildServers::distributorLinkHttp()},
                       {"NOMDEDOMAINEPRODUCTION", http}, {"WEBSOCKET", ""},
                       {"LOGO", ":/images/Distributeur/LogoVELTRANO-petitFormat.png"}};
    QTest::newRow("relaiva without list") << "ubuntu" << Entries{{"MARQUE", "RELAIVA"}} << false
        << QVariantMap{{"MARQUE", "RELAIVA"}, {"VERSIONNAME", "RELAIVA"}, {"NOMCOMPTEASSOCIATION", "92130_RELAIVA"},
                       {"NOMDEDOMAINE", buildServers::relaivaIntranet()}, {"TYPESERIAL", "1"}, {"WEBSOCKET", ""}};
    // When DATA/LISTSERVEUR.txt holds #000#, #001# and #002#, those entries replace the three
    // RELAIVA domains in that order.
    QTest::newRow("relaiva with list") << "raspbian" << Entries{{"MARQUE", "RELAIVA"}} << true
        << QVariantMap{{"NOMDEDOMAINE", "https://a.relaiva.test/"}, {"NOMDEDOMAINEDATETIME", "http://b.relaiva.test/"},
                       {"NOMDEDOMAINEPRODUCTION", "http://c.relaiva.test/"}, {"TYPESERIAL", "1"},
                       {"TELECOMMANDE", "1"}};
    QTest::newRow("mirvale") << "ubuntu" << Entries{{"MARQUE", "MIRVALE"}} << false
        << QVariantMap{{"MARQUE", "MIRVALE"}, {"VERSIONNAME", "MIRVALE"}, {"NOMCOMPTEASSOCIATION", ""},
                       {"LOGO", ":/images/Distributeur/LogoVide-petitFormat.png"}};
    QTest::newRow("grainly") << "ubuntu" << Entries{{"MARQUE", "GRAINLY"}} << false
        << QVariantMap{{"VERSIONNAME", "GRAINLY"}, {"BACKGROUND", ":/images/Distributeur/Grainly-background.jpg"},
                       {"LOGO", ":/images/Distributeur/Logo-without-tag.png"}};
    QTest::newRow("qexa") << "ubuntu" << Entries{{"MARQUE", "QEXA"}} << false
        << QVariantMap{{"VERSIONNAME", "QEXA"}, {"NOMCOMPTEASSOCIATION", "72000_QEXA"}};
    QTest::newRow("quivane") << "ubuntu" << Entries{{"MARQUE", "QUIVANE"}} << false
        << QVariantMap{{"VERSIONNAME", "QUIVANE"}, {"NOMCOMPTEASSOCIATION", "31100_QUIVANE"}};
    // A lower-case brand is kept as written but matches no brand rule, so VERSIONNAME and the
    // servers stay at the TALVO defaults.
    QTest::newRow("brand compared exactly") << "ubuntu" << Entries{{"MARQUE", "veltrano"}} << false
        << QVariantMap{{"MARQUE", "veltrano"}, {"VERSIONNAME", "TALVO"}, {"NOMDEDOMAINE", https}, {"WEBSOCKET", ws}};
    // On raspbian a file TYPESERIAL of 1 is not taken; the file value OEMSERIAL is what turns it
    // to 1.
    QTest::newRow("typeserial 1 ignored") << "raspbian" << Entries{{"TYPESERIAL", "1"}} << false
        << QVariantMap{{"TYPESERIAL", "0"}, {"MARQUE", "TALVO"}};
    QTest::newRow("oemserial") << "raspbian" << Entries{{"TYPESERIAL", "OEMSERIAL"}} << false
        << QVariantMap{{"TYPESERIAL", "1"}};
    // File values override the defaults for every key listed, except that a BACKGROUND of
    // Background-Talvo.jpg is swapped for NewBackground.jpg.
    QTest::newRow("file values win")
        << "ubuntu"
        << Entries{{"MARQUE", "TALVO"}, {"MODEL", "Vitrine"}, {"NOMCOMPTEASSOCIATION", "75001_SHOP"},
                   {"NOMDEDOMAINE", "https://signage.shop.test/"}, {"SYSTEMTRAYTIME", "30"}, {"MOVEX", "10"},
                   {"MOVEY", "20"}, {"SCREENW", "800"}, {"SCREENH", "600"}, {"TELECOMMANDE", "4"},
                   {"WEBSOCKET", "wss://ws.shop.test"}, {"BACKGROUND", ":/images/Background-Talvo.jpg"}}
        << false
        << QVariantMap{{"MODEL", "Vitrine"}, {"NOMCOMPTEASSOCIATION", "75001_SHOP"},
                       {"NOMDEDOMAINE", "https://signage.shop.test/"}, {"SYSTEMTRAYTIME", "30"}, {"MOVEX", "10"},
                       {"MOVEY", "20"}, {"SCREENW", "800"}, {"SCREENH", "600"}, {"TELECOMMANDE", "4"},
                       {"WEBSOCKET", "wss://ws.shop.test"}, {"BACKGROUND", ":/images/NewBackground.jpg"}};
    // The literal "NULL" and empty values count as missing, so the defaults fill those keys.
    QTest::newRow("NULL and empty values are absent")
        << "ubuntu" << Entries{{"MARQUE", "NULL"}, {"MODEL", ""}, {"SYSTEMTRAYTIME", "NULL"}, {"TELECOMMANDE", ""}}
        << false << QVariantMap{{"MARQUE", "TALVO"}, {"MODEL", "Korvo"}, {"SYSTEMTRAYTIME", "0"}, {"TELECOMMANDE", "0"}};
    // VELTRANO would get an empty websocket, but a main domain under the former maker domain
    // brings back the maker websocket.
    QTest::newRow("former maker domain gets the maker websocket")
        << "ubuntu"
        << Entries{{"MARQUE", "VELTRANO"}, {"NOMDEDOMAINE", "https://x." + buildServers::formerMakerDomain() + "/"}}
        << false << QVariantMap{{"WEBSOCKET", ws}};
}

void TestMakerConfig::editions()
{
    QFETCH(QString, platform);
    QFETCH(Entries, maker);
    QFETCH(bool, serverList);
    QFETCH(QVariantMap, expected);

    // The data folder is built for the row's platform; no maker file is written when the row has
    // no entries.
    TempDataDir tmp(platform);
    if (!maker.isEmpty())
        tmp.writeFile(tmp.dataFile("MAKER.orvik"), makerBytes(maker));
    if (serverList)
        QVERIFY(setParam("#000#", "https://a.relaiva.test/", "DATA/LISTSERVEUR.txt")
                && setParam("#001#", "http://b.relaiva.test/", "DATA/LISTSERVEUR.txt")
                && setParam("#002#", "http://c.relaiva.test/", "DATA/LISTSERVEUR.txt"));

    loadMakerConfig();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(qPrintable(it.key() + '=' + staticValue(it.key())), qPrintable(it.key() + '=' + it.value().toString()));
}

void TestMakerConfig::missingFileCreated()
{
    TempDataDir tmp(QStringLiteral("ubuntu"));
    // With no maker file the loader creates MAKER.orvik itself, enciphered, and writes no
    // MAKER.txt mirror on this first start.
    loadMakerConfig();

    const QString path = tmp.dataDir() + "MAKER.orvik";
    const QByteArray stored = TempDataDir::readFile(path);
    QVERIFY(!stored.contains("EMPREINTE")); // enciphered
    const QList<QStringList> table = readTable(path);
    QCOMPARE(table.value(0), newFileKeys);
    QCOMPARE(valueOf(table, "WEBSOCKET"), buildServers::makerWebSocket());
    QCOMPARE(valueOf(table, "MOVEX"), QStringLiteral("-1"));
    // The stored fingerprint has 40 characters, the length of a SHA-1 hex digest.
    QCOMPARE(getParamCrypt("EMPREINTE", "MAKER.orvik", true).size(), 40);
    QVERIFY(!QFile::exists(tmp.dataDir() + "MAKER.txt"));

    // The next start reads the file it wrote.
    classVersion::MARQUE.clear();
    loadMakerConfig();
    QCOMPARE(classVersion::Marque(), QStringLiteral("TALVO"));
    // The mirror is written on this second start, which found the file, though not on the first.
    QVERIFY(QFile::exists(tmp.dataDir() + "MAKER.txt"));
}

void TestMakerConfig::emptyWebSocketWrittenBack_data()
{
    QTest::addColumn<Entries>("maker");
    QTest::addColumn<QString>("inMemory");
    QTest::addColumn<QString>("inFile"); // "NULL": the file is left as it was

    const QString ws = buildServers::makerWebSocket();
    // VELTRANO keeps the empty websocket in memory, yet the file is still rewritten enciphered
    // with WEBSOCKET empty.
    QTest::newRow("veltrano keeps it empty") << Entries{{"MARQUE", "VELTRANO"}, {"WEBSOCKET", ""}} << "" << "";
    // For a non-maker domain, the maker websocket is both set in memory and written back to the
    // file.
    QTest::newRow("customer server gets the maker one")
        << Entries{{"MARQUE", "TALVO"}, {"NOMDEDOMAINE", "https://signage.customer.test/"}, {"WEBSOCKET", ""}}
        << ws << ws;
    // When the domain is the maker's own link, the websocket is set in memory only and the plain
    // file is left byte for byte.
    QTest::newRow("maker domain: memory only")
        << Entries{{"MARQUE", "VELTRANO"}, {"NOMDEDOMAINE", buildServers::makerLinkHttps()}, {"WEBSOCKET", ""}}
        << ws << "NULL";
    // With no WEBSOCKET key at all, nothing is added and the file is untouched.
    QTest::newRow("absent key is not added") << Entries{{"MARQUE", "VELTRANO"}} << "" << "NULL";
}

void TestMakerConfig::emptyWebSocketWrittenBack()
{
    QFETCH(Entries, maker);
    QFETCH(QString, inMemory);
    QFETCH(QString, inFile);

    TempDataDir tmp(QStringLiteral("ubuntu"));
    const QString path = tmp.dataFile("MAKER.orvik");
    // The plain form, with a bare fingerprint, lets the test tell an untouched file from a
    // rewritten, enciphered one.
    const QByteArray plain = makerBytes(maker, false);
    tmp.writeFile(path, plain);
    loadMakerConfig();

    QCOMPARE(classVersion::WebSocket(), inMemory);
    if (inFile == QLatin1String("NULL")) {
        QCOMPARE(TempDataDir::readFile(path), plain);
        return;
    }
    QVERIFY(!TempDataDir::readFile(path).contains("EMPREINTE")); // rewritten enciphered
    const QList<QStringList> table = readTable(path);
    QCOMPARE(valueOf(table, "WEBSOCKET"), inFile);
    // The rewrite keeps the brand the file had.
    QCOMPARE(valueOf(table, "MARQUE"), maker.first().second);
}

void TestMakerConfig::pumbrickRewritten()
{
    TempDataDir tmp(QStringLiteral("ubuntu"));
    const QString path = tmp.dataFile("MAKER.orvik");
    tmp.writeFile(path, makerBytes({{"MARQUE", "PUMBRICK"}, {"NOMDEDOMAINE", "https://ignored.test/"},
                                    {"TYPESERIAL", "OEMSERIAL"}}));
    // A PUMBRICK file becomes a TALVO setup on the pumbrick display server: the file's domain is
    // ignored, the datetime domain is the maker's http link, the websocket is empty, and the file
    // is rewritten to match with no mirror made.
    loadMakerConfig();

    QCOMPARE(classVersion::Marque(), QStringLiteral("TALVO"));
    QCOMPARE(classVersion::VersionName(), QStringLiteral("TALVO"));
    QCOMPARE(classVersion::NomDeDomaine(), buildServers::pumbrickDisplay());
    QCOMPARE(classVersion::NomDeDomaineProduction(), buildServers::pumbrickDisplay());
    QCOMPARE(classVersion::NomDeDomaineDateTime(), buildServers::makerLinkHttp());
    QCOMPARE(classVersion::WebSocket(), QString());
    QCOMPARE(classVersion::TypeSerial(), QStringLiteral("1")); // the row's, not the file's
    QVERIFY(!QFile::exists(tmp.dataDir() + "MAKER.txt"));

    // The rewritten file no longer says PUMBRICK, so the next start does not take that branch
    // again.
    const QList<QStringList> table = readTable(path);
    QCOMPARE(valueOf(table, "MARQUE"), QStringLiteral("TALVO"));
    QCOMPARE(valueOf(table, "NOMDEDOMAINE"), buildServers::pumbrickDisplay());
    QCOMPARE(valueOf(table, "WEBSOCKET"), QString());

    // The next start is an ordinary TALVO start on the customer's server,
    // whose empty WEBSOCKET then gets the maker's channel written back.
    loadMakerConfig();
    QCOMPARE(classVersion::NomDeDomaine(), buildServers::pumbrickDisplay());
    QCOMPARE(classVersion::WebSocket(), buildServers::makerWebSocket());
    QCOMPARE(valueOf(readTable(path), "WEBSOCKET"), buildServers::makerWebSocket());
    QVERIFY(QFile::exists(tmp.dataDir() + "MAKER.txt"));
}

void TestMakerConfig::mirror()
{
    TempDataDir tmp(QStringLiteral("raspberry4"));
    tmp.writeFile(tmp.dataFile("MAKER.orvik"), makerBytes({{"MARQUE", "QEXA"}, {"SYSTEMTRAYTIME", "15"}}));
    setParam("NOMGROUPE", "Vitrines", "MAKER.txt"); // added by the pairing steps, kept
    loadMakerConfig();
    // The mirror keeps its earlier NOMGROUPE line first, then holds only the keys shown: the
    // file's MARQUE and SYSTEMTRAYTIME, the default MODEL, the raspberry4 TELECOMMANDE and a bare
    // EMPREINTE line; QEXA's VERSIONNAME and account are not mirrored.
    QCOMPARE(QString::fromLocal8Bit(TempDataDir::readFile(tmp.dataDir() + "MAKER.txt")),
             QStringLiteral("NOMGROUPE=\"Vitrines\"\r\nMARQUE=\"QEXA\"\r\nMODEL=\"Korvo\"\r\n"
                            "SYSTEMTRAYTIME=\"15\"\r\nTELECOMMANDE=\"1\"\r\nEMPREINTE="));

    // A mirror that cannot be created ends the loader before the background rule.
    TempDataDir other(QStringLiteral("ubuntu"));
    other.writeFile(other.dataFile("MAKER.orvik"), makerBytes({{"BACKGROUND", ":/images/Background-Talvo.jpg"}}));
    const QString mirror = other.dataDir() + "MAKER.txt";
    // The mirror path is a dangling symbolic link into a missing folder, so opening it for writing
    // fails.
    QVERIFY(QFile::link(other.root() + "/missing/MAKER.txt", mirror)); // creating it fails, even as root
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Erreur création du fichier " + mirror));
    loadMakerConfig();
    // The file's background survives unchanged, which shows the swap to NewBackground.jpg comes
    // after the mirror step.
    QCOMPARE(classVersion::Background(), QStringLiteral(":/images/Background-Talvo.jpg"));
}

void TestMakerConfig::unreadableMakerFile()
{
    TempDataDir tmp(QStringLiteral("ubuntu"));
    // A directory at the maker file path makes the read fail, and the loader falls back to the
    // same defaults as with no file.
    QVERIFY(QDir().mkpath(tmp.dataDir() + "MAKER.orvik"));
    loadMakerConfig();
    QCOMPARE(classVersion::Marque(), QStringLiteral("TALVO"));
    QCOMPARE(classVersion::WebSocket(), buildServers::makerWebSocket());
    QCOMPARE(classVersion::Telecommande(), QStringLiteral("0"));
}

void TestMakerConfig::windowsFolder()
{
    TempDataDir tmp(QStringLiteral("windows"));
    const QString path = tmp.appDir() + "/MAKER.orvik";
    // On windows the maker file lives in the application folder, not the data folder.
    QCOMPARE(makerFilePath(), path);
    tmp.writeFile(path, makerBytes({{"MARQUE", "MIRVALE"}, {"NOMDEDOMAINE", "https://m.customer.test/"},
                                    {"WEBSOCKET", ""}}));
    loadMakerConfig();
    QCOMPARE(classVersion::Marque(), QStringLiteral("MIRVALE"));
    // MIRVALE with a customer domain and an empty websocket gets the maker websocket written back
    // into this file as well.
    QCOMPARE(valueOf(readTable(path), "WEBSOCKET"), buildServers::makerWebSocket());
}

void TestMakerConfig::versionAndUrls()
{
    QCOMPARE(classVersion::Version(), QStringLiteral("V7.20"));

    TempDataDir tmp(QStringLiteral("ubuntu"));
    classVersion::NOMDEDOMAINEPRODUCTION = QStringLiteral("http://prod.test/");
    // The production domain is joined to "/Plandeck/..." as it stands, so its trailing slash
    // produces the double slash seen here.
    QCOMPARE(classVersion::UrlChoixGroupe("AB12", "S-9"),
             QStringLiteral("http://prod.test//Plandeck/?page=choixGroupe&codeActivation=AB12&numeroSerie=S-9"));
    tmp.writeFile(tmp.dataFile("DATA/BOX.orvik"), makerBytes({{"NUMEROSERIE", "160042"}}));
    classVersion::setCode(QStringLiteral("C0DE"));
    // With no arguments, the URL takes the code stored by setCode and the NUMEROSERIE read from
    // the enciphered DATA/BOX.orvik.
    QCOMPARE(classVersion::UrlChoixGroupe(),
             QStringLiteral("http://prod.test//Plandeck/?page=choixGroupe&codeActivation=C0DE&numeroSerie=160042"));
}

void TestMakerConfig::styleSheets()
{
    classVersion::VERSIONNAME = QStringLiteral("VELTRANO");
    // StyleButton picks its palette from VERSIONNAME: red with the red pressed image for VELTRANO,
    // pink with black labels for GRAINLY, and a 20px radius with white labels for other names.
    const QString veltrano = classVersion::StyleButton();
    QVERIFY(veltrano.contains("rgba(220,0,0") && veltrano.contains(":/images/Button-Rouge-Pressed.png"));
    QVERIFY(classVersion::StyleButtonRose().contains("border-radius: 50px"));
    // For VELTRANO the green and round styles give the same sheet.
    QCOMPARE(classVersion::StyleButtonVert(), classVersion::StyleButtonRond());

    classVersion::VERSIONNAME = QStringLiteral("GRAINLY");
    const QString grainly = classVersion::StyleButton();
    QVERIFY(grainly.contains("rgba(231,38,122") && grainly.contains(":/images/Button-Pressed.png"));
    QVERIFY(grainly.contains("QLabel {color: black"));

    classVersion::VERSIONNAME = QStringLiteral("QEXA");
    const QString other = classVersion::StyleButton();
    QVERIFY(other.contains("border-radius: 20px") && other.contains("QLabel {color: white"));
    QVERIFY(classVersion::StyleButtonVert().contains("rgba(0,255,0,50%)"));
    QVERIFY(classVersion::StyleButtonRose().contains("rgba(231,38,122,80%)"));
    // Every palette shares the same hsva colour and the up and down arrow images.
    for (const QString &sheet : {veltrano, grainly, other}) {
        QVERIFY(sheet.contains("hsva(200,150,40,80%)"));
        QVERIFY(sheet.contains(":/images/upArrow.png") && sheet.contains(":/images/downArrow.png"));
    }
}

QTEST_GUILESS_MAIN(TestMakerConfig)
#include "tst_makerconfig.moc"
