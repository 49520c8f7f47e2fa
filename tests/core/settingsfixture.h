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
