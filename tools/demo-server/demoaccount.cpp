/*
 * Loads an account description from demo.json in a folder, checks every name, path and text it
 * holds against what a Latin-1 settings line and a "|"-joined list can carry, and turns it into
 * player-file rows. load must succeed before media, playlistRows or publish are used, since they
 * read the folder and playlists it fills. publish reads each medium, hands its bytes to the
 * management server for an MD5, writes one player file per playlist with those sums, then each
 * serial's playlist list and own player file, and removes any path of the previous publication
 * that is not produced again. The path-to-MD5 map it returns is meant to come back as previous on
 * the next call.
 */
#include "demoaccount.h"

#include "managementserver.h"
#include "seams.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

namespace {

// A value that fits a settings line and a "|"-joined list, in the Latin-1
// text the player files are written in.
bool fitsSettingsLine(const QString &value)
{
    // Static, so the codec is looked up once; canEncode refuses any character outside Latin-1,
    // e.g. "é" passes but "€" fails.
    static const QTextCodec *latin1 = QTextCodec::codecForName("ISO-8859-1");
    // A bar would split the value into two fields of a joined list, and a quote or line break
    // would end a KEY="value" line early.
    return !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('|'))
        && !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) && latin1->canEncode(value);
}

// "IMAGE/name" or "VIDEO/name" with a plain file name.
bool isMediumPath(const QString &path)
{
    // Splits on every slash, so "IMAGE/a/b" gives three parts and is refused; the prefix match is
    // case-sensitive, so "image/a.png" is refused too.
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() == 2 && (parts[0] == QLatin1String("IMAGE") || parts[0] == QLatin1String("VIDEO"))
        && korvo::isSafeRelativeName(parts[1]) && fitsSettingsLine(parts[1]);
}

// Builds one row value with one field per slide, in slide order; a slide giving an empty string
// leaves an empty field, e.g. images "IMAGE/a.png" and "" give "IMAGE/a.png|".
QString joined(const QList<DemoAccount::Slide> &slides, const std::function<QString(const DemoAccount::Slide &)> &part)
{
    QStringList parts;
    for (const DemoAccount::Slide &slide : slides)
        parts << part(slide);
    return parts.join(QLatin1Char('|'));
}

} // namespace

bool DemoAccount::load(const QString &folder, QString *error)
{
    // Kept absolute so the media paths built from it later do not depend on the current directory.
    m_folder = QDir(folder).absolutePath();
    QFile file(m_folder + QStringLiteral("/demo.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file.fileName());
        return false;
    }
    QJsonParseError parseError;
    // A root that is not an object gives an empty object with no parse error; it is then refused
    // at the latest by the playlist count check at the end.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2").arg(file.fileName(), parseError.errorString());
        return false;
    }
    // Missing or non-string values read as empty strings. The fields are set before they are
    // validated, so a failed load leaves this object partly overwritten; callers that must keep a
    // good account load into a separate object.
    m_account = root.value(QStringLiteral("account")).toString();
    m_layout = root.value(QStringLiteral("layout")).toString();
    const QJsonObject video = root.value(QStringLiteral("video")).toObject();
    m_videoFile = video.value(QStringLiteral("file")).toString();
    // Absent or non-integral seconds default to 8, then the value is clamped: 0 becomes 1 and 90
    // becomes 60.
    m_videoSeconds = qBound(1, video.value(QStringLiteral("seconds")).toInt(8), 60);
    // The slash is tested explicitly because the account name becomes a single folder, "qo_" plus
    // the name, under which playlists and serials sit.
    if (!korvo::isSafeRelativeName(m_account) || m_account.contains(QLatin1Char('/')) || !fitsSettingsLine(m_account)) {
        *error = QStringLiteral("the account name \"%1\" is not a plain folder name").arg(m_account);
        return false;
    }
    // The bars are removed before the check because the layout may itself be a "|"-joined list;
    // quotes, line breaks and non-Latin-1 characters in it still fail.
    if (!fitsSettingsLine(m_layout.split(QLatin1Char('|')).join(QString()))) {
        *error = QStringLiteral("the layout does not fit a settings line");
        return false;
    }
    // Checked with the same path rule as slide media; unlike them it need not exist yet, since it
    // is made after loading.
    if (!m_videoFile.isEmpty() && !isMediumPath(m_videoFile)) {
        *error = QStringLiteral("the video \"%1\" is not VIDEO/<name>").arg(m_videoFile);
        return false;
    }

    // Cleared so that loading again into the same object replaces the playlists instead of
    // appending to them.
    m_playlists.clear();
    // A missing or non-array playlists value iterates as an empty array and is caught by the check
    // after the loop.
    for (const QJsonValue &entry : root.value(QStringLiteral("playlists")).toArray()) {
        const QJsonObject object = entry.toObject();
        Playlist playlist;
        playlist.name = object.value(QStringLiteral("name")).toString();
        if (!korvo::isSafeRelativeName(playlist.name) || playlist.name.contains(QLatin1Char('/'))
            || !fitsSettingsLine(playlist.name)) {
            *error = QStringLiteral("the playlist name \"%1\" is not a plain folder name").arg(playlist.name);
            return false;
        }
        for (const QJsonValue &slideValue : object.value(QStringLiteral("slides")).toArray()) {
            const QJsonObject s = slideValue.toObject();
            Slide slide;
            // Absent zone and delay default to 1 and 10 seconds.
            slide.zone = s.value(QStringLiteral("zone")).toInt(1);
            slide.type = s.value(QStringLiteral("type")).toString();
            slide.delay = s.value(QStringLiteral("delay")).toInt(10);
            slide.name = s.value(QStringLiteral("name")).toString();
            slide.image = s.value(QStringLiteral("image")).toString();
            slide.video = s.value(QStringLiteral("video")).toString();
            slide.text = s.value(QStringLiteral("text")).toString();
            slide.color = s.value(QStringLiteral("color")).toString();
            slide.background = s.value(QStringLiteral("background")).toString();
            // Slides are numbered from 1 in messages: a slide is appended only once it passes, so
            // the third slide of "main" reads "playlist main, slide 3".
            const QString where = QStringLiteral("playlist %1, slide %2").arg(playlist.name).arg(playlist.slides.size() + 1);
            if (slide.zone < 1 || slide.zone > 4 || slide.delay < 1) {
                *error = where + QStringLiteral(": zone 1 to 4 and a delay of at least one second");
                return false;
            }
            // Image and video are left out here because isMediumPath checks them, applying
            // fitsSettingsLine to their file part.
            for (const QString &value : {slide.type, slide.name, slide.text, slide.color, slide.background}) {
                if (!fitsSettingsLine(value)) {
                    *error = where + QStringLiteral(": \"%1\" holds a quote, a bar, a line break or a character "
                                                    "outside Latin-1").arg(value);
                    return false;
                }
            }
            for (const QString &medium : {slide.image, slide.video}) {
                if (medium.isEmpty())
                    continue;
                if (!isMediumPath(medium)) {
                    *error = where + QStringLiteral(": \"%1\" is not IMAGE/<name> or VIDEO/<name>").arg(medium);
                    return false;
                }
                // The video is made at first run, after loading.
                if (medium != m_videoFile && !QFileInfo::exists(m_folder + QLatin1Char('/') + medium)) {
                    *error = where + QStringLiteral(": %1 is not in the account folder").arg(medium);
                    return false;
                }
            }
            playlist.slides << slide;
        }
        // A playlist with no slide refuses the whole load instead of being skipped.
        if (playlist.slides.isEmpty()) {
            *error = QStringLiteral("the playlist %1 has no slide").arg(playlist.name);
            return false;
        }
        m_playlists << playlist;
    }
    if (m_playlists.isEmpty()) {
        *error = QStringLiteral("%1 names no playlist").arg(file.fileName());
        return false;
    }
    return true;
}

// Collects image and video paths in first-seen order without duplicates, so a medium shared by
// several slides or playlists is read and published once.
QStringList DemoAccount::media() const
{
    QStringList names;
    for (const Playlist &playlist : m_playlists) {
        for (const Slide &slide : playlist.slides) {
            for (const QString &medium : {slide.image, slide.video}) {
                if (!medium.isEmpty() && !names.contains(medium))
                    names << medium;
            }
        }
    }
    return names;
}

// Each per-slide key holds a "|"-joined list with one field per slide, so all these lists have the
// same length and field i of each describes slide i; the last three keys hold one value for the
// whole playlist.
DemoAccount::Rows DemoAccount::playlistRows(const Playlist &playlist, const QHash<QString, QString> &md5s) const
{
    const QList<Slide> &s = playlist.slides;
    // Every date, hour and weekday field is the literal NULL for every slide.
    const auto null = [](const Slide &) { return QStringLiteral("NULL"); };
    // A medium absent from md5s, such as one never read and with no earlier sum, gives an empty
    // checksum field.
    const auto sum = [&md5s](const QString &medium) { return medium.isEmpty() ? QString() : md5s.value(medium); };
    // With no layout in demo.json, CONFIGECRAN gets "0-0-100-100".
    return {
        {QStringLiteral("SLIDEENABLE"), joined(s, [](const Slide &) { return QStringLiteral("ON"); })},
        {QStringLiteral("SLIDETYPE"), joined(s, [](const Slide &x) { return x.type; })},
        {QStringLiteral("SLIDEDELAY"), joined(s, [](const Slide &x) { return QString::number(x.delay); })},
        {QStringLiteral("SLIDEOPACITY"), joined(s, [](const Slide &) { return QStringLiteral("100"); })},
        {QStringLiteral("DATEDEBUT"), joined(s, null)},
        {QStringLiteral("HEUREDEBUT"), joined(s, null)},
        {QStringLiteral("DATEFIN"), joined(s, null)},
        {QStringLiteral("HEUREFIN"), joined(s, null)},
        {QStringLiteral("DATEDEBUT1"), joined(s, null)},
        {QStringLiteral("DATEFIN1"), joined(s, null)},
        {QStringLiteral("HEUREDEBUT1"), joined(s, null)},
        {QStringLiteral("HEUREFIN1"), joined(s, null)},
        {QStringLiteral("JOURSSEMAINE"), joined(s, null)},
        {QStringLiteral("JOURSSEMAINE1"), joined(s, null)},
        {QStringLiteral("NUMEROECRAN"), joined(s, [](const Slide &x) { return QString::number(x.zone); })},
        {QStringLiteral("SLIDENAMEVIDEO"), joined(s, [](const Slide &x) { return x.video; })},
        {QStringLiteral("SLIDENAMEIMAGE"), joined(s, [](const Slide &x) { return x.image; })},
        {QStringLiteral("SLIDENAMETXT"), joined(s, [](const Slide &) { return QString(); })},
        {QStringLiteral("SLIDENAMEVIDEOCHK"), joined(s, [&sum](const Slide &x) { return sum(x.video); })},
        {QStringLiteral("SLIDENAMEIMAGECHK"), joined(s, [&sum](const Slide &x) { return sum(x.image); })},
        {QStringLiteral("SLIDENAMETXTCHK"), joined(s, [](const Slide &) { return QString(); })},
        {QStringLiteral("WIDGETTEXTDEFIL"), joined(s, [](const Slide &x) { return x.text; })},
        {QStringLiteral("WIDGETTEXTCOLOR"), joined(s, [](const Slide &x) { return x.color; })},
        {QStringLiteral("WIDGETTEXTBACKGROUNDCOLOR"), joined(s, [](const Slide &x) { return x.background; })},
        {QStringLiteral("NOMAFFICHE"), joined(s, [](const Slide &x) { return x.name; })},
        {QStringLiteral("CONFIGECRAN"), m_layout.isEmpty() ? QStringLiteral("0-0-100-100") : m_layout},
        {QStringLiteral("PRIORITE"), QStringLiteral("Normal")},
        {QStringLiteral("DISPLAYNAME"), playlist.name},
    };
}

// Static and dependent only on version, so every serial receives identical rows.
DemoAccount::Rows DemoAccount::deviceRows(int version)
{
    // The update cycle merges each playlist's media lists into the first key
    // of this file that holds the key's name, so the plain names come before
    // their checksum keys.
    return {
        {QStringLiteral("VERSION"), QString::number(version)},
        {QStringLiteral("TEMPSTRANSITION"), QStringLiteral("1500")},
        {QStringLiteral("SLIDENAMEVIDEO"), QString()},
        {QStringLiteral("SLIDENAMEIMAGE"), QString()},
        {QStringLiteral("SLIDENAMETXT"), QString()},
        {QStringLiteral("SLIDENAMEVIDEOCHK"), QString()},
        {QStringLiteral("SLIDENAMEIMAGECHK"), QString()},
        {QStringLiteral("SLIDENAMETXTCHK"), QString()},
    };
}

// Media go first so their MD5s exist when playlist rows are built; then come the playlist files,
// then, per serial, the playlist list and the device's player file.
QHash<QString, QString> DemoAccount::publish(ManagementServer &server, const QStringList &serials, int version,
                                             const QHash<QString, QString> &previous) const
{
    // Every published path is rooted at "qo_" plus the account name, e.g. "qo_demo/IMAGE/a.png"
    // for the account "demo".
    const QString accountFolder = QStringLiteral("qo_") + m_account;
    QHash<QString, QString> md5s;
    QHash<QString, QString> published;
    for (const QString &medium : media()) {
        QFile file(m_folder + QLatin1Char('/') + medium);
        if (!file.open(QIODevice::ReadOnly)) {
            // A medium being replaced is published at the next change.
            qWarning().noquote() << QStringLiteral("demo-server: cannot read %1; kept as it was").arg(file.fileName());
            // previous is keyed by full published path, so that key is rebuilt here; carrying the
            // old sum over also keeps the path out of the removal loop at the end.
            const QString path = accountFolder + QLatin1Char('/') + medium;
            if (previous.contains(path)) {
                md5s.insert(medium, previous.value(path));
                published.insert(path, previous.value(path));
            }
            continue;
        }
        // setMedia takes the bytes and answers their checksum, which feeds both the playlist rows
        // and the returned map.
        md5s.insert(medium, server.setMedia(m_account, medium, file.readAll()));
        published.insert(accountFolder + QLatin1Char('/') + medium, md5s.value(medium));
    }
    QStringList names;
    for (const Playlist &playlist : m_playlists) {
        const QString folder = accountFolder + QLatin1Char('/') + playlist.name;
        server.setPlayerFile(folder, playlistRows(playlist, md5s));
        names << playlist.name;
    }
    // Every serial receives the same playlist names, in demo.json order.
    for (const QString &serial : serials) {
        server.setPlaylistList(m_account, serial, names);
        server.setPlayerFile(accountFolder + QLatin1Char('/') + serial, deviceRows(version));
    }
    // The hashes are taken from the bytes the server now holds for each path, so the returned map
    // records what was actually written.
    QStringList files;
    for (const QString &name : names)
        files << accountFolder + QLatin1Char('/') + name + QStringLiteral("/PLAYER.orvik");
    for (const QString &serial : serials) {
        files << accountFolder + QLatin1Char('/') + serial + QStringLiteral("/PLAYLIST.orvik")
              << accountFolder + QLatin1Char('/') + serial + QStringLiteral("/PLAYER.orvik");
    }
    for (const QString &path : files)
        published.insert(path, ManagementServer::md5(server.file(path)));
    // Any path published before but not now, such as a renamed playlist or a dropped medium, is
    // removed; with an empty previous nothing is removed.
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (!published.contains(it.key()))
            server.removeFile(it.key());
    }
    return published;
}
