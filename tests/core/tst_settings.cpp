/*
 * Tests the settings layer: a hex cipher keyed by settingsKey, SHA-1 in hex, and the plain reader
 * getParam with its writer setParam. It also covers the enciphered readers getParamCrypt and
 * ParamStore, the writers setParamCrypt, writeParamCrypt and writeParamFileCrypt, and
 * setBootConfig and deviceSetting. Each test builds files in a fresh TempDataDir, makes one call
 * and compares the exact bytes or text that result, often with LogCatcher watching the log.
 * Enciphered files are built through withFingerprint. writerNamed lets one table of rows drive
 * every writer through the same checks for line breaks, the fingerprint marker and failed writes.
 */
#include "devicesettings.h"
#include "filesizelimit.h"
#include "logcatcher.h"
#include "paramstore.h"
#include "settings.h"
#include "settingsfixture.h"
#include "tempdatadir.h"

#include <QDir>
#include <QtTest>

#include <functional>

namespace {

// Marks a row whose file must not be created at all; an empty byte array would instead create an
// empty file.
const QByteArray kNoFile = "<none>";

// A stored settings file: "crypt" enciphers the text with the settings key.
void store(const TempDataDir &tmp, const QString &name, const QString &text, const QString &kind)
{
    // Only the kind crypt enciphers; any other kind, such as plain, stores the text as it is.
    storeSettings(tmp, name, text, kind == QLatin1String("crypt"));
}

QString storedText(const TempDataDir &tmp, const QString &name)
{
    // Reads the raw bytes as Latin-1 and deciphers them with the key in force now, so it must run
    // under the same key the file was written with.
    return decryptWithKey(settingsKey(), QString::fromLatin1(TempDataDir::readFile(tmp.dataFile(name))));
}

QStringList leftoverFiles(const QString &folder)
{
    // Hidden files are listed too, so a leftover temporary file beside the target would show up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Writers that take (key, value) on one file of the data folder or /boot.
using Writer = std::function<bool(const QString &key, const QString &value)>;

// Every writer targets DATA/F.txt except setBootConfig, which is also what any unmatched name
// falls back to.
Writer writerNamed(const QString &name)
{
    if (name == QLatin1String("setParam"))
        return [](const QString &k, const QString &v) { return setParam(k, v, QStringLiteral("DATA/F.txt")); };
    if (name == QLatin1String("writeParamCrypt"))
        return [](const QString &k, const QString &v) { return writeParamCrypt(QStringLiteral("DATA/F.txt"), k, v); };
    if (name == QLatin1String("setParamCrypt"))
        return [](const QString &k, const QString &v) {
            ParamStore store;
            return store.setParamCrypt(QStringLiteral("DATA/F.txt"), k, v);
        };
    if (name == QLatin1String("writeParamFileCrypt"))
        return [](const QString &k, const QString &v) {
            // The first list holds keys and the second their values. This call therefore writes a
            // whole new file with A="1" followed by the given pair, rather than editing the old
            // one.
            return writeParamFileCrypt({{QStringLiteral("A"), k}, {QStringLiteral("1"), v}}, QStringLiteral("DATA/F.txt"));
        };
    return [](const QString &k, const QString &v) { return setBootConfig(k, v); };
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void rc4KnownAnswer_data();
    void rc4KnownAnswer();
    void cipherRoundTrip();
    void sha1KnownAnswer();
    void settingsKeyOverride();

    void getParamLookup_data();
    void getParamLookup();
    void getParamMissingFile_data();
    void getParamMissingFile();

    void setParamLayout_data();
    void setParamLayout();

    void getParamCryptLookup_data();
    void getParamCryptLookup();
    void getParamCryptMissingFile();
    void fingerprintCheck_data();
    void fingerprintCheck();

    void cryptWriters_data();
    void cryptWriters();
    void cryptWriterNothingReplaced_data();
    void cryptWriterNothingReplaced();
    void cryptWriterMissingFile();
    void setParamCryptLogsKeyOnly();
    void writeParamFileCryptLayout();

    void lineBreaksRefused_data();
    void lineBreaksRefused();
    void fingerprintMarkerRefused_data();
    void fingerprintMarkerRefused();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

    void bootConfig_data();
    void bootConfig();
    void bootConfigMissing();

    void deviceSettings_data();
    void deviceSettings();
};

void TestSettings::rc4KnownAnswer_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("stream");
    // RFC 6229, 40-bit key 0x0102030405.
    QTest::newRow("offset 0") << "0102030405" << 0 << "B2396305F03DC027CCC3524A0A1118A8";
    QTest::newRow("offset 16") << "0102030405" << 16 << "6982944F18FC82D589C403A47A0D0919";
    QTest::newRow("offset 240") << "0102030405" << 240 << "28CB1132C96CE286421DCAADB8B69EAE";
    QTest::newRow("offset 256") << "0102030405" << 256 << "1CFCF62B03EDDB641D77DFCF7F8D8C93";
}

void TestSettings::rc4KnownAnswer()
{
    QFETCH(QString, key);
    QFETCH(int, offset);
    QFETCH(QString, stream);
    // A text of NUL characters enciphers to the key stream itself; it runs to 16 bytes past the
    // offset.
    const QString zeros(offset + 16, QChar(0));
    // Each byte becomes two hex digits, so the byte offset doubles. Offset 240 skips 480 digits
    // and leaves the 32 digits that hold bytes 240 to 255.
    QCOMPARE(encryptWithKey(key, zeros).mid(offset * 2), stream);
    // The key stream restarts at every call.
    QCOMPARE(encryptWithKey(key, zeros).mid(offset * 2), stream);
    // Deciphering accepts lower-case hex as well as upper-case.
    QCOMPARE(decryptWithKey(key, encryptWithKey(key, zeros).toLower()), zeros);
}

void TestSettings::cipherRoundTrip()
{
    const QString key = settingsKey();
    const QString once = encryptWithKey(key, QStringLiteral("abc"));
    // Three bytes give six hex digits, all upper-case.
    QCOMPARE(once.size(), 6);
    QCOMPARE(once, once.toUpper());
    // The same key and text give the same output on every call.
    QCOMPARE(encryptWithKey(key, QStringLiteral("abc")), once);
    QCOMPARE(decryptWithKey(key, once), QStringLiteral("abc"));
    // Latin-1: one byte per character.
    QCOMPARE(encryptWithKey(key, QStringLiteral("é")).size(), 2);
    QCOMPARE(decryptWithKey(key, encryptWithKey(key, QStringLiteral("Hélène à l'été"))), QStringLiteral("Hélène à l'été"));

    ParamStore store;
    // ParamStore enciphers with the same settings key as the free functions.
    QCOMPARE(store.encrypt(QStringLiteral("abc")), once);
    QCOMPARE(store.decrypt(once), QStringLiteral("abc"));
    // An unusable key never crashes.
    QCOMPARE(encryptWithKey(QString(), QStringLiteral("abc")), QString());
}

void TestSettings::sha1KnownAnswer()
{
    QCOMPARE(sha1Hex(QStringLiteral("abc")), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    // Digests are upper-case hex, and an empty string still gets a digest.
    QCOMPARE(sha1Hex(QString()), QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
    // Over Latin-1 bytes: "é" is the single byte E9.
    QCOMPARE(sha1Hex(QStringLiteral("é")), QStringLiteral("1599E9FA41EC68C80230491902786BEE889F5BCB"));
}

void TestSettings::settingsKeyOverride()
{
    TempDataDir tmp;
    // An empty override falls back to the built-in key.
    tmp.setEnv("KORVO_SETTINGS_KEY", QString());
    QCOMPARE(settingsKey(), QStringLiteral("9B3F50E7C1"));
    store(tmp, "DATA/K.orvik", withFingerprint("A=\"1\"\r\nEMPREINTE="), "crypt");

    tmp.setEnv("KORVO_SETTINGS_KEY", QStringLiteral("0102030405"));
    QCOMPARE(settingsKey(), QStringLiteral("0102030405"));
    // Under another key the old file deciphers to text without an A line, so the reader reports
    // NULL.
    QCOMPARE(getParamCrypt("A", "DATA/K.orvik"), QStringLiteral("NULL"));
    // writeParamCrypt does not create a missing file, but an empty file is enough for it to write.
    QVERIFY(writeParamCrypt("DATA/K2.orvik", "A", "2") == false); // not created
    tmp.writeFile(tmp.dataFile("DATA/K2.orvik"), QByteArray());
    QVERIFY(writeParamCrypt("DATA/K2.orvik", "A", "2"));
    // The new file is enciphered with the override key and carries a fingerprint.
    QCOMPARE(decryptWithKey("0102030405", QString::fromLatin1(TempDataDir::readFile(tmp.dataFile("DATA/K2.orvik")))),
             withFingerprint("A=\"2\"\r\nEMPREINTE="));

    // A value that is not hex is ignored. The built-in key comes back and the first file reads
    // again.
    tmp.setEnv("KORVO_SETTINGS_KEY", QStringLiteral("not hex"));
    QCOMPARE(settingsKey(), QStringLiteral("9B3F50E7C1"));
    QCOMPARE(getParamCrypt("A", "DATA/K.orvik"), QStringLiteral("1"));
}

void TestSettings::getParamLookup_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The B entry holds an = inside its value and the C entry an inner quote; together they test
    // how the plain reader cuts values.
    const QByteArray file = "A=\"1\"\r\nB=\"x=y\"\r\nC=\"a\"b\"\r\nPOWERTIME1=\"p1\"\r\nEMPREINTE=";
    QTest::newRow("first line") << file << "A" << "1";
    // The value ends at the next =, so x=y reads as x.
    QTest::newRow("value stops at second =") << file << "B" << "x";
    // Every quote is removed, inner ones too.
    QTest::newRow("quotes removed") << file << "C" << "ab";
    // A key matches only in full before its =, so POWERTIME does not find POWERTIME1.
    QTest::newRow("no prefix match") << file << "POWERTIME" << "";
    QTest::newRow("case-sensitive") << file << "a" << "";
    QTest::newRow("absent") << file << "Z" << "";
    QTest::newRow("LF lines") << QByteArray("A=\"1\"\nB=\"2\"\n") << "B" << "2";
    // A file in the local 8-bit encoding decodes back to the same text.
    QTest::newRow("local 8-bit") << QString("N=\"été\"\r\nEMPREINTE=").toLocal8Bit() << "N" << "été";
    // With duplicate keys, the first line wins.
    QTest::newRow("first of duplicates") << QByteArray("D=\"1\"\r\nD=\"2\"\r\n") << "D" << "1";
}

void TestSettings::getParamLookup()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TempDataDir tmp;
    tmp.writeFile(tmp.dataFile("DATA/P.txt"), bytes);
    QCOMPARE(getParam(key, "DATA/P.txt"), expected);
}

void TestSettings::getParamMissingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logged");
    QTest::newRow("any file") << "DATA/NETWORK.txt" << true;
    // A missing DATA/COMMAND.txt is read silently. Any other missing file logs one read error with
    // its full path.
    QTest::newRow("command file") << "DATA/COMMAND.txt" << false;
}

void TestSettings::getParamMissingFile()
{
    QFETCH(QString, name);
    QFETCH(bool, logged);
    TempDataDir tmp;
    LogCatcher logs;
    QCOMPARE(getParam("#200#", name), QString());
    QCOMPARE(logs.contains("qERROR: " + tmp.dataDir() + name + " read\n"), logged);
    // Beyond that one read error, nothing is logged.
    QCOMPARE(logs.messages().isEmpty(), !logged);
}

void TestSettings::setParamLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("log");

    // Writing to a missing file creates its folder and the file, adds the EMPREINTE= line and logs
    // the creation. An @ in the log column stands for the data folder.
    QTest::newRow("from nothing, new folder") << "NEW/S.txt" << kNoFile << "A" << "1"
                                              << QByteArray("A=\"1\"\r\nEMPREINTE=") << "Create file Success!-->@NEW/S.txt";
    QTest::newRow("order kept") << "S.txt" << QByteArray("A=\"1\"\r\nB=\"2\"\r\nC=\"3\"\r\nEMPREINTE=") << "B" << "9"
                                << QByteArray("A=\"1\"\r\nB=\"9\"\r\nC=\"3\"\r\nEMPREINTE=") << "";
    QTest::newRow("new key before fingerprint") << "S.txt" << QByteArray("A=\"1\"\r\nEMPREINTE=") << "B" << "2"
                                                << QByteArray("A=\"1\"\r\nB=\"2\"\r\nEMPREINTE=") << "";
    // Line feeds are rewritten as CR LF, and the missing EMPREINTE= line is added.
    QTest::newRow("LF file rewritten CRLF") << "S.txt" << QByteArray("A=\"1\"\nB=\"2\"\n") << "B" << "3"
                                            << QByteArray("A=\"1\"\r\nB=\"3\"\r\nEMPREINTE=") << "";
    // A line without = is dropped and logged with position -1.
    QTest::newRow("corrupt line dropped") << "S.txt" << QByteArray("A=\"1\"\r\ngarbage\r\nEMPREINTE=") << "C" << "3"
                                          << QByteArray("A=\"1\"\r\nC=\"3\"\r\nEMPREINTE=")
                                          << "Ligne Corrompue=garbage position=-1";
    // Every line with the key is replaced, not just the first.
    QTest::newRow("every line of the key") << "S.txt" << QByteArray("A=\"1\"\r\nA=\"2\"\r\n") << "A" << "3"
                                           << QByteArray("A=\"3\"\r\nA=\"3\"\r\nEMPREINTE=") << "";
    // POWERTIME1 is left alone and POWERTIME is added just before the fingerprint line, since keys
    // match only in full.
    QTest::newRow("longer key untouched") << "S.txt" << QByteArray("POWERTIME1=\"a\"\r\nEMPREINTE=") << "POWERTIME" << "b"
                                          << QByteArray("POWERTIME1=\"a\"\r\nPOWERTIME=\"b\"\r\nEMPREINTE=") << "";
    // A fingerprint value left over from an enciphered file is cut back to a bare EMPREINTE=. The
    // é is written in the local 8-bit encoding.
    QTest::newRow("enciphered fingerprint dropped") << "S.txt" << QByteArray("A=\"1\"\r\nEMPREINTE=\"AB\"") << "A" << "é"
                                                    << QString("A=\"é\"\r\nEMPREINTE=").toLocal8Bit() << "";
}

void TestSettings::setParamLayout()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QString, log);
    TempDataDir tmp;
    if (before != kNoFile)
        tmp.writeFile(tmp.dataFile(name), before);
    LogCatcher logs;
    QVERIFY(setParam(key, value, name));
    QCOMPARE(TempDataDir::readFile(tmp.dataDir() + name), after);
    if (!log.isEmpty())
        QVERIFY2(logs.contains(QString(log).replace('@', tmp.dataDir())), qPrintable(logs.messages().join('|')));
    // The written value must read back unchanged through getParam.
    QCOMPARE(getParam(key, name), value);
}

void TestSettings::getParamCryptLookup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("expected");

    const QString powerLate = withFingerprint("POWERTIME1=\"08:00|20:00|67\"\r\nPOWERTIME=\"07:00|19:00|15\"\r\nEMPREINTE=");
    const QString powerEarly = withFingerprint("POWERTIME=\"07:00|19:00|15\"\r\nPOWERTIME1=\"08:00|20:00|67\"\r\nEMPREINTE=");
    // Anywhere matching finds POWERTIME first, inside POWERTIME1. The value is then taken so that
    // it keeps the opening quote of 08:00|20:00|67.
    QTest::newRow("prefix key after longer: cut from its quote") << "crypt" << powerLate << "POWERTIME" << false << "\"08:00|20:00|67";
    QTest::newRow("prefix key first") << "crypt" << powerEarly << "POWERTIME" << false << "07:00|19:00|15";
    QTest::newRow("longer key") << "crypt" << powerEarly << "POWERTIME1" << false << "08:00|20:00|67";
    // Whole-word matching skips POWERTIME1 and reaches the real POWERTIME line.
    QTest::newRow("whole word skips longer key") << "crypt" << powerLate << "POWERTIME" << true << "07:00|19:00|15";
    QTest::newRow("whole word: entry 1 is not entry 10") << "crypt" << "URL10=\"b\"\r\nURL1=\"a\"\r\n" << "URL1" << true << "a";
    QTest::newRow("whole word tag") << "crypt" << "#200#=\"x\"\r\nEMPREINTE=" << "#200#" << true << "x";
    QTest::newRow("first line") << "crypt" << powerEarly << "POWERTIME" << false << "07:00|19:00|15";
    // Unlike getParam, this reader keeps an inner = and inner quotes.
    QTest::newRow("value with = and quotes") << "crypt" << "U=\"a=\"b\"\"\r\nEMPREINTE=" << "U" << false << "a=\"b\"";
    // The first KEYX lies inside A's value. The reader stops there and returns an empty string,
    // giving neither the later v nor NULL.
    QTest::newRow("key text inside a value") << "crypt" << "A=\"KEYX\"\r\nKEYX=\"v\"\r\n" << "KEYX" << false << "";
    // An absent key reads as NULL.
    QTest::newRow("absent") << "crypt" << powerEarly << "NOPE" << false << "NULL";
    QTest::newRow("last line without end") << "crypt" << "A=\"1\"\r\nB=\"2\"" << "B" << false << "2";
    QTest::newRow("fingerprint read as key") << "crypt" << "A=\"1\"\r\nEMPREINTE=\"ABCD\"" << "EMPREINTE" << false << "ABCD";
    QTest::newRow("Latin-1 text") << "crypt" << "N=\"Hélène\"\r\nEMPREINTE=" << "N" << false << "Hélène";
    // A file that was never enciphered is still read.
    QTest::newRow("plain file") << "plain" << "A=\"1\"\r\nB=\"été\"\r\nEMPREINTE=" << "B" << false << "été";
    QTest::newRow("empty enciphered file") << "crypt" << "" << "A" << false << "NULL";
}

void TestSettings::getParamCryptLookup()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, wholeWord);
    QFETCH(QString, expected);
    TempDataDir tmp;
    store(tmp, "DATA/C.orvik", text, kind);
    // false turns the fingerprint check off.
    QCOMPARE(getParamCrypt(key, "DATA/C.orvik", false, wholeWord ? KeyMatch::WholeWord : KeyMatch::Anywhere), expected);
    // readParams takes no match mode, so only the Anywhere rows are compared. It gives an empty
    // string where value() gives NULL.
    if (!wholeWord) {
        ParamStore params;
        const QStringList values = params.readParams("DATA/C.orvik", {key});
        QCOMPARE(values, QStringList{expected == "NULL" ? QString() : expected});
        QCOMPARE(params.value(key), expected);
    }
}

void TestSettings::getParamCryptMissingFile()
{
    TempDataDir tmp;
    LogCatcher logs;
    // A missing file gives PB_OPEN and logs a read error.
    QCOMPARE(getParamCrypt("A", "DATA/BOX.orvik"), QStringLiteral("PB_OPEN"));
    QVERIFY(logs.contains("qERROR: " + tmp.dataDir() + "DATA/BOX.orvik read\n"));
}

void TestSettings::fingerprintCheck_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("checked");

    const QString good = withFingerprint("A=\"1\"\r\nEMPREINTE=");
    QTest::newRow("matching") << "crypt" << good << "1";
    // Adding a line breaks the fingerprint.
    QTest::newRow("line added") << "crypt" << QString(good).replace("A=\"1\"\r\n", "A=\"1\"\r\nX=\"9\"\r\n") << "FileError";
    // The character three from the end becomes A, or B when it already is A, so the text always
    // changes.
    QTest::newRow("digit changed") << "crypt" << QString(good).replace(good.size() - 3, 1, good.at(good.size() - 3) == 'A' ? "B" : "A") << "FileError";
    QTest::newRow("no fingerprint line") << "crypt" << "A=\"1\"\r\n" << "FileError";
    // A plain file fails the check even though it ends with the marker line.
    QTest::newRow("plain file") << "plain" << "A=\"1\"\r\nEMPREINTE=" << "FileError";
}

void TestSettings::fingerprintCheck()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, checked);
    TempDataDir tmp;
    store(tmp, "DATA/F.orvik", text, kind);
    // With the check on, the reader returns either the value or FileError.
    QCOMPARE(getParamCrypt("A", "DATA/F.orvik", true), checked);
    // Without the check every reader accepts the file.
    QCOMPARE(getParamCrypt("A", "DATA/F.orvik"), QStringLiteral("1"));
    ParamStore params;
    // Loading without the check succeeds for every row. Loading ALL with the check returns the
    // result of the check.
    QVERIFY(params.loadParams("DATA/F.orvik", {"A"}));
    QCOMPARE(params.loadParams("DATA/F.orvik", {"ALL"}, true), checked != "FileError");
    // A is in the table even after a failed check.
    QCOMPARE(params.value("A"), QStringLiteral("1"));
    if (kind == "plain")
        QCOMPARE(getParam("A", "DATA/F.orvik", true), checked);
}

void TestSettings::cryptWriters_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("afterUpToFingerprint");

    const QString ab = withFingerprint("A=\"1\"\r\nB=\"2\"\r\nEMPREINTE=");
    for (const QString writer : {"setParamCrypt", "writeParamCrypt"}) {
        const QByteArray w = writer.toLatin1();
        // Both crypt writers get the same rows. afterUpToFingerprint is the text before
        // withFingerprint adds its line.
        QTest::newRow(w + ": empty file") << writer << "crypt" << "" << "A" << "1" << "A=\"1\"\r\nEMPREINTE=";
        QTest::newRow(w + ": replace") << writer << "crypt" << ab << "B" << "3" << "A=\"1\"\r\nB=\"3\"\r\nEMPREINTE=";
        QTest::newRow(w + ": replace first line") << writer << "crypt" << ab << "A" << "é" << "A=\"é\"\r\nB=\"2\"\r\nEMPREINTE=";
        // A value containing = and quotes is stored exactly as given.
        QTest::newRow(w + ": append") << writer << "crypt" << ab << "CLE" << "x=\"y\"" << "A=\"1\"\r\nB=\"2\"\r\nCLE=\"x=\"y\"\"\r\nEMPREINTE=";
        // A plain file comes out enciphered after a write.
        QTest::newRow(w + ": plain file enciphered") << writer << "plain" << "A=\"1\"\r\nEMPREINTE=" << "A" << "2" << "A=\"2\"\r\nEMPREINTE=";
        // The leading POWERTIME is replaced, and POWERTIME1 after it is left untouched.
        QTest::newRow(w + ": prefix key first") << writer << "crypt" << "POWERTIME=\"a\"\r\nPOWERTIME1=\"b\"\r\nEMPREINTE=" << "POWERTIME" << "c"
                                                << "POWERTIME=\"c\"\r\nPOWERTIME1=\"b\"\r\nEMPREINTE=";
    }
    // A file without fingerprint line: setParamCrypt puts a line feed before it.
    QTest::newRow("setParamCrypt: no fingerprint") << "setParamCrypt" << "crypt" << "A=\"1\"\r\n" << "A" << "2" << "A=\"2\"\r\n\nEMPREINTE=";
    QTest::newRow("writeParamCrypt: no fingerprint") << "writeParamCrypt" << "crypt" << "A=\"1\"\r\n" << "A" << "2" << "A=\"2\"\r\nEMPREINTE=";
}

void TestSettings::cryptWriters()
{
    QFETCH(QString, writer);
    QFETCH(QString, kind);
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, afterUpToFingerprint);
    TempDataDir tmp;
    store(tmp, "DATA/F.txt", before, kind);
    QVERIFY(writerNamed(writer)(key, value));
    const QByteArray bytes = TempDataDir::readFile(tmp.dataFile("DATA/F.txt"));
    // The raw bytes must not show the marker in clear text, which shows that the whole file is
    // enciphered.
    QVERIFY(!bytes.contains("EMPREINTE"));
    QCOMPARE(storedText(tmp, "DATA/F.txt"), withFingerprint(afterUpToFingerprint));
    // The fingerprint written must match, so the checked read returns the new value.
    QCOMPARE(getParamCrypt(key, "DATA/F.txt", true), value);
}

void TestSettings::cryptWriterNothingReplaced_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    for (const QString writer : {"setParamCrypt", "writeParamCrypt"}) {
        const QByteArray w = writer.toLatin1();
        // Both writers refuse when the key text first appears in a longer key or inside a value,
        // even if the real key follows later. They return false and leave the file byte for byte
        // as before.
        QTest::newRow(w + ": only a longer key") << writer << withFingerprint("POWERTIME1=\"a\"\r\nEMPREINTE=") << "POWERTIME";
        QTest::newRow(w + ": longer key first") << writer << withFingerprint("POWERTIME1=\"a\"\r\nPOWERTIME=\"b\"\r\nEMPREINTE=") << "POWERTIME";
        QTest::newRow(w + ": only in a value") << writer << withFingerprint("A=\"see KEY here\"\r\nEMPREINTE=") << "KEY";
    }
}

void TestSettings::cryptWriterNothingReplaced()
{
    QFETCH(QString, writer);
    QFETCH(QString, text);
    QFETCH(QString, key);
    TempDataDir tmp;
    store(tmp, "DATA/F.txt", text, "crypt");
    const QByteArray before = TempDataDir::readFile(tmp.dataFile("DATA/F.txt"));
    QVERIFY(!writerNamed(writer)(key, "new"));
    QCOMPARE(TempDataDir::readFile(tmp.dataFile("DATA/F.txt")), before);
}

void TestSettings::cryptWriterMissingFile()
{
    TempDataDir tmp;
    LogCatcher logs;
    ParamStore params;
    QVERIFY(!params.setParamCrypt("DATA/BOX.orvik", "A", "1"));
    QVERIFY(!writeParamCrypt("DATA/BOX.orvik", "A", "1"));
    QVERIFY(!QFile::exists(tmp.dataDir() + "DATA/BOX.orvik"));
    // Each failed writer logs the read error once, two in all, and neither creates the file.
    QCOMPARE(logs.messages().count("qERROR: " + tmp.dataDir() + "DATA/BOX.orvik read\n"), 2);
}

void TestSettings::setParamCryptLogsKeyOnly()
{
    TempDataDir tmp;
    store(tmp, "DATA/BOX.orvik", "ACCOUNT=\"x\"\r\nEMPREINTE=", "crypt");
    ParamStore params;
    // Loading ALL puts every key of the file into the value table.
    QVERIFY(params.loadParams("DATA/BOX.orvik", {"ALL"}));
    LogCatcher logs;
    QVERIFY(params.setParamCrypt("DATA/BOX.orvik", "ACCOUNT", "s3cr3t-value"));
    QVERIFY(params.setParamCrypt("DATA/BOX.orvik", "PASS", "s3cr3t-value"));
    QVERIFY(logs.contains("setParamCrypt: BALISE:ACCOUNT"));
    QVERIFY(logs.contains("PATH FILE:" + tmp.dataDir() + "DATA/BOX.orvik"));
    // The log names the key and the path but never the value.
    QVERIFY2(!logs.anyContains("s3cr3t"), qPrintable(logs.messages().join('|')));
    // The table follows a key it lists; a key it does not list stays out.
    QCOMPARE(params.value("ACCOUNT"), QStringLiteral("s3cr3t-value"));
    // PASS was written to the file but never loaded, so the table still reports NULL for it.
    QCOMPARE(params.value("PASS"), QStringLiteral("NULL"));
}

void TestSettings::writeParamFileCryptLayout()
{
    TempDataDir tmp;
    QVERIFY(writeParamFileCrypt({{"B", "A", "#1#"}, {"2", "é"}}, "F.orvik"));
    // A key without a value is written with an empty one, and no fingerprint line is added.
    QCOMPARE(storedText(tmp, "F.orvik"), QStringLiteral("B=\"2\"\r\nA=\"é\"\r\n#1#=\"\"\r\n"));
    QCOMPARE(getParamCrypt("A", "F.orvik"), QStringLiteral("é"));

    LogCatcher logs;
    // Unlike setParam, this writer does not create a missing folder; it fails and logs a write
    // error.
    QVERIFY(!writeParamFileCrypt({{"A"}, {"1"}}, "MISSING/F.orvik"));
    QVERIFY(logs.contains("qERROR: " + tmp.dataDir() + "MISSING/F.orvik write\n"));
}

void TestSettings::lineBreaksRefused_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    for (const QString writer : {"setParam", "writeParamCrypt", "setParamCrypt", "writeParamFileCrypt", "setBootConfig"}) {
        const QByteArray w = writer.toLatin1();
        // If written, this LF value would slip an extra B line into the file.
        QTest::newRow(w + ": LF in value") << writer << "A" << "1\"\r\nB=\"2";
        QTest::newRow(w + ": CR in value") << writer << "A" << "1\r";
        QTest::newRow(w + ": LF in key") << writer << "A\nB" << "1";
    }
}

void TestSettings::lineBreaksRefused()
{
    QFETCH(QString, writer);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempDataDir tmp;
    const QString path = writer == "setBootConfig" ? tmp.systemFile("/boot/config.txt") : tmp.dataFile("DATA/F.txt");
    // setParam and setBootConfig start from a plain file; the crypt writers start from an
    // enciphered file with a fingerprint.
    tmp.writeFile(path, writer == "setParam" || writer == "setBootConfig"
                            ? QByteArray("A=\"0\"\r\nEMPREINTE=")
                            : encryptWithKey(settingsKey(), withFingerprint("A=\"0\"\r\nEMPREINTE=")).toLatin1());
    const QByteArray before = TempDataDir::readFile(path);
    LogCatcher logs;
    QVERIFY(!writerNamed(writer)(key, value));
    QCOMPARE(TempDataDir::readFile(path), before);
    // The refusal is logged with the writer and the key, and no text from the value appears in the
    // log.
    QVERIFY(logs.anyContains(writer + ": saut de ligne refusé, BALISE:A"));
    QVERIFY(!logs.anyContains("\"2"));
}

void TestSettings::fingerprintMarkerRefused_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    for (const QString writer : {"setParam", "writeParamCrypt", "setParamCrypt", "writeParamFileCrypt"}) {
        const QByteArray w = writer.toLatin1();
        QTest::newRow(w + ": in value") << writer << "A" << "x\"EMPREINTE=\"secret";
        QTest::newRow(w + ": whole value") << writer << "A" << "EMPREINTE=";
        QTest::newRow(w + ": in key") << writer << "EMPREINTE=" << "1";
        // The line's own "=" completes the marker.
        QTest::newRow(w + ": key ending the marker") << writer << "ZK2EMPREINTE" << "x";
    }
}

// The marker inside a key or value would cut the file at it: the writer
// refuses it, and every key stays readable with its fingerprint intact.
void TestSettings::fingerprintMarkerRefused()
{
    QFETCH(QString, writer);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempDataDir tmp;
    // Only setParam works on a plain file here.
    const bool plain = writer == "setParam";
    const QString path = tmp.dataFile("DATA/F.txt");
    tmp.writeFile(path, plain ? QByteArray("A=\"0\"\r\nB=\"1\"\r\nEMPREINTE=")
                              : encryptWithKey(settingsKey(), withFingerprint("A=\"0\"\r\nB=\"1\"\r\nEMPREINTE=")).toLatin1());
    const QByteArray before = TempDataDir::readFile(path);
    LogCatcher logs;
    QVERIFY(!writerNamed(writer)(key, value));
    QCOMPARE(TempDataDir::readFile(path), before);
    // The refusal log carries the whole key but nothing from the value.
    QVERIFY2(logs.anyContains(writer + ": EMPREINTE= refusée, BALISE:" + key), qPrintable(logs.messages().join('|')));
    QVERIFY(!logs.anyContains("secret"));

    // A later write still keeps every key.
    QVERIFY(writerNamed(writer)("B", "2"));
    if (plain) {
        QCOMPARE(getParam("A", "DATA/F.txt"), QStringLiteral("0"));
        QCOMPARE(getParam("B", "DATA/F.txt"), QStringLiteral("2"));
    } else if (writer != "writeParamFileCrypt") {
        QCOMPARE(getParamCrypt("A", "DATA/F.txt", true), QStringLiteral("0"));
        QCOMPARE(getParamCrypt("B", "DATA/F.txt", true), QStringLiteral("2"));
    }
}

void TestSettings::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("writer");
    for (const char *writer : {"setParam", "writeParamCrypt", "setParamCrypt", "writeParamFileCrypt", "setBootConfig"})
        QTest::newRow(writer) << QString(writer);
}

void TestSettings::failedWriteKeepsOldFile()
{
    QFETCH(QString, writer);
    TempDataDir tmp;
    const QString path = writer == "setBootConfig" ? tmp.systemFile("/boot/config.txt") : tmp.dataFile("DATA/F.txt");
    const QByteArray before = writer == "setParam" || writer == "setBootConfig"
        ? QByteArray("A=\"0\"\r\nEMPREINTE=")
        : encryptWithKey(settingsKey(), withFingerprint("A=\"0\"\r\nEMPREINTE=")).toLatin1();
    tmp.writeFile(path, before);

    bool written;
    {
        // A limit of eight bytes stays in force only inside this block, so the long value cannot
        // fit. isActive confirms the limit took hold, and the checks after the block run without
        // it.
        FileSizeLimit limit(8);
        QVERIFY(limit.isActive());
        LogCatcher logs;
        written = writerNamed(writer)("A", "a value longer than eight bytes");
    }

    QVERIFY(!written);
    QCOMPARE(TempDataDir::readFile(path), before);
    // Only the original file remains in its folder, so the failed write left no partial or
    // temporary file.
    QCOMPARE(leftoverFiles(QFileInfo(path).absolutePath()), QStringList{QFileInfo(path).fileName()});
}

void TestSettings::bootConfig_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    const QByteArray config = "# comment\ndisplay_rotate=0\n\nhdmi_mode=16\ndtoverlay=vc4-kms-v3d\n";
    // Comments, blank lines and other keys are kept byte for byte.
    QTest::newRow("replace, rest kept") << "raspbian" << config << "display_rotate" << "2"
                                        << QByteArray("# comment\ndisplay_rotate=2\n\nhdmi_mode=16\ndtoverlay=vc4-kms-v3d\n");
    QTest::newRow("append") << "raspbian" << config << "hdmi_group" << "2" << config + "hdmi_group=2\n";
    // hdmi_mod does not match hdmi_mode, so it is appended as a new line.
    QTest::newRow("no prefix match") << "raspbian" << config << "hdmi_mod" << "1" << config + "hdmi_mod=1\n";
    QTest::newRow("every matching line") << "raspbian" << QByteArray("a=1\na=2\n") << "a" << "3" << QByteArray("a=3\na=3\n");
    // On windows, lines end in CR LF, and a last line without an ending gets one.
    QTest::newRow("windows line ends") << "windows" << QByteArray("a=1\r\nb=2") << "b" << "3" << QByteArray("a=1\r\nb=3\r\n");
    // An empty file just gains the new line.
    QTest::newRow("empty file") << "raspbian" << QByteArray() << "a" << "1" << QByteArray("a=1\n");
}

void TestSettings::bootConfig()
{
    QFETCH(QString, platform);
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TempDataDir tmp(platform);
    const QString path = tmp.systemFile("/boot/config.txt");
    tmp.writeFile(path, before);
    QVERIFY(setBootConfig(key, value));
    QCOMPARE(TempDataDir::readFile(path), after);
}

void TestSettings::bootConfigMissing()
{
    TempDataDir tmp("raspbian");
    LogCatcher logs;
    QVERIFY(!setBootConfig("a", "1"));
    // The read error shows /boot/config.txt without the temporary root, and no file is created.
    QVERIFY(logs.contains("qERROR: /boot/config.txt read\n"));
    QVERIFY(!QFile::exists(tmp.systemRoot() + "/boot/config.txt"));
}

void TestSettings::deviceSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no file") << kNoFile << "built-in";
    QTest::newRow("set") << QByteArray("TOKEN=\"abc\"\r\nEMPREINTE=") << "abc";
    // The whole value is kept, each = included.
    QTest::newRow("whole value with =") << QByteArray("TOKEN=\"YWJj==\"\r\n") << "YWJj==";
    QTest::newRow("URL with query") << QByteArray("TOKEN=\"https://h/x?a=1&b=2\"") << "https://h/x?a=1&b=2";
    // NULL, an empty value and an absent key all give the default, and TOKEN2 does not count as
    // TOKEN.
    QTest::newRow("NULL") << QByteArray("TOKEN=\"NULL\"\r\n") << "built-in";
    QTest::newRow("empty") << QByteArray("TOKEN=\"\"\r\n") << "built-in";
    QTest::newRow("absent") << QByteArray("OTHER=\"x\"\r\nTOKEN2=\"y\"\r\n") << "built-in";
}

void TestSettings::deviceSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    TempDataDir tmp;
    if (file != kNoFile)
        tmp.writeFile(tmp.dataFile("DATA/SETTINGS.txt"), file);
    LogCatcher logs;
    QCOMPARE(deviceSetting("TOKEN", "built-in"), expected);
    // Nothing is logged, even when the file is missing.
    QCOMPARE(logs.messages(), QStringList());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
