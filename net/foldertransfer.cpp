/*
 * Copies or moves files between folders: files() handles one level, and tree() recurses into each
 * subfolder and then calls files() for its own level. Paths are joined by plain concatenation, so
 * every folder argument must end with "/". Each failure is logged and turns the result false, but
 * the work goes on with the remaining files and folders.
 */
#include "foldertransfer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool FolderTransfer::files(Mode mode, const QString &source, const QString &destination,
                           bool sourceFileRemove, bool destinationFileRemove)
{
    bool ok = true;
    const QStringList names = QDir(source).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString from = source + name;
        const QString to = destination + name;
        bool placed = false;
        // Move renames the file. A destination that already exists is replaced only when
        // destinationFileRemove lets it be removed first.
        if (!QFileInfo::exists(to)) {
            placed = mode == Copy ? QFile::copy(from, to) : QFile::rename(from, to);
        } else if (destinationFileRemove) {
            placed = QFile::remove(to) && (mode == Copy ? QFile::copy(from, to) : QFile::rename(from, to));
        } else {
            placed = true; // the destination keeps its own copy
        }
        if (!placed) {
            qDebug() << "qERROR: " << to << " write\n";
            ok = false;
            continue; // never remove a source that did not arrive
        }
        // After a Move the source is already gone, so the exists check keeps a successful rename
        // from counting as a failed removal. When an existing destination was kept, the source is
        // still removed.
        if (sourceFileRemove && QFileInfo::exists(from) && !QFile::remove(from)) {
            qDebug() << "qERROR: " << from << " write\n";
            ok = false;
        }
    }
    return ok;
}

bool FolderTransfer::tree(Mode mode, const QString &source, const QString &destination,
                          bool sourceFileRemove, bool destinationFileRemove,
                          const std::function<void()> &levelStarted)
{
    if (!QFileInfo(destination).isDir() && !QDir().mkpath(destination)) {
        qDebug() << "qERROR: " << destination << " write\n";
        return false;
    }
    bool ok = true;
    const QStringList folders = QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : folders) {
        if (levelStarted)
            levelStarted();
        // Subfolders are handled depth first, before this level's files. One failing subfolder
        // does not stop its siblings.
        if (!tree(mode, source + name + QLatin1Char('/'), destination + name + QLatin1Char('/'),
                  sourceFileRemove, destinationFileRemove, levelStarted))
            ok = false;
    }
    if (!files(mode, source, destination, sourceFileRemove, destinationFileRemove))
        ok = false;
    return ok;
}
