/*
 * Tests ParamStore reading key="value" settings files, plain or enciphered as written by
 * storeSettings, and its Latin-1 round trip. readParams returns the values asked for and fills
 * table(), whose first row holds keys and second row values. value() looks keys up in that table
 * and gives "NULL" for an absent key. A failed read logs a qERROR line and leaves the previous
 * table in place.
 */
#include "logcatcher.h"
#include "paramstore.h"
#include "settings.h"
#include "settingsfixture.h"
#include "tempdatadir.h"

#include <QtTest>

class TestParamStore : public QObject
{
    Q_OBJECT
private slots:
    void allLoad_data();
    void allLoad();
    void keyList();
    void failedLoadKeepsTable();
    void latin1RoundTrip();
};

void TestParamStore::allLoad_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");

    // Keys end at the first =" and values run to the line's last quote, so #200# holds x="y" and
    // embedded quotes survive.
    const QString body = "A=\"1\"\r\n#200#=\"x=\"y\"\"\r\nNOM=\"été\"\r\nEMPREINTE=";
    // In the enciphered form the filled fingerprint line is read as an ordinary EMPREINTE key
    // whose value is the SHA-1 hex of body.
    QTest::newRow("enciphered: fingerprint is a key")
        << true << withFingerprint(body) << QStringList{"A", "#200#", "NOM", "EMPREINTE"}
        << QStringList{"1", "x=\"y\"", "été", sha1Hex(body)};
    // A bare EMPREINTE= with no quotes gives no entry.
    QTest::newRow("plain: bare fingerprint adds nothing")
        << false << body << QStringList{"A", "#200#", "NOM"} << QStringList{"1", "x=\"y\"", "été"};
    QTest::newRow("no fingerprint line") << true << "B=\"2\"\r\nA=\"1\"\r\n" << QStringList{"B", "A"} << QStringList{"2", "1"};
    // LF line ends work, and a last line without one is still read.
    QTest::newRow("LF lines, no final end") << true << "A=\"1\"\nB=\"2\"" << QStringList{"A", "B"} << QStringList{"1", "2"};
    QTest::newRow("value holding =\"") << true << "U=\"a=\"b\"\r\nV=\"2\"\r\n" << QStringList{"U", "V"} << QStringList{"a=\"b", "2"};
    QTest::newRow("empty value") << true << "E=\"\"\r\nF=\"f\"\r\n" << QStringList{"E", "F"} << QStringList{"", "f"};
    // An empty file gives an empty table and no values.
    QTest::newRow("empty file") << true << "" << QStringList() << QStringList();
}

void TestParamStore::allLoad()
{
    QFETCH(bool, enciphered);
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    TempDataDir tmp;
    storeSettings(tmp, "DATA/P.orvik", text, enciphered);

    ParamStore params;
    // ALL as the first name loads every entry in file order; later names in the list are ignored.
    QCOMPARE(params.readParams("DATA/P.orvik", {"ALL", "ignored"}), values);
    QCOMPARE(params.table().value(0), keys);
    QCOMPARE(params.table().value(1), values);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(params.value(keys.at(i)), values.at(i));
    QCOMPARE(params.value("MISSING"), QStringLiteral("NULL"));

    ParamStore fromPath;
    // readParamsFromPath takes the full path instead of one relative to the data folder, and
    // yields the same table.
    QVERIFY(fromPath.readParamsFromPath(tmp.dataFile("DATA/P.orvik"), {"ALL"}));
    QCOMPARE(fromPath.table(), params.table());
}

void TestParamStore::keyList()
{
    TempDataDir tmp;
    storeSettings(tmp, "DATA/BOX.orvik", withFingerprint("ACCOUNT=\"a\"\r\nSERIAL=\"s\"\r\nEMPREINTE="), true);
    ParamStore params;
    // Named keys return values in the order asked, with "" for a missing one, while the table
    // keeps only the keys found in the file.
    QCOMPARE(params.readParams("DATA/BOX.orvik", {"ACCOUNT", "MISSING", "SERIAL"}), (QStringList{"a", "", "s"}));
    QCOMPARE(params.table(), (QList<QStringList>{{"ACCOUNT", "SERIAL"}, {"a", "s"}}));
    QCOMPARE(params.value("MISSING"), QStringLiteral("NULL"));
    QCOMPARE(params.value("SERIAL"), QStringLiteral("s"));
}

void TestParamStore::failedLoadKeepsTable()
{
    TempDataDir tmp;
    storeSettings(tmp, "DATA/BOX.orvik", "ACCOUNT=\"a\"\r\nEMPREINTE=", false);
    ParamStore params;
    QVERIFY(params.loadParams("DATA/BOX.orvik", {"ALL"}));

    LogCatcher logs;
    // Each of the three failing reads logs the same qERROR line once, three in all, and none of
    // them clears the table loaded from BOX.orvik.
    QCOMPARE(params.readParams("DATA/NONE.orvik", {"ALL"}), QStringList());
    QVERIFY(!params.loadParams("DATA/NONE.orvik", {"ALL"}));
    QVERIFY(!params.readParamsFromPath(tmp.dataDir() + "DATA/NONE.orvik", {"ALL"}));
    QCOMPARE(logs.messages().count("qERROR: " + tmp.dataDir() + "DATA/NONE.orvik read\n"), 3);
    QCOMPARE(params.value("ACCOUNT"), QStringLiteral("a"));
}

void TestParamStore::latin1RoundTrip()
{
    TempDataDir tmp;
    // setParamCrypt writes into an existing empty file; every character here is within Latin-1 and
    // must read back unchanged.
    tmp.writeFile(tmp.dataFile("DATA/BOX.orvik"), QByteArray());
    ParamStore writer;
    QVERIFY(writer.setParamCrypt("DATA/BOX.orvik", "NOMPLAYER", "Entrée ÀÉÎÕÜ ÿ"));
    ParamStore reader;
    QVERIFY(reader.loadParams("DATA/BOX.orvik", {"ALL"}, true));
    QCOMPARE(reader.value("NOMPLAYER"), QStringLiteral("Entrée ÀÉÎÕÜ ÿ"));
    QCOMPARE(getParamCrypt("NOMPLAYER", "DATA/BOX.orvik", true), QStringLiteral("Entrée ÀÉÎÕÜ ÿ"));
}

QTEST_GUILESS_MAIN(TestParamStore)
#include "tst_paramstore.moc"
