/*
 * Makes the decisions of a content check from string lists; only localMedia() reads the disk, and
 * only to list folders. isValidFolderName() and isValidMediaName() check names that may become
 * paths. comparePlaylists() reports playlist changes, and mergePlayerFiles() joins the playlists'
 * settings tables into the device's table. neededMedia() reads the media and checksum lists out of
 * such a table, and mediaLists() compares them with what localMedia() found to choose the
 * downloads and deletions.
 */
#include "contentsets.h"

#include <QDebug>
#include <QDir>
#include <QSet>

namespace contentsets {

const QStringList &mediaKinds()
{
    static const QStringList kinds{QStringLiteral("IMAGE"), QStringLiteral("VIDEO"), QStringLiteral("TEXT"),
                                   QStringLiteral("DATA")};
    return kinds;
}

bool isValidFolderName(const QString &name)
{
    // ".." is refused anywhere in the name, so "a..b" fails as well as "..".
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.startsWith(QLatin1Char('.'))
        && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'))
        && !name.contains(QChar(0));
}

bool isValidMediaName(const QString &name)
{
    const int slash = name.indexOf(QLatin1Char('/'));
    // slash > 0 requires a non-empty kind. Everything after the first slash must be one valid
    // name, so "IMAGE/a/b.png" fails on its second slash.
    return slash > 0 && mediaKinds().contains(name.left(slash)) && isValidFolderName(name.mid(slash + 1));
}

QString comparePlaylists(const QStringList &installed, const QStringList &downloaded,
                         const QStringList &answers, const QStringList &installedSums)
{
    QStringList current = installed;
    QStringList next;
    // The first installed name is kept at the head of the new list, so it is never reported as
    // removed.
    if (!current.isEmpty())
        next << current.first();
    next << downloaded;
    QString report;
    for (const QString &name : current)
        if (!next.contains(name))
            report += QStringLiteral("REMOVE Playlist: ") + name + QLatin1Char('\n');
    for (const QString &name : next)
        if (!current.contains(name))
            report += QStringLiteral("ADD Playlist: ") + name + QLatin1Char('\n');
    // An UPDATE needs the name on both lists plus an answer and an installed sum at their
    // positions. For example, next [S, A] and current [S, A] with answers[1] differing from
    // installedSums[1] reports A.
    for (int j = 0; j < next.size(); ++j) {
        const int i = current.indexOf(next.at(j));
        if (i < 0 || j >= answers.size() || i >= installedSums.size())
            continue;
        if (answers.at(j) != installedSums.at(i))
            report += QStringLiteral("UPDATE Playlist: ") + next.at(j) + QLatin1Char('\n');
    }
    return report;
}

Table mergePlayerFiles(const Table &device, const QString &serial, const QList<PlaylistFile> &playlists)
{
    Table merged = device;
    // Padding to two rows lets merged[0] and merged[1] be indexed even when the device table is
    // empty.
    while (merged.size() < 2)
        merged << QStringList();
    // For example, serial "S1" with playlists P1 and P2 gives "S1|P1|P2".
    QString playlistText = serial;
    for (const PlaylistFile &playlist : playlists) {
        playlistText += QLatin1Char('|') + playlist.name;
        const QStringList &keys = playlist.table.value(0);
        const QStringList &values = playlist.table.value(1);
        for (int k = 0; k < keys.size() && k < values.size(); ++k) {
            for (int m = 0; m < merged[0].size(); ++m) {
                // This test uses contains, not equality, so a playlist key "SLIDENAME" extends the
                // first device key that contains it, such as "SLIDENAMEVIDEO".
                if (merged[0].at(m).contains(keys.at(k))) {
                    merged[1][m] += QLatin1Char('|') + values.at(k);
                    break;
                }
            }
        }
    }
    const QString key = QStringLiteral("PLAYLISTNAME");
    // PLAYLISTNAME is written after the loop, so any value a playlist appended to it is replaced.
    const int existing = merged[0].indexOf(key);
    if (existing >= 0) {
        merged[1][existing] = playlistText;
    } else {
        merged[0] << key;
        merged[1] << playlistText;
    }
    return merged;
}

void neededMedia(const Table &playerFile, QStringList *names, QStringList *checksums)
{
    const QStringList &keys = playerFile.value(0);
    const QStringList &values = playerFile.value(1);
    const auto valueOf = [&](const QString &key) {
        const int index = keys.indexOf(key);
        // A missing key reads as "NULL", exactly like a key whose value is "NULL".
        return index < 0 ? QStringLiteral("NULL") : values.value(index);
    };
    for (const char *key : {"SLIDENAMEVIDEO", "SLIDENAMEIMAGE", "SLIDENAMETXT"}) {
        const QString name = QLatin1String(key);
        const QString media = valueOf(name);
        if (media != QLatin1String("NULL"))
            *names << media.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        const QString sums = valueOf(name + QStringLiteral("CHK"));
        if (sums != QLatin1String("NULL"))
            *checksums << sums.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
}

QStringList localMedia(const QString &playerFolder)
{
    QStringList files;
    for (const QString &kind : mediaKinds()) {
        // playerFolder must end with "/" because the kind is appended to it directly.
        QDir dir(playerFolder + kind);
        const QStringList filters = kind == QLatin1String("DATA")
            ? QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")}
            : QStringList();
        const QStringList names = dir.entryList(filters, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            // The ".st." entry is skipped; other hidden files are listed.
            if (name == QLatin1String(".st."))
                continue;
            files << kind + QLatin1Char('/') + name;
        }
    }
    return files;
}

// By (name, MD5) pair: separate name and MD5 tests leave swapped contents swapped and delete files they never fetch.
MediaLists mediaLists(const QStringList &local, const QStringList &localChecksums, const QStringList &needed,
                      const QStringList &neededChecksums)
{
    using Pair = QPair<QString, QString>;
    QSet<Pair> localPairs;
    for (int i = 0; i < local.size(); ++i)
        localPairs.insert({local.at(i), localChecksums.value(i)});
    QSet<Pair> neededPairs;
    MediaLists lists;
    for (int h = 0; h < needed.size(); ++h) {
        if (h >= neededChecksums.size()) {
            qDebug().noquote() << "Media without checksum left out:" << needed.at(h);
            continue;
        }
        const Pair pair{needed.at(h), neededChecksums.at(h)};
        // Each needed pair is considered once, so a duplicate is neither downloaded nor reported
        // twice.
        if (neededPairs.contains(pair))
            continue;
        neededPairs.insert(pair);
        if (localPairs.contains(pair))
            continue;
        lists.download << pair.first;
        lists.downloadChecksums << pair.second;
        lists.report += QStringLiteral("Media to download:") + pair.first + QStringLiteral("\r\n");
    }
    for (int i = 0; i < local.size(); ++i) {
        // A file with the right name but another MD5 is both deleted here and downloaded above.
        if (neededPairs.contains({local.at(i), localChecksums.value(i)}))
            continue;
        lists.remove << local.at(i);
        lists.report += QStringLiteral("Media to delete:") + local.at(i) + QStringLiteral("\r\n");
    }
    return lists;
}

} // namespace contentsets
