#pragma once

#include "settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SettingsCipher;

// The text-level rules of settings files, shared by the free functions,
// ParamStore and the device settings.
namespace korvo::settingsfile {

// Position of the key text in the text, or -1.
int findKey(const QString &text, const QString &key, KeyMatch match, int from = 0);

// The value found by text search for an occurrence of a key at pos: from
// just after KEY=" to the next line feed, CR/LF removed, last character
// (the closing quote) dropped.
QString valueAt(const QString &text, int pos, int keyLength);

// Line lookup: the first line whose text before its first "=" equals the
// key. The value is the text between the first and second "=" (or, with
// wholeValue, everything after the first "="), double quotes removed.
bool lineValue(const QString &text, const QString &key, bool wholeValue, QString *value);

// The key of a line: its text before the first "=" (the whole line without one).
inline QStringRef lineKey(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line.midRef(0) : line.leftRef(eq);
}

// Replaces every line whose key is `key` by newLine; false when there was none.
bool replaceKeyLines(QStringList *lines, const QString &key, const QString &newLine);

// Splits a plain file's text into lines without their CR LF / LF ends.
QStringList splitLines(const QString &text);

// True when the text ends with EMPREINTE="<sha1 of the text up to it>".
bool fingerprintMatches(const QString &text);

// The text of stored bytes: a file holding "EMPREINTE" is plain (local
// 8-bit), anything else is deciphered with the cipher's initial state.
QString storedText(const QByteArray &bytes, const SettingsCipher &cipher, const char *plainMarker = "EMPREINTE");

// Reads a whole file; false (and the "qERROR: <path> read" log unless
// quiet) when it cannot be opened.
bool readFile(const QString &path, QByteArray *bytes, bool quiet = false);
// Replaces the file atomically; false keeps the old file.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

bool hasLineBreak(const QString &text);
// Logs the refusal of a key or value with a line break (key only, made
// printable).
void logLineBreakRefused(const char *function, const QString &key);
// True (and the refusal logged, key only) when the key or value cannot be
// stored in a settings file: a line break ends its line early, and the
// fingerprint marker inside it would cut the file at the next write.
bool refuseKeyValue(const char *function, const QString &key, const QString &value);

void logReadError(const QString &path);
void logWriteError(const QString &pathOrName);
void log(const QString &text);

struct CryptWrite {
    KeyMatch match = KeyMatch::Anywhere;
    bool logKey = false;              // "setParamCrypt: BALISE:" line
    bool lineFeedBeforeFingerprint = false;
    QStringList *keys = nullptr;      // a table row to keep in step, if any
    QStringList *values = nullptr;
};

// setParamCrypt / writeParamCrypt: sets one key of a settings file and stores
// it enciphered with a fresh fingerprint.
bool rewriteEnciphered(const QString &fileName, const QString &key, const QString &value,
                       const SettingsCipher &cipher, const CryptWrite &options);
// The same at a full path (a file that may lie outside the data folder).
bool rewriteEncipheredAt(const QString &path, const QString &key, const QString &value,
                         const SettingsCipher &cipher, const CryptWrite &options);

} // namespace korvo::settingsfile
