/*
 * Writes a download to a temporary file and moves it over the target only on commit. On Unix the
 * temporary file is the target's name plus '.' and six random letters or digits. It is created
 * exclusively, written in full with raw write calls, and flushed in the background every
 * kWriteBackChunk bytes. On commit it is optionally synced, then closed, renamed over the target,
 * and its folder optionally synced. On other platforms QSaveFile does the temporary-file and
 * rename work. The call order is open, then write, then commit or cancel. open and the destructor
 * both drop any unfinished temporary file.
 */
#include "downloadfile.h"

#include "durability.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

DownloadFile::DownloadFile(const QString &target, Durability durability)
    : m_target(target), m_durability(durability)
{
}

DownloadFile::~DownloadFile()
{
    // Once commit succeeds m_temporary is empty, so cancel removes nothing.
    cancel();
}

#if defined(Q_OS_UNIX)

namespace {

QString temporaryName(const QString &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = target + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

} // namespace

void DownloadFile::fail(const QString &what, int error)
{
    // Only the first error is kept, so the root cause is not overwritten by later steps such as
    // the EIO from cancel paths.
    if (m_error.isEmpty())
        m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

bool DownloadFile::open()
{
    // Reopening drops a temporary file left by an earlier open that was neither committed nor
    // cancelled.
    cancel();
    m_error.clear();
    m_folderMissing = false;
    m_written = 0;
    m_writtenBack = 0;
    if (QFileInfo(m_target).isDir()) {
        fail(m_target, EISDIR);
        return false;
    }
    // Created like any file of the program (umask applies), never over an existing one.
    for (int attempt = 0; attempt < 20 && m_fd < 0; ++attempt) {
        m_temporary = temporaryName(m_target);
        m_fd = ::open(QFile::encodeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (m_fd < 0) {
        // ENOENT from O_CREAT means a folder on the path is missing, which lets callers create it
        // and retry.
        m_folderMissing = errno == ENOENT;
        fail(m_target, errno);
        // The name that failed may be someone else's existing file, so it is cleared before any
        // cancel could unlink it.
        m_temporary.clear();
        return false;
    }
    return true;
}

bool DownloadFile::write(const char *data, qint64 size)
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = m_target + QStringLiteral(": not open");
        return false;
    }
    while (size > 0) {
        // write may store fewer bytes than asked, so the loop advances and retries until
        // everything is written.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(m_target, errno);
            return false;
        }
        // A zero return would otherwise loop forever, so it is treated as an I/O error.
        if (n == 0) {
            fail(m_target, EIO);
            return false;
        }
        data += n;
        size -= n;
        m_written += n;
    }
    // Example: with 4 MiB chunks, writes reaching 5 MiB start write-back for bytes 0 to 5 MiB and
    // move m_writtenBack to 5 MiB. Nothing more is started until 9 MiB.
    if (m_written - m_writtenBack >= kWriteBackChunk) {
        korvo::durability::startWriteBack(m_fd, m_writtenBack, m_written - m_writtenBack);
        m_writtenBack = m_written;
    }
    return true;
}

bool DownloadFile::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = m_target + QStringLiteral(": not open");
        return false;
    }
    const bool durable = m_durability == Durability::SyncOnCommit;
    if (durable && !korvo::durability::syncFile(m_fd, m_target)) {
        fail(m_target, EIO);
        cancel();
        return false;
    }
    const int fd = m_fd;
    // m_fd is reset before close, so a later cancel cannot close the descriptor a second time.
    m_fd = -1;
    // After EINTR the descriptor is still released, so that case goes on to the rename.
    if (::close(fd) != 0 && errno != EINTR) {
        fail(m_target, errno);
        cancel();
        return false;
    }
    // On POSIX, rename replaces the target atomically, so readers see either the old file or the
    // complete new one.
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(m_target, errno);
        cancel();
        return false;
    }
    // The temporary name no longer exists, and clearing it stops cancel or the destructor from
    // unlinking anything.
    m_temporary.clear();
    // The rename is only safe once the folder is; a failure here leaves a
    // complete file in place, but it cannot be called durable.
    if (durable && !korvo::durability::syncFolder(QFileInfo(m_target).path())) {
        fail(QFileInfo(m_target).path(), EIO);
        // There is no temporary file left to cancel; only the error is recorded.
        return false;
    }
    return true;
}

void DownloadFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
}

#else

// Elsewhere Qt's own safe file: written whole, synced and renamed at the commit.
bool DownloadFile::open()
{
    m_error.clear();
    m_folderMissing = false;
    m_file = std::make_unique<QSaveFile>(m_target);
    // With the fallback off, QSaveFile fails rather than writing straight into the target when it
    // cannot make a temporary file.
    m_file->setDirectWriteFallback(false);
    // Unbuffered: the commit does not see a failed flush of buffered bytes.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A missing parent folder is inferred from the path, since QSaveFile gives no errno.
        m_folderMissing = !QFileInfo::exists(QFileInfo(m_target).path());
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    return true;
}

bool DownloadFile::write(const char *data, qint64 size)
{
    // Anything short of the full size counts as failure, and so does calling write with no open
    // file.
    if (m_file && m_file->write(data, size) == size)
        return true;
    if (m_error.isEmpty())
        m_error = m_file && !m_file->errorString().isEmpty() ? m_file->errorString()
                                                              : m_target + QStringLiteral(" not written whole");
    return false;
}

bool DownloadFile::commit()
{
    if (!m_file)
        return false;
    const bool ok = m_file->commit();
    if (!ok && m_error.isEmpty())
        m_error = m_file->errorString();
    // The file is released whether or not commit succeeded, so a later commit returns false.
    m_file.reset();
    return ok;
}

void DownloadFile::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file->commit(); // drops the temporary file
        m_file.reset();
    }
}

#endif
