/*
 * Builds and repairs the data-folder tree and restores identity files that are missing.
 * createFolder() walks folders() with parents first through creationDuDossier(), then tries each
 * former box-file location of this platform. copyWhenMissing() skips whenever the destination
 * exists, so the first former location that exists fills the box file and the later ones change
 * nothing. Between creation tries, the Wait given to the constructor runs, or waitProcessingEvents
 * when none was given.
 */
#include "datatree.h"

#include "boxfile.h"
#include "classversion.h"
#include "datapath.h"
#include "eventwait.h"
#include "foldertransfer.h"
#include "seams.h"
#include "settingsfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace boxfile {

QStringList formerLocations(const QString &platform, const QString &associationAccount, const QString &brand,
                            const QString &model, const QStringList &userFolders)
{
    // For example, brand B and model M give "B/M/DATA/BOX.orvik".
    const QString tail = brand + QLatin1Char('/') + model + QStringLiteral("/DATA/BOX.orvik");
    QStringList locations;
    if (platform == QLatin1String("windows")) {
        // This account's data folder lies elsewhere than the per-user one.
        if (associationAccount == QLatin1String("34130_SOLVANE")) {
            locations << QStringLiteral("C:/ProgramData/") + tail;
        } else {
            // There is one candidate for each user folder, in the order given.
            for (const QString &user : userFolders)
                locations << QStringLiteral("C:/Users/") + user + QStringLiteral("/Documents/") + tail;
        }
    } else if (platform == QLatin1String("android")) {
        // The candidates are tried in this order, and the first one present is the one copied.
        locations << QStringLiteral("/sdcard/Orvik/Zembo/DATA/BOX.orvik")
                  << QStringLiteral("/sdcard/Documents/") + tail << QStringLiteral("/sdcard/Download/") + tail;
    }
    return locations;
}

} // namespace boxfile

DataTree::DataTree(Wait wait)
    : m_wait(wait ? std::move(wait) : Wait(&waitProcessingEvents))
{
}

const QStringList &DataTree::folders()
{
    static const QStringList list{
        QStringLiteral("DATA"),           QStringLiteral("TEMP"),
        QStringLiteral("DATA/LOG"),       QStringLiteral("VARNELLE"),
        QStringLiteral("VARNELLE/DATA"),  QStringLiteral("VARNELLE/VIDEO"),
        QStringLiteral("VARNELLE/TEXT"),  QStringLiteral("VARNELLE/IMAGE"),
        QStringLiteral("FENDRA"),         QStringLiteral("FENDRA/UPDATE"),
        QStringLiteral("FENDRA/DOWNLOAD"), QStringLiteral("FENDRA/DOWNLOAD/DATA"),
        QStringLiteral("FENDRA/DOWNLOAD/VIDEO"), QStringLiteral("FENDRA/DOWNLOAD/TEXT"),
        QStringLiteral("FENDRA/DOWNLOAD/IMAGE"), QStringLiteral("FENDRA/DATA"),
    };
    return list;
}

void DataTree::creationDuDossier(const QString &path)
{
    // The check at the top returns as soon as the folder exists. A folder made on the last try is
    // still caught by the check below.
    for (int attempt = 0; attempt < creationTries; ++attempt) {
        if (QFileInfo(path).isDir())
            return;
        QDir().mkdir(path);
        m_wait(creationWaitMs);
    }
    // Only a folder that is still missing after every try is logged.
    if (!QFileInfo(path).isDir())
        korvo::settingsfile::logWriteError(path);
}

void DataTree::createFolder()
{
    const QString base = dataPath(QString());
    // A sub-folder lost from an existing tree is made again too: the player
    // and the update cycle write into every one of them.
    for (const QString &folder : folders())
        creationDuDossier(base + folder);
    restoreFormerBoxFile();
}

void DataTree::restoreFormerBoxFile()
{
    QStringList users;
    const QString platform = korvo::productType();
    if (platform == QLatin1String("windows"))
        users = QDir(korvo::systemPath(QStringLiteral("C:/Users/")))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString destination = dataPath(boxfile::fileName);
    const QStringList sources = boxfile::formerLocations(platform, classVersion::NomCompteAssociation(),
                                                         classVersion::Marque(), classVersion::Model(), users);
    for (const QString &source : sources) {
        const QString from = korvo::systemPath(source);
        qDebug().noquote() << "Restauration BOX source:" << from;
        qDebug().noquote() << "Restauration BOX destination:" << destination;
        copyWhenMissing(from, destination);
    }
}

void DataTree::copyWhenMissing(const QString &source, const QString &destination)
{
    // A missing source or an existing destination makes this do nothing, so running it at every
    // start changes nothing once the file is there.
    if (!QFileInfo::exists(source) || QFileInfo::exists(destination))
        return;
    // QFile::copy writes a temporary file and renames it: a reader never sees half a file.
    if (!QFile::copy(source, destination))
        korvo::settingsfile::logWriteError(destination);
}

bool DataTree::checkAndCopyFiles()
{
    const QString base = dataPath(QString());
    // DATA/ is created before DATA/LOG/ because creationDuDossier makes only one folder level.
    creationDuDossier(base + QStringLiteral("DATA"));
    creationDuDossier(base + QStringLiteral("DATA/LOG"));
    for (const QString &name : boxfile::identityFiles)
        copyWhenMissing(base + QStringLiteral("BOX/") + name, base + name);
    return true;
}

bool DataTree::copyDirectory(const QString &source, const QString &destination, bool sourceFileRemove,
                             bool destinationFileRemove)
{
    if (source == destination)
        return true;
    return FolderTransfer::tree(FolderTransfer::Copy, source, destination, sourceFileRemove, destinationFileRemove);
}

bool DataTree::keepNewestFiles(const QString &path, int n)
{
    // Time with Reversed sorts the oldest first, so the first surplus entries are the oldest ones.
    // For example, 7 files with n = 5 deletes the 2 oldest.
    QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    if (files.size() <= n)
        return false;
    // qMax treats a negative n as 0, so then every file is deleted.
    const int surplus = files.size() - qMax(0, n);
    for (int i = 0; i < surplus; ++i) {
        // A failed deletion is logged and the loop goes on; the result is still true.
        if (!QFile::remove(files.at(i).absoluteFilePath()))
            korvo::settingsfile::logWriteError(files.at(i).absoluteFilePath());
    }
    return true;
}
