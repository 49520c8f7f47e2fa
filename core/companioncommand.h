#pragma once

#include <QString>

// Commands handed to the companion service through tag "#200#" of its command
// file "DATA/WARDEL.txt". The service runs what it finds there and sets the
// tag back to "0".
namespace companion {

// The companion service's folder; its presence means the service is installed.
inline const QString serviceFolder = QStringLiteral("/home/ZEMBO/WARDEL");
inline const QString commandFile = QStringLiteral("DATA/WARDEL.txt");
inline const QString commandTag = QStringLiteral("#200#");
inline const QString connectivityTag = QStringLiteral("#777#");

// True when the service's folder exists (behind the system-root seam).
bool installed();

// "", "0" and "NULL" mean that the service has nothing left to run.
bool nothingPending(const QString &pending);

// `command` joined with ";" to what is still pending, never twice.
QString joinCommand(const QString &pending, const QString &command);

// What "#200#" holds now ("" when the file or the tag is missing).
QString pendingCommand();

// Adds `command` to "#200#" without dropping what is still pending. Only the
// key is logged by the writer on failure. False when the file could not be
// written. Callers on other threads serialise their calls themselves.
bool appendCommand(const QString &command);

// Sets "#200#" to exactly `command` (the service's own writes: a remote
// command, or "0" once a command is handled). The service never makes the
// DATA folder. False when the file could not be written.
bool setCommand(const QString &command);

// Sets the connectivity flag "#777#" ("3" failing, "0" working again).
bool setConnectivityFlag(const QString &value);

// All writers leave the file readable and writable by its owner only: what
// it holds is run as root.

} // namespace companion
