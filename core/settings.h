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

// The installation's RC4 key as ten hex digits (KORVO_SETTINGS_KEY, else the
// build's default). Never logged.
QString settingsKey();

// Plain files, found by line lookup (the text before a line's first "=").
QString getParam(const QString &key, const QString &fileName, bool check = false);
bool setParam(const QString &key, const QString &value, const QString &fileName);

// Files that may be enciphered, found by text search (first occurrence of the
// key text). "PB_OPEN" when the file cannot be opened; "FileError" when
// `check` is set and the fingerprint does not match.
QString getParamCrypt(const QString &key, const QString &fileName, bool check = false);
bool writeParamCrypt(const QString &fileName, const QString &key, const QString &value);
// table: row 0 keys, row 1 values; written enciphered, without fingerprint.
bool writeParamFileCrypt(const QList<QStringList> &table, const QString &fileName);

QString encryptWithKey(const QString &keyHex, const QString &text);
QString decryptWithKey(const QString &keyHex, const QString &hexText);
QString sha1Hex(const QString &text);

// Sets key=value in /boot/config.txt (through the system-root seam).
bool setBootConfig(const QString &key, const QString &value);
