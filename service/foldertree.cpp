#include "foldertree.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool removeEntries(const QString &path)
{
    bool ok = true;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink()) {
            ok = deleteFolderTree(entryPath) && ok;
        } else if (QFile::remove(entryPath)) {
            qDebug().noquote() << QStringLiteral("Fichier supprimé : ") + entryPath;
        } else {
            qDebug().noquote() << QStringLiteral("Impossible de supprimer le fichier : ") + entryPath;
            ok = false;
        }
    }
    return ok;
}

} // namespace

bool deleteFolderTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The link goes, what it points to stays.
        const bool removed = QFile::remove(path);
        qDebug().noquote() << (removed ? QStringLiteral("Fichier supprimé : ") : QStringLiteral("Impossible de supprimer le fichier : ")) + path;
        return removed;
    }
    if (!info.isDir()) {
        qDebug().noquote() << QStringLiteral("Le répertoire n'existe pas : ") + path;
        return false;
    }
    const bool emptied = removeEntries(path);
    if (QDir().rmdir(path)) {
        qDebug().noquote() << QStringLiteral("Répertoire supprimé : ") + path;
        return emptied;
    }
    qDebug().noquote() << QStringLiteral("Impossible de supprimer le répertoire : ") + path;
    return false;
}
