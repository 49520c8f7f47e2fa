#pragma once

#include <QString>

#include <memory>

class QSaveFile;

// The file a download is written to: a temporary file beside the target,
// renamed over it only once complete, so that a failed or interrupted download
// keeps the previous copy. While the data arrives it is written back to disk
// every few MiB, so that the sync at the commit has little left to do.
//
// With Durability::SyncOnCommit, a committed file is on the disk: its data is
// synced before the rename and its folder after it. With CallerSyncs the
// commit only renames; the caller makes its set durable with
// korvo::durability::makeDurable.
class DownloadFile
{
public:
    enum class Durability { SyncOnCommit, CallerSyncs };

    DownloadFile(const QString &target, Durability durability);
    // Removes the temporary file unless it was committed.
    ~DownloadFile();
    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    // Creates the temporary file. False when the folder is missing, the target
    // is a folder or the file cannot be made (errorString tells why).
    bool open();
    // Writes all of it; false on a short write (full disk, size limit).
    bool write(const char *data, qint64 size);
    // Renames the complete file over the target (after the syncs that the
    // durability asks for). False, with the temporary file removed, when any
    // step failed: the target then keeps its previous content.
    bool commit();
    // Drops the temporary file.
    void cancel();

    QString errorString() const { return m_error; }
    QString target() const { return m_target; }
    Durability durability() const { return m_durability; }
    // True when open() failed because the target's folder does not exist.
    bool folderMissing() const { return m_folderMissing; }

    // Data written between two write-back starts.
    static constexpr qint64 kWriteBackChunk = 4 * 1024 * 1024;

private:
    QString m_target;
    Durability m_durability;
    QString m_error;
    bool m_folderMissing = false;
#if defined(Q_OS_UNIX)
    void fail(const QString &what, int error);
    QString m_temporary;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_writtenBack = 0;
#else
    std::unique_ptr<QSaveFile> m_file;
#endif
};
