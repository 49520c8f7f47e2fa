#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// The install half of a system update, shared by the player and the companion
// service: the package check in the update folder, the installer or tar run
// as a child process that the step machines poll at each tick, and the update
// script of a Linux package, which runs detached and leaves its exit code for
// the next start to collect.
namespace systemupdate {

// The script every Linux package ("*.tar") holds.
QString scriptName();

// Removes the files of the folder at `path` (absolute), hidden ones too, but
// not its sub-folders nor the file named `kept`.
void emptyFolderOfFiles(const QString &path, const QString &kept = QString());

struct Package
{
    enum Kind { None, Installer, Archive };
    Kind kind = None;
    QString path;     // absolute
    QString computed; // its MD5, upper-case hexadecimal
    bool checksumMatches = false;
};

// Looks in `folder` (absolute, ending in "/") for the package of the platform:
// "*.apk" on android, "*.exe" elsewhere, then "*.tar"; the first by name.
// Its MD5 must equal `expected` exactly, so an empty or lower-case value never
// matches. Logs the folder, the file and both sums, and "Mauvais checksum!!!".
Package findPackage(const QString &folder, const QString &system, const QString &expected);

// An installer or tar run as a child process. The machine starts it and asks
// for its state at each tick; nothing blocks the event loop.
class PackageProcess : public QObject
{
    Q_OBJECT
public:
    enum State { Idle, Running, Succeeded, Failed };

    explicit PackageProcess(QObject *parent = nullptr);

    // The installer by its absolute path, no arguments.
    void startInstaller(const QString &path);
    // "tar -xf archive --directory folder"; a script left by an earlier
    // package is removed first so that it never passes for this one's.
    void startUnpack(const QString &archive, const QString &folder);

    // Running until the process has ended; Succeeded only for a normal exit
    // with code 0.
    State state() const;
    // Ends a process that took too long and waits for it, so that nothing
    // writes into the folder afterwards; false when it could not be ended.
    bool stop();
    QString output();

    QProcess *process() { return &m_process; }

private:
    QProcess m_process;
    bool m_started = false;
    bool m_failedToStart = false;
};

// An install whose end only a later look can see: the detached update script
// of a Linux package, or an Android package handed to the system installer.
// Its record ("FENDRA/MAJSYST.txt": kind, former and new version) and the
// script's exit code ("FENDRA/MAJSYST_CODE.txt") live in the data folder.
namespace pending {

QString recordFile();
QString codeFile();

enum class Kind { Script, Android };

struct Verdict
{
    enum Outcome { Nothing, Waiting, Succeeded, Failed };
    Outcome outcome = Nothing;
    Kind kind = Kind::Script;
    QString oldVersion;
    QString newVersion;
};

// Writes the record (atomically); false when it could not be written.
bool record(Kind kind, const QString &oldVersion, const QString &newVersion);

// Makes only the script executable and starts it detached in its folder
// through a fixed shell text; the script's path and the code file reach it as
// arguments. Its exit code is written to the code file when it ends. False
// when it could not be started (the record is then removed).
bool startScript(const QString &script);

// What became of the recorded install: a script that has written its code,
// or an Android package once the running program has the new version. An
// outcome other than Waiting removes the record and the code file.
Verdict collect(const QString &runningVersion);

} // namespace pending

} // namespace systemupdate
