#pragma once

#include <QString>
#include <QStringList>

#include <array>

// One accepted player file ("PLAYER.orvik" of a playlist folder), as read.
// Every field holds the raw file text: dates stay "dd/MM/yyyy" and times
// "hh:mm" as the server writes them; the forms the screen wants are made on a
// copy each time the player is shown. Per-slide lists are split on "|" with
// empty parts kept; an absent key gives ["NULL"].
struct PlayerRecord
{
    // Per-slide lists.
    QStringList SLIDEENABLE;
    QStringList SLIDETYPE;
    QStringList SLIDEDELAY;
    QStringList SLIDEOPACITY;
    QStringList DATEDEBUT;
    QStringList HEUREDEBUT;
    QStringList DATEFIN;
    QStringList HEUREFIN;
    QStringList DATEDEBUT1;
    QStringList DATEFIN1;
    QStringList HEUREDEBUT1;
    QStringList HEUREFIN1;
    QStringList JOURSSEMAINE;
    QStringList JOURSSEMAINE1;
    QStringList NUMEROECRAN;
    QStringList SLIDERSSADRESSE;
    QStringList SLIDERSSDELAY;
    QStringList WIDGETMETEOCITY;
    QStringList WIDGETMETEOLANGUE;
    QStringList WIDGETMETEOZIP;
    QStringList SLIDENAMEIMAGE;
    QStringList SLIDENAMEVIDEO;
    QStringList SLIDENAMETXT;
    QStringList WIDGETTEXTDEFIL;
    QStringList WIDGETTEXTCOLOR;
    QStringList WIDGETTEXTBACKGROUNDCOLOR;
    QStringList WIDGETURLFLASHCODE;
    QStringList SLIDERWEBAVALANCHES;
    QStringList SLIDERURLTRANSPORTS;
    QStringList SLIDERIDAFFLUENCE;
    QStringList SLIDERWEBADRESSE;
    QStringList SLIDERWEBREFRESH;
    QStringList NOMAFFICHE;

    // Other split lists: one zone geometry text per zone, and the parts of
    // the player's two time windows (start "hh:mm", end "hh:mm", weekdays).
    QStringList CONFIGECRAN;
    QStringList POWERTIME;
    QStringList POWERTIME1;

    QString SLIDERSSREFRESH;
    QString SLIDERSSMAXITEM;
    QString ROTATION2;
    QString ECRANLARGEUR;
    QString ECRANHAUTEUR;
    QString PRIORITE;
    QString DISPLAYNAME;
    QString FREQUENCE;
    QString NBREAFFICHEHAUTE;

    // "type-delay-name-file" for every zone-1 slide (disabled ones too).
    QStringList listAffiches;

    struct SlideKey {
        const char *key;
        QStringList PlayerRecord::*list;
    };
    // The 33 per-slide keys in record order, with the list each one fills.
    static const std::array<SlideKey, 33> &slideKeys();

    // Number of slides: the parts of SLIDEDELAY.
    int slideCount() const { return SLIDEDELAY.size(); }

    // Rebuilds listAffiches from the lists; an index missing from any list
    // it needs leaves that slide out.
    void rebuildAffiches();
};

// One element of the event list: a player whose priority is neither
// "Haute" nor empty nor "NULL".
struct EventEntry
{
    QString description; // the player's DISPLAYNAME
    QString priority;    // the player's PRIORITE
    int playerIndex = -1;

    bool operator==(const EventEntry &other) const
    {
        return description == other.description && priority == other.priority
            && playerIndex == other.playerIndex;
    }
};

// A zone of the screen in percent: "x-y-width-height", "0-0-100-100" being
// the whole screen.
struct ZoneGeometry
{
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;

    // False (and *zone untouched) unless the text is four integers joined by "-".
    static bool fromText(const QString &text, ZoneGeometry *zone);
    QString toText() const;

    bool operator==(const ZoneGeometry &other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};
