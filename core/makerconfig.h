#pragma once

#include <QString>

// The server addresses of the build (CMake cache variables of the same names).
namespace buildServers {
QString makerLinkHttps();       // "https://<maker link host>/"
QString makerLinkHttp();        // "http://<maker link host>/"
QString makerWebSocket();       // "wss://..."
QString distributorLinkHttps(); // VELTRANO's link server
QString distributorLinkHttp();
QString relaivaIntranet();      // RELAIVA's intranet display server
QString pumbrickDisplay();      // PUMBRICK's display server
QString makerDomain();
QString formerMakerDomain();
} // namespace buildServers

// Where this device keeps its maker file "MAKER.orvik", by platform name:
// the program's folder on Windows, "TALVO/Korvo" of the application data on
// Android, the data folder elsewhere. Computed once per run and used for
// every read and write of that file.
QString makerFilePath();
// Sets one key of the maker file at makerFilePath() (enciphered, with a
// fresh fingerprint). The file is not created; false when it could not be
// read or written.
bool writeMakerParam(const QString &key, const QString &value);
// Where the plain mirror "MAKER.txt" is checked for.
QString makerMirrorPath();

// Fills the edition settings of classVersion from the edition table and the
// maker file; creates a missing maker file. Call once, after the platform
// name is set.
void loadMakerConfig();
