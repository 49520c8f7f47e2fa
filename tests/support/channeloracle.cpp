/*
 * Checks the command channel's wire format by piping bytes through the openssl command-line tool.
 * encipher and decipher run "openssl enc" in AES-256-CBC with one-line Base64 and share the fixed
 * key and IV. Neither throws: each signals failure by returning the text "openssl failed".
 * decodeFrame chains percentDecoded, decipher and JSON parsing, so a failing step anywhere ends in
 * an empty object; incoming goes the other way, from JSON to the Base64 text a server would send.
 */
#include "channeloracle.h"

#include <QJsonDocument>
#include <QProcess>

namespace channeloracle {

const QByteArray kKey("58302947160385729461038572946109");
const QByteArray kIv("MWTAHLEGUFNIVXCB");

namespace {

// Writes all of input to openssl's stdin and closes the channel so openssl sees the end of its
// input; ok is true only when the process ends normally within 20 seconds with exit code 0.
QByteArray openssl(const QStringList &args, const QByteArray &input, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), args);
    process.write(input);
    process.closeWriteChannel();
    *ok = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QStringList cbcArgs(const QByteArray &key, const QByteArray &iv)
{
    // -K and -iv take hex digits, hence toHex; -a with -A makes Base64 without line breaks, both
    // when writing and when reading.
    return { QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
             QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
             QString::fromLatin1(iv.toHex()), QStringLiteral("-a"), QStringLiteral("-A") };
}

} // namespace

QByteArray encipher(const QByteArray &plain, const QByteArray &key)
{
    bool ok = false;
    // trimmed drops the line end openssl prints after the Base64 text.
    const QByteArray out = openssl(cbcArgs(key, kIv), plain, &ok).trimmed();
    return ok ? out : QByteArray("openssl failed");
}

QByteArray decipher(const QByteArray &base64)
{
    bool ok = false;
    // -d turns the same arguments into decryption; the appended newline ends the single Base64
    // line given to openssl.
    const QByteArray out = openssl(cbcArgs(kKey, kIv) << QStringLiteral("-d"), base64 + '\n', &ok);
    return ok ? out : QByteArray("openssl failed");
}

QByteArray percentDecoded(const QByteArray &payload)
{
    // Checked character by character: a pattern would give up on long frames.
    const auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    // Every byte must be unreserved or a '%' with two upper-case hex digits, which i += 2 then
    // skips: "a%2Fb" passes, while "a%2fb" or a trailing "%2" give "bad percent-encoding".
    for (int i = 0; i < payload.size(); ++i) {
        const char c = payload.at(i);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~')
            continue;
        if (c != '%' || i + 2 >= payload.size() || !isHexDigit(payload.at(i + 1)) || !isHexDigit(payload.at(i + 2)))
            return QByteArray("bad percent-encoding");
        i += 2;
    }
    return QByteArray::fromPercentEncoding(payload);
}

QJsonObject decodeFrame(const QByteArray &payload)
{
    // A sentinel text from a failing step never deciphers to JSON, so fromJson fails and object()
    // is empty.
    return QJsonDocument::fromJson(decipher(percentDecoded(payload))).object();
}

QString incoming(const QByteArray &json)
{
    return QString::fromLatin1(encipher(json));
}

} // namespace channeloracle
