#pragma once

#include "settings.h"
#include "tempdatadir.h"

// Settings texts for the tests, stored plain or enciphered with the
// installation key.

// The text followed by its quoted fingerprint (the text must end with "EMPREINTE=").
inline QString withFingerprint(const QString &textUpToFingerprint)
{
    return textUpToFingerprint + '"' + sha1Hex(textUpToFingerprint) + '"';
}

inline void storeSettings(const TempDataDir &tmp, const QString &name, const QString &text, bool enciphered)
{
    tmp.writeFile(tmp.dataFile(name), enciphered ? encryptWithKey(settingsKey(), text).toLatin1() : text.toLocal8Bit());
}

// A settings text of KEY="value" lines ended by CR LF and its fingerprint line.
inline QString settingsText(const QList<QPair<QString, QString>> &rows)
{
    QString text;
    for (const auto &row : rows)
        text += row.first + QStringLiteral("=\"") + row.second + QStringLiteral("\"\r\n");
    return withFingerprint(text + QStringLiteral("EMPREINTE="));
}

// The bytes of an enciphered settings file holding the rows.
inline QByteArray encipheredSettings(const QList<QPair<QString, QString>> &rows)
{
    return encryptWithKey(settingsKey(), settingsText(rows)).toLatin1();
}
