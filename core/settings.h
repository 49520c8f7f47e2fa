#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Settings files: lines KEY="value" ended by CR LF and a closing fingerprint
// line "EMPREINTE=" (plain) or EMPREINTE="<SHA-1>" (enciphered: RC4 over the
// Latin-1 text, stored as upper-case hex). File names are relative to the
// data folder. Wardel and the management server read the same bytes.
//
// Absent keys: getParam answers "" and getParamCrypt / ParamStore::value
// answer "NULL". Callers that test for an absent key treat "" and "NULL"
// alike.
//
// Writers replace the whole file atomically (temporary file in the same
// folder, then rename): a failed write keeps the old file and answers false.
// A key or value holding CR or LF is refused (false, logged).

// How the enciphered-file functions find a key in the text.
enum class KeyMatch {
    // First occurrence of the key text anywhere, even inside a longer key or
    // a value: a key that begins another key must come first in its file.
    Anywhere,
    // Only an occurrence not glued to a letter, digit or "_" on either side
    // (Wardel: "URL1" does not match "URL10").
    WholeWord,
};

// The installation's RC4 key as hex digits (KORVO_SETTINGS_KEY, else the
// build's default). Never logged.
QString settingsKey();

// Plain files, found by line lookup (the text before a line's first "=");
// the value stops at the line's second "=". "" when the key is absent or the
// file cannot be opened; "FileError" when `check` is set and the file holds
// no matching fingerprint.
QString getParam(const QString &key, const QString &fileName, bool check = false);
// Whether setParam makes a missing folder of its file.
enum class MissingFolder {
    Create, // one missing level, as the player does
    Keep,   // the companion service: the write fails and is logged instead
};

// Replaces every line of the key (or appends one) and ends the file with the
// bare "EMPREINTE="; creates the file and, unless told to keep it missing,
// one missing folder level.
bool setParam(const QString &key, const QString &value, const QString &fileName,
              MissingFolder folder = MissingFolder::Create);

// Files that may be enciphered, found by text search. "NULL" when the key is
// absent, "PB_OPEN" when the file cannot be opened, "FileError" when `check`
// is set and the file holds no matching fingerprint (files written by
// writeParamFileCrypt carry none).
QString getParamCrypt(const QString &key, const QString &fileName, bool check = false,
                      KeyMatch match = KeyMatch::Anywhere);
// Sets one key, refreshes the fingerprint and stores the file enciphered
// (also a plain one). A missing file is not created. False when the file
// cannot be read or written, or when the key text was found but no
// KEY="value occurrence could be replaced (it stood only inside a longer key
// or a value).
bool writeParamCrypt(const QString &fileName, const QString &key, const QString &value,
                     KeyMatch match = KeyMatch::Anywhere);
// table: row 0 keys, row 1 values; written enciphered, in list order,
// without fingerprint line.
bool writeParamFileCrypt(const QList<QStringList> &table, const QString &fileName);

// RC4 with a key given as hex digits; the key stream restarts at each call.
QString encryptWithKey(const QString &keyHex, const QString &text);
QString decryptWithKey(const QString &keyHex, const QString &hexText);
// 40 upper-case hex digits of SHA-1 over the text's Latin-1 bytes.
QString sha1Hex(const QString &text);

// Sets key=value in /boot/config.txt (through the system-root seam); the
// file is not created when missing.
bool setBootConfig(const QString &key, const QString &value);
