/*
 * Builds the calls the player makes into its screen: each is a function name with its argument
 * list. Some calls also split per-slide lists into four zones. Each slide goes to the zone its
 * zone entry names, through zoneOf. ZoneParts keeps one string list per argument for each zone,
 * and args() turns one zone's lists into that call's arguments. The media, family and web page
 * builders always send zone 1 and send zones 2 to 4 only when a slide uses them, while dateTime
 * sends all four.
 */
#include "screencalls.h"

#include "datapath.h"
#include "playertext.h"

#include <QDate>
#include <QUrl>

#include <array>

namespace screencalls {

namespace {

constexpr int kZones = 4;
const QString kNull = QStringLiteral("NULL");

// An index past the end gives an empty string, so a list shorter than the type list can still be
// read at every slide index.
QString at(const QStringList &list, int i)
{
    return i < list.size() ? list.at(i) : QString();
}

// One part of every list for each zone.
struct ZoneParts
{
    // Every zone starts with `lists` empty parts, so of() may take any list number below `lists`
    // for zones 1 to 4.
    explicit ZoneParts(int lists)
    {
        for (auto &zone : parts) {
            for (int l = 0; l < lists; ++l)
                zone.append(QStringList());
        }
    }
    std::array<QList<QStringList>, kZones> parts;

    // Zones are counted from 1, so zone 1 is parts[0]; the zone must be 1 to 4.
    QStringList &of(int zone, int list) { return parts[zone - 1][list]; }
    // Each part becomes one argument, a string list inside a QVariant, in list order.
    QVariantList args(int zone) const
    {
        QVariantList result;
        for (const QStringList &part : parts[zone - 1])
            result.append(part);
        return result;
    }
};

// For example, prefix "showLocalMediaEcran", zone 2 and suffix "V2" give "showLocalMediaEcran2V2".
QString zoneName(const QString &prefix, int zone, const QString &suffix)
{
    return prefix + QString::number(zone) + suffix;
}

} // namespace

QmlCall init() { return {QStringLiteral("init"), {}}; }
QmlCall initStop() { return {QStringLiteral("initStop"), {}}; }
QmlCall restart() { return {QStringLiteral("restart"), {}}; }
QmlCall startTactile() { return {QStringLiteral("startTactile"), {}}; }
QmlCall showTouchEcran() { return {QStringLiteral("showTouchEcran"), {}}; }
QmlCall statusPlayer() { return {QStringLiteral("statusPlayer"), {}}; }

QmlCall setPlaylistSlide(int indexCmd, int indexSlide, bool nextMedia)
{
    return {QStringLiteral("setPlaylistSlide"), {indexCmd, indexSlide, nextMedia}};
}

QmlCall setBacheImage(bool active) { return {QStringLiteral("setBacheImage"), {active}}; }
QmlCall setBoucleUnique() { return {QStringLiteral("setBoucleUnique"), {}}; }
QmlCall setActiveRadio() { return {QStringLiteral("setActiveRadio"), {}}; }
QmlCall setVideoSynchro(int position) { return {QStringLiteral("setVideoSynchro"), {position}}; }
QmlCall setVolume(int volume) { return {QStringLiteral("setVolume"), {volume}}; }
QmlCall showMusique(const QString &file) { return {QStringLiteral("showMusique"), {file}}; }
QmlCall showCommandPlayeur(int cmd) { return {QStringLiteral("showCommandPlayeur"), {cmd}}; }
QmlCall showSinglePlayeur(bool single) { return {QStringLiteral("showSinglePlayeur"), {single}}; }

QmlCall showCurrentStatus(const QString &status)
{
    return {QStringLiteral("showCurrentStatus"), {status}};
}

QmlCall showCurrentIndicePlayer(int indice)
{
    // The index goes as text, so 3 is sent as "3".
    return {QStringLiteral("showCurrentIndicePlayer"), {QString::number(indice)}};
}

QmlCall showCurrentDateDayOfWeek(const QDate &date)
{
    return {QStringLiteral("showCurrentDateDayOfWeek"), {QString::number(date.dayOfWeek())}};
}

QmlCall showLocalSizeEcran(const QString &rotation, const QString &width, const QString &height,
                           const QStringList &zones, const QString &marque,
                           const QString &interaction, const QString &ecranLed)
{
    // "PLAYER" is always the sixth argument, between marque and interaction.
    return {QStringLiteral("showLocalSizeEcran"),
            {rotation, width, height, zones, marque, QStringLiteral("PLAYER"), interaction, ecranLed}};
}

QmlCall showLocalSiteWebTactile(const QString &url, const QString &timeout)
{
    return {QStringLiteral("showLocalSiteWebTactile"), {url, timeout}};
}

int zoneOf(const QStringList &zones, int i)
{
    const QString zone = at(zones, i);
    // Only a single character from '1' to '4' counts, so "3" gives 3, while "01", "5" or an empty
    // entry give 1.
    if (zone.size() == 1 && zone.at(0) >= QLatin1Char('1') && zone.at(0) <= QLatin1Char('4'))
        return zone.at(0).digitValue();
    return 1;
}

QString mediaAddress(const QString &path)
{
    QString bare = path;
    // The prefix is removed only to test for emptiness. The returned address uses the path
    // unchanged, so "VARNELLE/a.jpg" becomes the file URL of dataPath("VARNELLE/a.jpg").
    bare.remove(QStringLiteral("VARNELLE/"));
    if (bare.isEmpty())
        return QString();
    if (path.contains(QLatin1String("://")))
        return path;
    return QUrl::fromLocalFile(dataPath(path)).toString();
}

QString convertDate(const QString &date)
{
    // Characters are taken by position with no check of the separators: 6 to 9, then 3 to 4, then
    // 0 to 1. An empty text therefore gives ",,".
    return date.mid(6, 4) + QLatin1Char(',') + date.mid(3, 2) + QLatin1Char(',') + date.mid(0, 2);
}

QString convertTime(const QString &time)
{
    // Every colon becomes a comma, so "hh:mm:ss" becomes "hh,mm,ss" as well.
    return QString(time).replace(QLatin1Char(':'), QLatin1Char(','));
}

QmlCalls media(const MediaLists &lists, const QStringList &zones)
{
    // These are the lists of showLocalMediaEcranNV2 in argument order, and Count is their number.
    enum { Enable, Type, Delay, Video, Image, Opacity, Txt, Nom, Count };
    ZoneParts parts(Count);
    std::array<bool, kZones> used{};
    // The type list decides how many slides there are, and a missing enable entry counts as "ON".
    for (int i = 0; i < lists.type.size(); ++i) {
        const int z = zoneOf(zones, i);
        used[z - 1] = true;
        parts.of(z, Enable).append(i < lists.enable.size() ? lists.enable.at(i) : QStringLiteral("ON"));
        parts.of(z, Type).append(lists.type.at(i));
        // Lists read at every slide: a short one gives an empty entry so
        // that the zone's lists stay parallel.
        parts.of(z, Delay).append(at(lists.delay, i));
        // A missing video, image or text entry gives an empty address, since mediaAddress returns
        // empty for an empty path.
        parts.of(z, Video).append(mediaAddress(at(lists.video, i)));
        parts.of(z, Image).append(mediaAddress(at(lists.image, i)));
        parts.of(z, Opacity).append(at(lists.opacity, i));
        parts.of(z, Txt).append(mediaAddress(at(lists.txt, i)));
        parts.of(z, Nom).append(at(lists.nomAffiche, i));
    }
    QmlCalls calls;
    // Zone 1 is sent even when no slide uses it, so it then gets empty lists. All media calls come
    // before all next-media calls.
    for (int z = 1; z <= kZones; ++z) {
        if (z == 1 || used[z - 1])
            calls.append({zoneName(QStringLiteral("showLocalMediaEcran"), z, QStringLiteral("V2")), parts.args(z)});
    }
    for (int z = 1; z <= kZones; ++z) {
        if (z == 1 || used[z - 1])
            calls.append({zoneName(QStringLiteral("showNextMediaEcran"), z, QString()), {}});
    }
    return calls;
}

QmlCalls dateTime(const DateTimeLists &lists, const QStringList &zones)
{
    // The ten lists are the first date pair (0 to 1), the first time pair (2 to 3), the second
    // date pair (4 to 5), the second time pair (6 to 7), then the two weekday lists (8 and 9).
    ZoneParts parts(10);
    // The start list drives the loop. A start that playertext::isNone accepts puts "NULL" in both
    // parts. Otherwise both entries are converted, and a missing end entry gives ",," for dates or
    // an empty time.
    auto datePair = [&](const QStringList &start, const QStringList &end, int list, bool dates) {
        for (int i = 0; i < start.size(); ++i) {
            const int z = zoneOf(zones, i);
            const QString from = start.at(i);
            const QString to = at(end, i);
            if (playertext::isNone(from)) {
                parts.of(z, list).append(kNull);
                parts.of(z, list + 1).append(kNull);
            } else {
                parts.of(z, list).append(dates ? convertDate(from) : convertTime(from));
                parts.of(z, list + 1).append(dates ? convertDate(to) : convertTime(to));
            }
        }
    };
    // Weekday entries pass through unchanged, except that values isNone accepts become "NULL".
    auto days = [&](const QStringList &list, int index) {
        for (int i = 0; i < list.size(); ++i)
            parts.of(zoneOf(zones, i), index).append(playertext::isNone(list.at(i)) ? kNull : list.at(i));
    };
    datePair(lists.dateDebut, lists.dateFin, 0, true);
    datePair(lists.timeDebut, lists.timeFin, 2, false);
    datePair(lists.dateDebut2, lists.dateFin2, 4, true);
    datePair(lists.timeDebut2, lists.timeFin2, 6, false);
    days(lists.dayOfWeek, 8);
    days(lists.dayOfWeek2, 9);

    QmlCalls calls;
    // All four zones are sent even when unused, so a zone without slides gets ten empty lists.
    for (int z = 1; z <= kZones; ++z)
        calls.append({zoneName(QStringLiteral("showDateTimeEcran"), z, QString()), parts.args(z)});
    return calls;
}

QmlCalls family(const QString &prefix, const QStringList &types,
                const QList<QStringList> &values, const QStringList &zones)
{
    // Part 0 holds the types, and value list l goes to part l + 1.
    ZoneParts parts(values.size() + 1);
    std::array<bool, kZones> used{};
    for (int i = 0; i < types.size(); ++i) {
        const int z = zoneOf(zones, i);
        used[z - 1] = true;
        parts.of(z, 0).append(types.at(i));
        for (int l = 0; l < values.size(); ++l) {
            // Missing entries are skipped, not padded. With three typed slides and a value list of
            // two, that zone's part for the list holds one entry fewer than its type part.
            if (i < values.at(l).size())
                parts.of(z, l + 1).append(values.at(l).at(i));
        }
    }
    QmlCalls calls;
    for (int z = 1; z <= kZones; ++z) {
        if (z == 1 || used[z - 1])
            calls.append({zoneName(prefix, z, QString()), parts.args(z)});
    }
    return calls;
}

QmlCalls pageWeb(const QStringList &types, const QStringList &addresses,
                 const QStringList &refresh, const QStringList &scripts, const QStringList &zones)
{
    // Argument order: type, address, refresh, script.
    ZoneParts parts(4);
    std::array<bool, kZones> used{};
    for (int i = 0; i < types.size(); ++i) {
        const int z = zoneOf(zones, i);
        used[z - 1] = true;
        parts.of(z, 0).append(types.at(i));
        // Address and script are added together, and only when both lists reach slide i. Refresh
        // is added on its own, so parts 1 to 3 may be shorter than the type part.
        if (i < scripts.size() && i < addresses.size()) {
            parts.of(z, 1).append(addresses.at(i));
            parts.of(z, 3).append(scripts.at(i));
        }
        if (i < refresh.size())
            parts.of(z, 2).append(refresh.at(i));
    }
    QmlCalls calls;
    for (int z = 1; z <= kZones; ++z) {
        if (z == 1 || used[z - 1])
            calls.append({zoneName(QStringLiteral("showLocalPageWebEcran"), z, QString()), parts.args(z)});
    }
    return calls;
}

// Only indices present in both lists are checked, and entries past the shorter list stay as they
// are.
QStringList fillMeteo(const QStringList &values, const QStringList &types, const QString &fill)
{
    QStringList result = values;
    for (int i = 0; i < types.size() && i < result.size(); ++i) {
        if (types.at(i) == QLatin1String("WIDGETMETEO") && result.at(i).isEmpty())
            result[i] = fill;
    }
    return result;
}

} // namespace screencalls
