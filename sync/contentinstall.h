#pragma once

#include <QString>
#include <QStringList>

// Puts a checked content set in place of the player folder without ever
// leaving a mix of the two on disk. The new tree is built beside the player
// folder (unchanged files hard-linked where the file system allows, copied
// otherwise), made durable, then exchanged with the player folder by two
// renames. recover() finishes or rolls back an exchange that a power cut or a
// kill interrupted; it runs before the player reads its folder.
//
// Folders are data-folder paths without a trailing "/": the player folder
// "VARNELLE", the download folder "FENDRA/DOWNLOAD", and beside the player
// folder its staging ".new" and retired ".old" folders.
class ContentInstall
{
public:
    explicit ContentInstall(const QString &playerFolder = QStringLiteral("VARNELLE"),
                            const QString &downloadFolder = QStringLiteral("FENDRA/DOWNLOAD"));

    QString playerPath() const;
    QString stagingPath() const;
    QString retiredPath() const;

    // Builds the new tree: the player folder without `removed` (names relative
    // to it) and without the sub-folders of its DATA folder, with the download
    // folder's files over it. False (staging removed) when a file fails.
    bool stage(const QStringList &removed);
    // Syncs every file and folder of the new tree to disk.
    bool makeDurable();
    // Exchanges the new tree and the player folder; the old one is removed.
    // False leaves the previous player folder in place.
    bool exchange();
    // Empties the download folder once its files are installed.
    void clearDownload();

    // At start-up: an exchange cut between its renames is finished; a new
    // tree that never replaced the player folder is dropped; a retired tree
    // left behind is removed. Returns true when it found anything to mend.
    bool recover();

private:
    QString m_player;
    QString m_download;
};
