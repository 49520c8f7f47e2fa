/*
 * Flushes written files and folders to disk with fsync or fdatasync on Unix, counting only I/O,
 * space, quota and bad-descriptor errors as failures. Each sync first passes its target to an
 * optional observer kept under a mutex. makeDurable syncs every file's data, then each distinct
 * folder from the files' folders up to the data folder. Elsewhere the calls only notify the
 * observer and return true.
 */
#include "durability.h"

#include "datapath.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvo::durability {

namespace {

QMutex observerLock;
Observer &observerSlot()
{
    static Observer observer;
    return observer;
}

void observe(Target target, const QString &path)
{
    // Copied under the lock and called outside it, so an observer may call setObserver without
    // deadlock and a replacement cannot destroy it mid-call.
    Observer observer;
    {
        QMutexLocker guard(&observerLock);
        observer = observerSlot();
    }
    if (observer)
        observer(target, path);
}

QString cleanFolder(const QString &folder)
{
    // Maps native separators to "/" and drops trailing slashes and "." segments, so chain
    // comparisons are textual.
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

#if defined(Q_OS_UNIX)
// A file system that cannot sync (EINVAL, EROFS...) is no lost data; an I/O or
// space error is.
bool syncFailed(int error)
{
    return error == EIO || error == ENOSPC || error == EBADF
#ifdef EDQUOT
        || error == EDQUOT
#endif
        ;
}

int syncDescriptor(int fd, bool dataOnly)
{
    int result;
    do {
#if defined(Q_OS_LINUX)
        result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
#else
        Q_UNUSED(dataOnly)
        result = ::fsync(fd);
#endif
    } while (result != 0 && errno == EINTR);
    // Retries while a signal interrupts the call; 0 means synced, otherwise the errno value.
    return result == 0 ? 0 : errno;
}
#endif

} // namespace

void setObserver(Observer observer)
{
    QMutexLocker guard(&observerLock);
    observerSlot() = std::move(observer);
}

bool syncFile(int fd, const QString &path)
{
    observe(Target::File, path);
#if defined(Q_OS_UNIX)
    const int error = syncDescriptor(fd, true);
    // Other errors, such as a file system without sync support, count as success.
    if (error != 0 && syncFailed(error)) {
        qWarning().noquote() << "Sync of" << path << "failed:" << std::strerror(error);
        return false;
    }
#else
    Q_UNUSED(fd)
#endif
    return true;
}

bool syncFile(const QString &path)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qWarning().noquote() << "Sync of" << path << "impossible:" << std::strerror(errno);
        return false;
    }
    const bool ok = syncFile(fd, path);
    ::close(fd);
    return ok;
#else
    observe(Target::File, path);
    return true;
#endif
}

bool syncFolder(const QString &folder)
{
    const QString path = cleanFolder(folder);
    observe(Target::Folder, path);
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qWarning().noquote() << "Sync of the folder" << path << "impossible:" << std::strerror(errno);
        return false;
    }
    const int error = syncDescriptor(fd, false);
    ::close(fd);
    if (error != 0 && syncFailed(error)) {
        qWarning().noquote() << "Sync of the folder" << path << "failed:" << std::strerror(error);
        return false;
    }
#endif
    return true;
}

namespace {

// The folder and those above it up to top, deepest first.
QStringList folderChain(const QString &folder, const QString &top)
{
    QString current = cleanFolder(folder);
    const QString limit = cleanFolder(top);
    // Outside top, only the folder is returned; the appended "/" keeps "/home/ZEMBOX" from passing
    // as below "/home/ZEMBO".
    if (limit.isEmpty() || !(current == limit || current.startsWith(limit + QLatin1Char('/'))))
        return {current};
    QStringList chain{current};
    while (current != limit) {
        // Example: folder "/home/ZEMBO/DATA/x" with top "/home/ZEMBO" gives "/home/ZEMBO/DATA/x",
        // "/home/ZEMBO/DATA", then "/home/ZEMBO".
        current = QFileInfo(current).path();
        chain.append(current);
    }
    return chain;
}

} // namespace

bool syncFolderChain(const QString &folder, const QString &top)
{
    bool ok = true;
    for (const QString &level : folderChain(folder, top))
        ok = syncFolder(level) && ok;
    return ok;
}

bool makeDurable(const QStringList &files)
{
    bool ok = true;
    QStringList folders;
    QSet<QString> seen;
    // Ends with "/", which cleanFolder strips before the prefix test.
    const QString top = dataPath(QString());
    for (const QString &file : files) {
        ok = syncFile(file) && ok;
        for (const QString &level : folderChain(QFileInfo(file).path(), top)) {
            if (!seen.contains(level)) {
                seen.insert(level);
                folders.append(level);
            }
        }
    }
    // Folders wait until all file data is synced, then go in first-seen order, deepest first for
    // each file.
    for (const QString &folder : qAsConst(folders))
        ok = syncFolder(folder) && ok;
    return ok;
}

void startWriteBack(int fd, qint64 offset, qint64 length)
{
#if defined(Q_OS_LINUX)
    // A zero length would mean up to the end of the file, so it is skipped.
    if (length > 0)
        ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd)
    Q_UNUSED(offset)
    Q_UNUSED(length)
#endif
}

} // namespace korvo::durability
