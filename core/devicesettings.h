#pragma once

#include <QString>

// Device settings: the keys, tokens, passwords, access codes and service
// addresses that an installation may change without a new build.
//
// deviceSetting() answers the value of `key` in the plain settings file
// "DATA/SETTINGS.txt" of the data folder (lines KEY="value"), or
// `builtInDefault` when the file is missing or the key is absent, empty or
// "NULL". The whole value is taken, "=" included (base64 padding, URL
// queries). Callers must never log the value: log the key name only.
//
//   const QString token = deviceSetting(QStringLiteral("TOKEN_API"), QStringLiteral("..."));
QString deviceSetting(const QString &key, const QString &builtInDefault);

// A service base address from a setting, without trailing "/", so that paths
// starting with "/" can be appended.
QString deviceBaseUrl(const QString &key, const QString &builtInDefault);

// The address without its trailing "/" characters.
QString withoutTrailingSlash(QString url);
