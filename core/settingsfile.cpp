/*
 * Text rules shared by settings readers and writers: key search anywhere or as a whole word, value
 * extraction by position or by line, and the fingerprint check. The fingerprint is a SHA-1 over
 * the text up to and including the marker. The file also covers reading, atomic writing and
 * logging. rewriteEncipheredAt chains these steps: refuse, read, decipher or take plain, replace
 * or append the key, re-fingerprint, encipher and write. After that it updates an optional
 * key/value table.
 */
#include "settingsfile.h"

#include "datapath.h"
#include "settingscipher.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

namespace korvo::settingsfile {

namespace {

const QString kFingerprint = QStringLiteral("EMPREINTE=");

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// For text "URL10=" and key "URL1" at 0, the character at 4 is "0", so the match is rejected.
bool wholeWordAt(const QString &text, int pos, int length)
{
    if (pos > 0 && isWordChar(text.at(pos - 1)))
        return false;
    const int end = pos + length;
    return end >= text.size() || !isWordChar(text.at(end));
}

} // namespace

void log(const QString &text)
{
    qDebug().noquote() << text;
}

void logReadError(const QString &path)
{
    log(QStringLiteral("qERROR: ") + path + QStringLiteral(" read\n"));
}

void logWriteError(const QString &pathOrName)
{
    log(QStringLiteral("qERROR: ") + pathOrName + QStringLiteral(" write\n"));
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

void logLineBreakRefused(const char *function, const QString &key)
{
    QString printable = key;
    printable.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    log(QLatin1String(function) + QStringLiteral(": saut de ligne refusé, BALISE:") + printable);
}

bool refuseKeyValue(const char *function, const QString &key, const QString &value)
{
    if (hasLineBreak(key) || hasLineBreak(value)) {
        logLineBreakRefused(function, key);
        return true;
    }
    // The stored line is key="value": a key ending in EMPREINTE makes the
    // marker with its "=". EMPREINTE itself is a table's own fingerprint entry.
    const bool keyMakesMarker = key != QLatin1String("EMPREINTE") && (key + QLatin1Char('=')).contains(kFingerprint);
    if (keyMakesMarker || value.contains(kFingerprint)) {
        log(QLatin1String(function) + QStringLiteral(": EMPREINTE= refusée, BALISE:") + key);
        return true;
    }
    return false;
}

int findKey(const QString &text, const QString &key, KeyMatch match, int from)
{
    int pos = text.indexOf(key, from);
    if (match == KeyMatch::Anywhere)
        return pos;
    // The search restarts one character past each rejected hit, so overlapping occurrences are
    // still tried.
    while (pos >= 0 && !wholeWordAt(text, pos, key.size()))
        pos = text.indexOf(key, pos + 1);
    return pos;
}

QString valueAt(const QString &text, int pos, int keyLength)
{
    // The start skips the key and the two characters =" that follow it.
    const int start = pos + keyLength + 2;
    const int lineFeed = text.indexOf(QLatin1Char('\n'), pos);
    const int end = lineFeed < 0 ? text.size() : lineFeed;
    // A line that ends before the value start, such as KEY followed by LF, gives "".
    if (start >= end)
        return QString();
    QString value = text.mid(start, end - start);
    value.remove(QLatin1Char('\r'));
    // Whatever character comes last is dropped, normally the closing quote.
    value.chop(1);
    return value;
}

QStringList splitLines(const QString &text)
{
    if (text.isEmpty())
        return QStringList();
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only the empty piece after a final line end is removed; blank lines inside the text stay.
    if (lines.last().isEmpty())
        lines.removeLast(); // the text ended with a line end
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool replaceKeyLines(QStringList *lines, const QString &key, const QString &newLine)
{
    bool matched = false;
    for (QString &line : *lines) {
        // The key must equal the whole text before the first "=", so key URL1 never matches a
        // URL10 line.
        if (lineKey(line) == key) {
            line = newLine;
            matched = true;
        }
    }
    return matched;
}

bool lineValue(const QString &text, const QString &key, bool wholeValue, QString *value)
{
    const QStringList lines = splitLines(text);
    for (const QString &line : lines) {
        if (lineKey(line) != key)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        QString found;
        if (eq >= 0) {
            if (wholeValue) {
                found = line.mid(eq + 1);
                // With wholeValue only one enclosing pair of quotes is stripped. Otherwise every
                // quote is removed and text from the second "=" on is cut: A="x=y" gives x.
                if (found.size() >= 2 && found.startsWith(QLatin1Char('"')) && found.endsWith(QLatin1Char('"')))
                    found = found.mid(1, found.size() - 2);
            } else {
                const int second = line.indexOf(QLatin1Char('='), eq + 1);
                found = second < 0 ? line.mid(eq + 1) : line.mid(eq + 1, second - eq - 1);
                found.remove(QLatin1Char('"'));
            }
        }
        found.remove(QLatin1Char('\r'));
        found.remove(QLatin1Char('\n'));
        *value = found;
        return true;
    }
    return false;
}

bool fingerprintMatches(const QString &text)
{
    // Only the first marker counts, and everything after it must be exactly the quoted hash, with
    // nothing following.
    const int at = text.indexOf(kFingerprint);
    if (at < 0)
        return false;
    const int end = at + kFingerprint.size();
    return text.midRef(end) == QLatin1Char('"') + sha1Hex(text.left(end)) + QLatin1Char('"');
}

QString storedText(const QByteArray &bytes, const SettingsCipher &cipher, const char *plainMarker)
{
    // Enciphered files are stored as upper-case hex digits, which can never spell the marker, so
    // the marker alone identifies a plain file.
    if (bytes.contains(plainMarker))
        return QString::fromLocal8Bit(bytes.constData(), bytes.size());
    return cipher.decryptBytes(bytes);
}

bool readFile(const QString &path, QByteArray *bytes, bool quiet)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!quiet)
            logReadError(path);
        return false;
    }
    *bytes = file.readAll();
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile loses the error of its final flush
    // (full disk) and would commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Cancelling discards the temporary file and leaves the old file as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool rewriteEnciphered(const QString &fileName, const QString &key, const QString &value,
                       const SettingsCipher &cipher, const CryptWrite &options)
{
    return rewriteEncipheredAt(dataPath(fileName), key, value, cipher, options);
}

bool rewriteEncipheredAt(const QString &path, const QString &key, const QString &value,
                         const SettingsCipher &cipher, const CryptWrite &options)
{
    if (refuseKeyValue(options.logKey ? "setParamCrypt" : "writeParamCrypt", key, value))
        return false;
    QByteArray bytes;
    if (!readFile(path, &bytes))
        return false;
    if (options.logKey)
        log(QStringLiteral("setParamCrypt: BALISE:") + key);

    // Here the marker includes its "=", unlike storedText's default.
    QString text = storedText(bytes, cipher, "EMPREINTE=");
    const QString opening = key + QStringLiteral("=\"");
    const int pos = findKey(text, key, options.match);
    // For an absent key the old fingerprint is cut off, and the new line plus a bare marker are
    // appended.
    if (pos < 0) {
        const int cut = text.indexOf(kFingerprint);
        if (cut >= 0)
            text.truncate(cut);
        text += opening + value + QStringLiteral("\"\r\n") + kFingerprint;
    } else {
        // The pattern is KEY=" plus the current value without its closing quote. Every occurrence
        // with that same value is replaced, and occurrences holding another value stay.
        const QString pattern = opening + valueAt(text, pos, key.size());
        const QString replacement = opening + value;
        bool replaced = false;
        for (int at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at)) {
            if (options.match == KeyMatch::WholeWord && !wholeWordAt(text, at, key.size())) {
                at += 1;
                continue;
            }
            text.replace(at, pattern.size(), replacement);
            // Searching resumes after the replacement, so a value that contains the pattern cannot
            // loop.
            at += replacement.size();
            replaced = true;
        }
        if (!replaced) {
            // The key text stood only inside a longer key or a value.
            log(QStringLiteral("BALISE:") + key + QStringLiteral(" non remplacée: ") + path);
            return false;
        }
        const int cut = text.indexOf(kFingerprint);
        if (cut < 0)
            text += (options.lineFeedBeforeFingerprint ? QStringLiteral("\n") : QString()) + kFingerprint;
        else
            text.truncate(cut + kFingerprint.size());
    }
    // The hash covers the text through the marker, which is what fingerprintMatches recomputes.
    text += QLatin1Char('"') + sha1Hex(text) + QLatin1Char('"');

    log(QStringLiteral("PATH FILE:") + path);
    // The file is always written enciphered, even when it was read plain.
    if (!writeFileAtomically(path, cipher.apply(text.toLatin1()).toHex().toUpper()))
        return false;
    // The table follows only a key it already lists and that the file held.
    if (pos >= 0 && options.keys && options.values) {
        const int index = options.keys->indexOf(key);
        if (index >= 0 && index < options.values->size())
            (*options.values)[index] = value;
    }
    return true;
}

} // namespace korvo::settingsfile
