#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one content check decides, as functions of its inputs: which names may
// become local paths, the report of playlist changes, the merge of the
// playlists' player files into one, and which media to fetch and to delete.
namespace contentsets {

// The media kinds, each a folder of the player folder, in listing order.
const QStringList &mediaKinds();

// A playlist name or serial that may name a folder: not empty, no "/", "\\",
// "..", line break, or leading ".".
bool isValidFolderName(const QString &name);
// A medium: exactly KIND/file with KIND one of the media kinds and a valid file name.
bool isValidMediaName(const QString &name);

// The report of playlist changes: the new list is the first installed name
// (the serial) followed by `downloaded`; "REMOVE Playlist: " lines for the
// installed names no longer listed, "ADD Playlist: " for the new ones, then
// "UPDATE Playlist: " for names at new position j and installed position i
// whose answers[j] and installedSums[i] differ.
QString comparePlaylists(const QStringList &installed, const QStringList &downloaded,
                         const QStringList &answers, const QStringList &installedSums);

// A settings table: row 0 the keys, row 1 the values.
using Table = QList<QStringList>;

struct PlaylistFile
{
    QString name;
    Table table;
};

// The device's own player file with each playlist's merged in: each key k of
// a playlist's file, in file order, extends with "|" + its value the first
// key of the table that contains k (case-sensitive); keys that none contains
// are dropped. PLAYLISTNAME then holds the serial and the playlist names,
// joined by "|".
Table mergePlayerFiles(const Table &device, const QString &serial, const QList<PlaylistFile> &playlists);

// The media values of a player file (SLIDENAMEVIDEO, SLIDENAMEIMAGE,
// SLIDENAMETXT) split on "|", with the checksums of the same keys followed by
// "CHK"; the two lists pair by position.
void neededMedia(const Table &playerFile, QStringList *names, QStringList *checksums);

// The media files of a player folder (ending with "/"): IMAGE/, VIDEO/, TEXT/
// and DATA/ (pictures only), each name prefixed with its folder.
QStringList localMedia(const QString &playerFolder);

struct MediaLists
{
    QStringList download;
    QStringList downloadChecksums;
    QStringList remove;
    QString report;
};

// A needed (name, MD5) pair is fetched unless the local file of that name has
// that MD5 (each pair once); a local file is deleted unless a needed pair has
// its name and MD5. Needed names without a checksum are left out.
MediaLists mediaLists(const QStringList &local, const QStringList &localChecksums, const QStringList &needed,
                      const QStringList &neededChecksums);

} // namespace contentsets
