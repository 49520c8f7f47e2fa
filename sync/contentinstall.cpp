/*
 * Builds the new content tree beside the player folder, syncs it to disk and swaps it in by two
 * renames, with a start-up repair for a swap that was cut short. stage() fills the ".new" folder
 * from the current player tree and the download folder, makeDurable() syncs that folder, and
 * exchange() moves the player folder to ".old" and ".new" into its place. exchange() therefore
 * needs the staged folder that stage() leaves behind. recover() works out where an interrupted
 * exchange stopped from which of the three folders exist.
 */
#include "contentinstall.h"

#include "datapath.h"
#include "durability.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Drops every trailing slash, so "VARNELLE//" becomes "VARNELLE" and the ".new" and ".old"
// suffixes attach to the folder name itself.
QString withoutSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Relative names of every file below a folder.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    // Hidden and system files are included, and names come back relative to root, e.g.
    // "DATA/x.png".
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << QDir(root).relativeFilePath(it.filePath());
    }
    return files;
}

// A second name for the same file where the file system allows it, a copy otherwise.
bool linkOrCopy(const QString &source, const QString &target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // The target is removed first because both link() and QFile::copy fail when the name already
    // exists.
    QFile::remove(target);
#ifdef Q_OS_UNIX
    // A hard link shares the file's data, so an unchanged file costs no copy. When linking fails,
    // for example across file systems, the file is copied instead.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
#endif
    return QFile::copy(source, target);
}

bool removeTree(const QString &path)
{
    QDir dir(path);
    // A folder that does not exist counts as removed.
    return !dir.exists() || dir.removeRecursively();
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

ContentInstall::ContentInstall(const QString &playerFolder, const QString &downloadFolder)
    : m_player(withoutSlash(playerFolder))
    , m_download(withoutSlash(downloadFolder))
{
}

QString ContentInstall::playerPath() const
{
    return withoutSlash(dataPath(m_player));
}

QString ContentInstall::stagingPath() const
{
    return playerPath() + QStringLiteral(".new");
}

QString ContentInstall::retiredPath() const
{
    return playerPath() + QStringLiteral(".old");
}

bool ContentInstall::stage(const QStringList &removed)
{
    const QString player = playerPath();
    const QString staging = stagingPath();
    const QString download = withoutSlash(dataPath(m_download));
    // Leftovers from an earlier staging are cleared so no stale file enters the new set.
    removeTree(staging);
    if (!QDir().mkpath(staging))
        return false;

    const QStringList incoming = filesBelow(download);
    const QSet<QString> replaced(incoming.cbegin(), incoming.cend());
    const QSet<QString> dropped(removed.cbegin(), removed.cend());
    bool ok = true;
    for (const QString &name : filesBelow(player)) {
        // The playlists' own folders of DATA come only from the new set.
        const bool playlistFolder = name.startsWith(QLatin1String("DATA/")) && name.indexOf(QLatin1Char('/'), 5) > 0;
        // Downloaded names are skipped here and added by the loop below, so the downloaded version
        // is the one that ends up in the set.
        if (playlistFolder || dropped.contains(name) || replaced.contains(name))
            continue;
        if (!linkOrCopy(player + QLatin1Char('/') + name, staging + QLatin1Char('/') + name)) {
            qDebug().noquote() << "Installation: copie impossible de" << name;
            ok = false;
            break;
        }
    }
    // Having ok in the condition stops the loop at the first failure, the same way the break does
    // above.
    for (int i = 0; ok && i < incoming.size(); ++i) {
        if (!linkOrCopy(download + QLatin1Char('/') + incoming.at(i), staging + QLatin1Char('/') + incoming.at(i))) {
            qDebug().noquote() << "Installation: copie impossible de" << incoming.at(i);
            ok = false;
        }
    }
    // A partly built tree is not left under the staging name.
    if (!ok)
        removeTree(staging);
    return ok;
}

bool ContentInstall::makeDurable()
{
    // Every file of the set, then each of its folders once, up to the data folder.
    const QString staging = stagingPath();
    QStringList files;
    for (const QString &name : filesBelow(staging))
        files << staging + QLatin1Char('/') + name;
    // Because of &&, the folder sync is skipped when a file sync has already failed.
    const bool ok = korvo::durability::makeDurable(files) && korvo::durability::syncFolder(parentOf(staging));
    if (!ok)
        qDebug().noquote() << "Installation: synchronisation du disque incomplète";
    return ok;
}

bool ContentInstall::exchange()
{
    const QString player = playerPath();
    const QString staging = stagingPath();
    const QString retired = retiredPath();
    // A leftover retired tree would stop the player folder from being renamed to that name.
    removeTree(retired);
    const bool hadPlayer = QFileInfo(player).isDir();
    // A first install has no player folder, so only the second rename is needed.
    if (hadPlayer && !QDir().rename(player, retired)) {
        qDebug().noquote() << "Installation: renommage impossible de" << player;
        return false;
    }
    if (!QDir().rename(staging, player)) {
        qDebug().noquote() << "Installation: renommage impossible de" << staging;
        // The previous tree gets its name back when the new tree cannot take it.
        if (hadPlayer)
            QDir().rename(retired, player);
        return false;
    }
    // Syncing the parent folder makes both renames durable before the retired tree is deleted.
    korvo::durability::syncFolder(parentOf(player));
    removeTree(retired);
    return true;
}

void ContentInstall::clearDownload()
{
    const QString download = withoutSlash(dataPath(m_download));
    // Only files are removed; the sub-folders of the download folder stay in place.
    for (const QString &name : filesBelow(download))
        QFile::remove(download + QLatin1Char('/') + name);
}

bool ContentInstall::recover()
{
    const QString player = playerPath();
    const QString staging = stagingPath();
    const QString retired = retiredPath();
    const bool hasPlayer = QFileInfo(player).isDir();
    const bool hasStaging = QFileInfo(staging).isDir();
    const bool hasRetired = QFileInfo(retired).isDir();
    // With neither a ".new" nor a ".old" folder present there is nothing to mend, so the result is
    // false.
    if (!hasStaging && !hasRetired)
        return false;
    if (!hasPlayer && hasRetired && hasStaging) {
        // Cut between the two renames: the new tree was complete and durable.
        qDebug().noquote() << "Installation interrompue: le nouveau contenu est mis en place";
        QDir().rename(staging, player);
    } else if (!hasPlayer && hasRetired) {
        qDebug().noquote() << "Installation interrompue: le contenu précédent est remis en place";
        QDir().rename(retired, player);
    } else if (hasStaging) {
        qDebug().noquote() << "Installation interrompue avant l'échange: le contenu actuel est gardé";
        removeTree(staging);
    }
    // A retired tree is removed in every case, including one left over after a completed exchange.
    removeTree(retiredPath());
    korvo::durability::syncFolder(parentOf(player));
    return true;
}
