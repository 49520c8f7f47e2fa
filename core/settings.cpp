/*
 * Implements the settings-file functions of settings.h on top of the settingsfile helpers. Plain
 * files are read by line lookup and rewritten line by line, ending with the bare fingerprint
 * marker. Enciphered files are read through storedText and written through rewriteEnciphered or as
 * a whole table. setBootConfig edits the boot configuration through the system-root seam, while
 * every other path comes from dataPath. Each writer checks the key and value before touching the
 * disk and writes through writeFileAtomically.
 */
#include "settings.h"

#include "datapath.h"
#include "seams.h"
#include "settingscipher.h"
#include "settingsfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef KORVO_SETTINGS_KEY_DEFAULT
#define KORVO_SETTINGS_KEY_DEFAULT "9B3F50E7C1"
#endif

using namespace korvo::settingsfile;

namespace {

const QString kFileError = QStringLiteral("FileError");

// Accepts only an even count of hex digits, at most 512 (256 key bytes); "ABC" or "zz" make
// settingsKey fall back to the build default.
bool isKeyHex(const QString &text)
{
    if (text.isEmpty() || text.size() % 2 != 0 || text.size() > 512)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

// Every line, the last included, ends with CR LF; local 8-bit matches the fromLocal8Bit used when
// reading.
QByteArray plainBytes(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text.toLocal8Bit();
}

} // namespace

QString settingsKey()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVO_SETTINGS_KEY");
    if (isKeyHex(fromEnvironment))
        return fromEnvironment;
    return QStringLiteral(KORVO_SETTINGS_KEY_DEFAULT);
}

QString getParam(const QString &key, const QString &fileName, bool check)
{
    const QString path = dataPath(fileName);
    QByteArray bytes;
    // Reads of COMMAND.txt are quiet, so a missing command file leaves no log line.
    if (!readFile(path, &bytes, fileName.contains(QLatin1String("COMMAND.txt"))))
        return QString();
    const QString text = QString::fromLocal8Bit(bytes.constData(), bytes.size());
    // An unreadable file answers "" before the fingerprint is checked, never "FileError".
    if (check && !fingerprintMatches(text))
        return kFileError;
    QString value;
    // When no line has the key, value stays "" and that is the answer.
    lineValue(text, key, false, &value);
    return value;
}

bool setParam(const QString &key, const QString &value, const QString &fileName, MissingFolder missing)
{
    const QString path = dataPath(fileName);
    // The refusal comes before any folder or file is created.
    if (refuseKeyValue("setParam", key, value))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    // QDir::mkdir makes only the last missing level; deeper gaps make the file creation and then
    // the read fail.
    if (missing == MissingFolder::Create && !QDir(folder).exists())
        QDir().mkdir(folder);
    // An empty file is created so the read below succeeds; if creation fails, the read fails and
    // false is returned.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly)) {
            created.close();
            log(QStringLiteral("Create file Success!-->") + path);
        } else {
            log(QStringLiteral("Create file Failed!!!!-->") + path);
        }
    }

    QByteArray bytes;
    if (!readFile(path, &bytes))
        return false;

    QStringList lines = splitLines(QString::fromLocal8Bit(bytes.constData(), bytes.size()));
    const QString newLine = key + QStringLiteral("=\"") + value + QLatin1Char('"');
    const bool matched = replaceKeyLines(&lines, key, newLine);
    QStringList out;
    for (const QString &line : qAsConst(lines)) {
        // Old fingerprint lines are dropped wherever they stand; the bare marker is written once
        // at the end.
        if (line.contains(QLatin1String("EMPREINTE=")))
            continue;
        // Lines without "=", blank ones included, are dropped and logged.
        if (!line.contains(QLatin1Char('='))) {
            log(QStringLiteral("Ligne Corrompue=") + line + QStringLiteral(" position=") + QStringLiteral("-1"));
            continue;
        }
        out << line;
    }
    // The new line is appended only when no existing line carried the key.
    if (!matched)
        out << newLine;

    // The file ends with "EMPREINTE=" with no line end and no hash.
    if (!writeFileAtomically(path, plainBytes(out) + "EMPREINTE=")) {
        logWriteError(fileName);
        return false;
    }
    return true;
}

QString getParamCrypt(const QString &key, const QString &fileName, bool check, KeyMatch match)
{
    QByteArray bytes;
    // "PB_OPEN" for an unreadable file stays distinct from "NULL" for an absent key.
    if (!readFile(dataPath(fileName), &bytes))
        return QStringLiteral("PB_OPEN");
    const QString text = storedText(bytes, SettingsCipher(settingsKey()));
    if (check && !fingerprintMatches(text))
        return kFileError;
    const int pos = findKey(text, key, match);
    return pos < 0 ? QStringLiteral("NULL") : valueAt(text, pos, key.size());
}

bool writeParamCrypt(const QString &fileName, const QString &key, const QString &value, KeyMatch match)
{
    CryptWrite options;
    options.match = match;
    return rewriteEnciphered(fileName, key, value, SettingsCipher(settingsKey()), options);
}

bool writeParamFileCrypt(const QList<QStringList> &table, const QString &fileName)
{
    const QString path = dataPath(fileName);
    // A table with fewer rows gives empty lists; a missing value for a key is written as "".
    const QStringList keys = table.value(0);
    const QStringList values = table.value(1);
    QString text;
    for (int i = 0; i < keys.size(); ++i) {
        // A single refused pair aborts the whole write, so nothing is stored.
        if (refuseKeyValue("writeParamFileCrypt", keys.at(i), values.value(i)))
            return false;
        text += keys.at(i) + QStringLiteral("=\"") + values.value(i) + QStringLiteral("\"\r\n");
    }
    const SettingsCipher cipher(settingsKey());
    if (!writeFileAtomically(path, cipher.apply(text.toLatin1()).toHex().toUpper())) {
        logWriteError(path);
        return false;
    }
    return true;
}

QString encryptWithKey(const QString &keyHex, const QString &text)
{
    return SettingsCipher(keyHex).encrypt(text);
}

QString decryptWithKey(const QString &keyHex, const QString &hexText)
{
    return SettingsCipher(keyHex).decrypt(hexText);
}

QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha1).toHex().toUpper());
}

bool setBootConfig(const QString &key, const QString &value)
{
    const QString shown = QStringLiteral("/boot/config.txt");
    const QString path = korvo::systemPath(shown);
    // Line breaks are refused before the file is read, leaving it untouched.
    if (hasLineBreak(key) || hasLineBreak(value)) {
        logLineBreakRefused("setBootConfig", key);
        return false;
    }
    QByteArray bytes;
    // The read is quiet and the log names the shown path, not the prefixed one.
    if (!readFile(path, &bytes, true)) {
        logReadError(shown);
        return false;
    }
    // Every line is rewritten with the platform's line end, so existing LF lines become CR LF on
    // windows.
    const QString lineEnd = korvo::productType() == QLatin1String("windows") ? QStringLiteral("\r\n")
                                                                              : QStringLiteral("\n");
    QStringList lines = splitLines(QString::fromLocal8Bit(bytes.constData(), bytes.size()));
    const QString newLine = key + QLatin1Char('=') + value;
    // Unlike setParam, lines without "=" (comments, blanks) are kept.
    if (!replaceKeyLines(&lines, key, newLine))
        lines << newLine;
    const QString text = lines.join(lineEnd) + lineEnd;
    if (!writeFileAtomically(path, text.toLocal8Bit())) {
        logWriteError(shown);
        return false;
    }
    return true;
}
