/*
 * Builds the zone-1 poster list of a player record from its per-slide lists, holds the table that
 * ties each per-slide file key to the list it fills, and converts a zone geometry between its text
 * form and four integers. The table's order follows the record's fields. rebuildAffiches reads the
 * lists by slide index, so it must run after they are filled.
 */
#include "playerrecord.h"

const std::array<PlayerRecord::SlideKey, 33> &PlayerRecord::slideKeys()
{
    // A function-local static built on the first call, so every caller gets the same table; each
    // pair names a file key and the member list that key fills.
    static const std::array<SlideKey, 33> keys = {{
        {"SLIDEENABLE", &PlayerRecord::SLIDEENABLE},
        {"SLIDETYPE", &PlayerRecord::SLIDETYPE},
        {"SLIDEDELAY", &PlayerRecord::SLIDEDELAY},
        {"SLIDEOPACITY", &PlayerRecord::SLIDEOPACITY},
        {"DATEDEBUT", &PlayerRecord::DATEDEBUT},
        {"HEUREDEBUT", &PlayerRecord::HEUREDEBUT},
        {"DATEFIN", &PlayerRecord::DATEFIN},
        {"HEUREFIN", &PlayerRecord::HEUREFIN},
        {"DATEDEBUT1", &PlayerRecord::DATEDEBUT1},
        {"DATEFIN1", &PlayerRecord::DATEFIN1},
        {"HEUREDEBUT1", &PlayerRecord::HEUREDEBUT1},
        {"HEUREFIN1", &PlayerRecord::HEUREFIN1},
        {"JOURSSEMAINE", &PlayerRecord::JOURSSEMAINE},
        {"JOURSSEMAINE1", &PlayerRecord::JOURSSEMAINE1},
        {"NUMEROECRAN", &PlayerRecord::NUMEROECRAN},
        {"SLIDERSSADRESSE", &PlayerRecord::SLIDERSSADRESSE},
        {"SLIDERSSDELAY", &PlayerRecord::SLIDERSSDELAY},
        {"WIDGETMETEOCITY", &PlayerRecord::WIDGETMETEOCITY},
        {"WIDGETMETEOLANGUE", &PlayerRecord::WIDGETMETEOLANGUE},
        {"WIDGETMETEOZIP", &PlayerRecord::WIDGETMETEOZIP},
        {"SLIDENAMEIMAGE", &PlayerRecord::SLIDENAMEIMAGE},
        {"SLIDENAMEVIDEO", &PlayerRecord::SLIDENAMEVIDEO},
        {"SLIDENAMETXT", &PlayerRecord::SLIDENAMETXT},
        {"WIDGETTEXTDEFIL", &PlayerRecord::WIDGETTEXTDEFIL},
        {"WIDGETTEXTCOLOR", &PlayerRecord::WIDGETTEXTCOLOR},
        {"WIDGETTEXTBACKGROUNDCOLOR", &PlayerRecord::WIDGETTEXTBACKGROUNDCOLOR},
        {"WIDGETURLFLASHCODE", &PlayerRecord::WIDGETURLFLASHCODE},
        {"SLIDERWEBAVALANCHES", &PlayerRecord::SLIDERWEBAVALANCHES},
        {"SLIDERURLTRANSPORTS", &PlayerRecord::SLIDERURLTRANSPORTS},
        {"SLIDERIDAFFLUENCE", &PlayerRecord::SLIDERIDAFFLUENCE},
        {"SLIDERWEBADRESSE", &PlayerRecord::SLIDERWEBADRESSE},
        {"SLIDERWEBREFRESH", &PlayerRecord::SLIDERWEBREFRESH},
        {"NOMAFFICHE", &PlayerRecord::NOMAFFICHE},
    }};
    return keys;
}

void PlayerRecord::rebuildAffiches()
{
    listAffiches.clear();
    // Only slides whose NUMEROECRAN is exactly "1" count. A slide index beyond the end of any of
    // the five lists used below is skipped rather than read.
    for (int i = 0; i < NUMEROECRAN.size(); ++i) {
        if (NUMEROECRAN.at(i) != QLatin1String("1"))
            continue;
        if (i >= NOMAFFICHE.size() || i >= SLIDETYPE.size() || i >= SLIDEDELAY.size()
            || i >= SLIDENAMEIMAGE.size() || i >= SLIDENAMEVIDEO.size())
            continue;
        // Example: type "Image", delay "10", name "Promo" and image "a.jpg" give
        // "Image-10-Promo-a.jpg". An image wins over a video, and with neither the entry ends in
        // "-".
        QString entry = SLIDETYPE.at(i) + '-' + SLIDEDELAY.at(i) + '-' + NOMAFFICHE.at(i) + '-';
        if (!SLIDENAMEIMAGE.at(i).isEmpty())
            entry += SLIDENAMEIMAGE.at(i);
        else if (!SLIDENAMEVIDEO.at(i).isEmpty())
            entry += SLIDENAMEVIDEO.at(i);
        listAffiches.append(entry);
    }
}

bool ZoneGeometry::fromText(const QString &text, ZoneGeometry *zone)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    // Exactly four parts are needed; "-5-0-100-100" splits into five, the first one empty, so a
    // negative value is refused.
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return false;
    }
    // The fields are written only after all four parts have parsed, so a failure never leaves
    // *zone half-changed.
    zone->x = values[0];
    zone->y = values[1];
    zone->width = values[2];
    zone->height = values[3];
    return true;
}

QString ZoneGeometry::toText() const
{
    // The inverse of fromText: x 10, y 20, width 50 and height 40 give "10-20-50-40".
    return QStringLiteral("%1-%2-%3-%4").arg(x).arg(y).arg(width).arg(height);
}
