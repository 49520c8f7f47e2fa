/*
 * Checks ChannelCodec against channeloracle, which relies on the openssl command line. encode
 * output, once percent-decoded, must equal openssl's enciphering of the same JSON and decipher
 * back to that JSON. decode must turn openssl's output back into the object, and must give the
 * empty object for anything damaged, unencrypted, under another key or not an object. The auth
 * token and its URL are checked the same way. SETTINGS.txt may supply its own key and IV; a
 * missing file keeps the defaults, and a value of the wrong length leaves the codec unusable.
 */
#include "channelcodec.h"
#include "channeloracle.h"
#include "channelsample.h"
#include "logcatcher.h"
#include "tempdatadir.h"

#include <QJsonArray>
#include <QtTest>

// Messages are checked against the openssl command line, an implementation
// independent of ours.
namespace {

using channeloracle::kIv;
using channeloracle::kKey;
using channeloracle::percentDecoded;

// The key can be overridden only to produce ciphertext the codec must refuse.
QByteArray opensslEncipher(const QByteArray &plain, const QByteArray &key = kKey)
{
    return channeloracle::encipher(plain, key);
}

QByteArray opensslDecipher(const QByteArray &base64)
{
    return channeloracle::decipher(base64);
}

} // namespace

class TestChannelCodec : public QObject
{
    Q_OBJECT
private slots:
    void outgoingMatchesOpenssl_data();
    void outgoingMatchesOpenssl();
    void incomingFromOpenssl_data();
    void incomingFromOpenssl();
    void authToken();
    void keyAndIvFromSettings_data();
    void keyAndIvFromSettings();
};

void TestChannelCodec::outgoingMatchesOpenssl_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<int>("format");

    QTest::newRow("STATE") << ChannelCodec::message(QStringLiteral("STATE"),
                                                    { { "STATE", 2 }, { "SCREEN", 1 } })
                           << int(QJsonDocument::Compact);
    QTest::newRow("DEBUG with accents and escapes")
            << ChannelCodec::message(QStringLiteral("DEBUG"),
                                     { { "DEBUG", 0 },
                                       { "MESSAGE", QStringLiteral("**10:00:00** Réseau \"ok\"\\n") } })
            << int(QJsonDocument::Compact);
    QTest::newRow("empty object") << QJsonObject() << int(QJsonDocument::Compact);
    QTest::newRow("indented") << ChannelCodec::message(QStringLiteral("AUTH"), { { "IP", "127.0.0.1" } })
                              << int(QJsonDocument::Indented);
}

void TestChannelCodec::outgoingMatchesOpenssl()
{
    QFETCH(QJsonObject, message);
    QFETCH(int, format);

    // The JSON is serialised in the same format that encode is given, so compact and indented
    // output can be compared byte for byte.
    const auto jsonFormat = QJsonDocument::JsonFormat(format);
    const QByteArray json = QJsonDocument(message).toJson(jsonFormat);
    const QByteArray payload = ChannelCodec(kKey, kIv).encode(message, jsonFormat);
    QVERIFY(!payload.isEmpty());
    // encode returns percent-encoded Base64. Percent-decoding gives the plain Base64 that openssl
    // writes.
    QCOMPARE(percentDecoded(payload), opensslEncipher(json));
    QCOMPARE(opensslDecipher(percentDecoded(payload)), json);
}

void TestChannelCodec::incomingFromOpenssl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("expected");

    // The URL carries "?" and "=", which must survive the round trip untouched.
    const QByteArray cmd = R"({"command":"CMD","data":{"CMD":6,"URL":"https://example.test/a?b=1","TPS":30}})";
    QTest::newRow("CMD") << QString::fromLatin1(opensslEncipher(cmd))
                         << QJsonDocument::fromJson(cmd).object();
    const QByteArray sav = "{\n  \"command\": \"SAV\",\n  \"data\": {\"SAV\": 4, \"DATE\": \"26-12-14\", \"URL\": \"\"}\n}";
    QTest::newRow("SAV, spaced JSON") << QString::fromLatin1(opensslEncipher(sav))
                                      << QJsonDocument::fromJson(sav).object();
    const QByteArray utf8 = QStringLiteral(R"({"command":"CMD","data":{"URL":"é€"}})").toUtf8();
    QTest::newRow("UTF-8 text") << QString::fromLatin1(opensslEncipher(utf8))
                                << QJsonDocument::fromJson(utf8).object();

    // Everything below is ignored: it gives the empty object.
    const QByteArray good = opensslEncipher(cmd);
    QTest::newRow("empty") << QString() << QJsonObject();
    QTest::newRow("plain JSON") << QString::fromLatin1(cmd) << QJsonObject();
    QTest::newRow("not Base64") << QStringLiteral("%%%***") << QJsonObject();
    QTest::newRow("other key")
            << QString::fromLatin1(opensslEncipher(cmd, "01234567890123456789012345678901"))
            << QJsonObject();
    // Dropping 8 Base64 characters leaves input that no longer decodes to whole blocks.
    QTest::newRow("cut short") << QString::fromLatin1(good.left(good.size() - 8)) << QJsonObject();
    // One whole 16-byte block is removed from the raw ciphertext. What is left is still valid
    // Base64 but lacks its final block.
    QTest::newRow("last block dropped")
            << QString::fromLatin1(QByteArray::fromBase64(good).chopped(16).toBase64())
            << QJsonObject();
    QTest::newRow("percent-encoded")
            << QString::fromLatin1(good.toPercentEncoding()) << QJsonObject();
    // Valid ciphertext of valid JSON is still refused when the top level is an array.
    QTest::newRow("JSON array") << QString::fromLatin1(opensslEncipher("[1,2]")) << QJsonObject();
}

void TestChannelCodec::incomingFromOpenssl()
{
    QFETCH(QString, text);
    QFETCH(QJsonObject, expected);
    QCOMPARE(ChannelCodec(kKey, kIv).decode(text), expected);
}

void TestChannelCodec::authToken()
{
    const AuthInfo info = channelsample::authInfo();

    const QByteArray token = ChannelCodec(kKey, kIv).authToken(info);
    const QByteArray json = opensslDecipher(percentDecoded(token));
    // Indented text: four spaces, one member per line.
    QVERIFY2(json.startsWith("{\n    \"command\": \"AUTH\",\n    \"data\": {\n        \""), json);
    const QJsonObject message = QJsonDocument::fromJson(json).object();
    QCOMPARE(message.value("command").toString(), QStringLiteral("AUTH"));
    const QJsonObject data = message.value("data").toObject();
    QCOMPARE(data, channelsample::authData());

    // The token survives the URL as it stands: +, / and = stay escaped.
    const QUrl url = ChannelCodec::authUrl(QStringLiteral("wss://127.0.0.1:8443"), token);
    QVERIFY(url.isValid());
    // The token is already percent-encoded, and toEncoded keeps it exactly as given.
    QCOMPARE(url.toEncoded(), "wss://127.0.0.1:8443/?token=" + token);
    // Fully decoding the query value gives back the plain Base64.
    QCOMPARE(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded).toLatin1(),
             percentDecoded(token));
}

void TestChannelCodec::keyAndIvFromSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<bool>("usable");

    // No settings file: the default pair is used.
    QTest::newRow("defaults") << QByteArray() << kKey << kIv << true;
    QTest::newRow("own pair") << QByteArray("WEBSOCKETKEY=\"11112222333344445555666677778888\"\r\n"
                                            "WEBSOCKETIV=\"ABCDEFGHIJKLMNOP\"\r\nEMPREINTE=")
                              << QByteArray("11112222333344445555666677778888")
                              << QByteArray("ABCDEFGHIJKLMNOP") << true;
    // A 16-character key and a 17-character IV have the wrong length. An empty key or iv column
    // marks which setting must be reported.
    QTest::newRow("short key") << QByteArray("WEBSOCKETKEY=\"9999888877776666\"\r\nEMPREINTE=")
                               << QByteArray() << kIv << false;
    QTest::newRow("long iv") << QByteArray("WEBSOCKETIV=\"ABCDEFGHIJKLMNOPQ\"\r\nEMPREINTE=")
                             << kKey << QByteArray() << false;
}

void TestChannelCodec::keyAndIvFromSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(bool, usable);

    TempDataDir dir;
    // The file is written only for rows that give settings, so "defaults" runs with none.
    if (!settings.isEmpty())
        dir.writeFile(dir.dataFile(QStringLiteral("DATA/SETTINGS.txt")), settings);

    LogCatcher log;
    // The log is captured around fromSettings alone, so only its own warnings are counted.
    const ChannelCodec codec = ChannelCodec::fromSettings();
    const QStringList messages = log.messages();

    const QJsonObject message = ChannelCodec::message(QStringLiteral("ERROR"), { { "ERROR", 1 } });
    const QByteArray payload = codec.encode(message);
    if (usable) {
        // Same key, IV and message give the same payload, which shows the codec took the pair from
        // the file.
        QCOMPARE(payload, ChannelCodec(key, iv).encode(message));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    } else {
        QVERIFY(payload.isEmpty());
        // An unusable codec also refuses ciphertext made under the default key. It does not fall
        // back to the defaults.
        QCOMPARE(codec.decode(QString::fromLatin1(opensslEncipher("{}"))), QJsonObject());
        // The bad setting is named, its value never shown.
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(key.isEmpty() ? "WEBSOCKETKEY" : "WEBSOCKETIV"));
        QVERIFY(!messages.first().contains("9999888877776666"));
        QVERIFY(!messages.first().contains("ABCDEFGHIJKLMNOPQ"));
    }
}

QTEST_GUILESS_MAIN(TestChannelCodec)
#include "tst_channelcodec.moc"
