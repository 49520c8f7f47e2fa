#pragma once

#include <QString>

// Environment seams, read once and used everywhere instead of the raw source,
// so that every platform branch can run on a test machine.
namespace korvo {

struct Seams {
    QString dataDir;     // KORVO_DATA_DIR: replaces the per-platform data folder
    QString platform;    // KORVO_PLATFORM: replaces the detected platform name
    QString systemRoot;  // KORVO_SYSTEM_ROOT: prefix of every absolute system path
    QString appDir;      // KORVO_APP_DIR: replaces the program's own folder
};

const Seams &seams();
// Reads the environment again; tests call it after changing the variables.
void reloadSeams();

// The operating system's product type. KORVO_PLATFORM wins ("raspberry3" and
// "raspberry4" give "raspbian"); a Debian machine is "raspbian" when the
// Raspberry Pi model file exists and "ubuntu" otherwise.
QString productType();

// An absolute system path ("/etc/...", "/boot/config.txt", "C:/...") behind
// the KORVO_SYSTEM_ROOT prefix.
QString systemPath(const QString &absolutePath);

// The program's folder, without a trailing "/".
QString appDir();

// True for a name that may be joined under a folder: not empty, not absolute,
// no ".." segment, no line break and no NUL. Names from the server, a file or
// the LAN go through this before they reach a path or a command line.
bool isSafeRelativeName(const QString &name);

} // namespace korvo
