#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class ManagementServer;

// The demo account as a folder describes it: "demo.json" (account name,
// zone layout, playlists and their slides) and the media it names
// (IMAGE/..., VIDEO/...). Published into a management server as the
// device's playlist list, one player file per playlist, the device's own
// player file and the media, each file with its upper-case MD5.
class DemoAccount
{
public:
    using Rows = QList<QPair<QString, QString>>;

    struct Slide
    {
        int zone = 1;
        QString type;
        int delay = 10;
        QString name;
        QString image;
        QString video;
        QString text;
        QString color;
        QString background;
    };
    struct Playlist
    {
        QString name;
        QList<Slide> slides;
    };

    // Reads folder/demo.json; false with a readable reason when it is
    // missing, malformed, or names a medium that is not in the folder or a
    // value a settings line cannot hold.
    bool load(const QString &folder, QString *error);

    QString account() const { return m_account; }
    // The video that is made at first run, and its length in seconds.
    QString videoFile() const { return m_videoFile; }
    int videoSeconds() const { return m_videoSeconds; }

    // Every medium the playlists name, relative to the account folder.
    QStringList media() const;

    // The player file of one playlist, with the MD5 of each medium.
    Rows playlistRows(const Playlist &playlist, const QHash<QString, QString> &md5s) const;
    // The device's own player file: the device-wide keys and the empty
    // media lists that the playlists' lists are merged into.
    static Rows deviceRows(int version);

    // Publishes the account for the given serial numbers; the files that no
    // longer belong to it are withdrawn. Answers every published path with
    // the MD5 of its bytes.
    QHash<QString, QString> publish(ManagementServer &server, const QStringList &serials, int version,
                                    const QHash<QString, QString> &previous) const;

private:
    QString m_folder;
    QString m_account;
    QString m_layout;
    QString m_videoFile;
    int m_videoSeconds = 8;
    QList<Playlist> m_playlists;
};
