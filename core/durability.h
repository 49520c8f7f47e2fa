#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Getting written files onto the disk, so that they survive a power cut.
//
// A file's data is safe once the file is synced; its name (a new file, or a
// rename over an old one) is safe once its folder is synced. Downloads do both
// for every file by default. A caller that fetches a whole set, checks it and
// installs it can download each file without its own sync (see
// Controller::signalurltodownloadDeferred) and then call makeDurable once for
// the set before installing it: one pass over the disk instead of one per file.
//
// The syncs are real only where the system has them (POSIX); elsewhere the
// functions report success and do nothing.
namespace korvo::durability {

enum class Target { File, Folder };

// Test seam: called with every file and folder about to be synced, from the
// thread that syncs. Empty (the default) observes nothing.
using Observer = std::function<void(Target target, const QString &path)>;
void setObserver(Observer observer);

// Writes the data of an open file (its descriptor) to disk. False when the
// disk reports that the data could not be written.
bool syncFile(int fd, const QString &path);
// The same for a file by name.
bool syncFile(const QString &path);
// Writes a folder's entries (names created, removed or renamed in it) to disk.
bool syncFolder(const QString &folder);
// The folder, then each folder above it up to and including `top` (or only the
// folder when it does not lie below `top`): a folder that was just made is
// only reachable after a power cut once its parent is synced too.
bool syncFolderChain(const QString &folder, const QString &top);

// Makes a set of written files durable: the data of each file, then each of
// their folders once, with the folders above them up to the data folder. Call
// it after the last file of the set is committed and before the set is used.
// False when any sync failed (each failure is logged).
bool makeDurable(const QStringList &files);

// Starts writing a range of an open file back to disk without waiting for it
// (Linux), so that the final sync finds little left to do. Does nothing
// elsewhere.
void startWriteBack(int fd, qint64 offset, qint64 length);

} // namespace korvo::durability
