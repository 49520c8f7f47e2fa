#pragma once

#include "playerrecord.h"

#include <QSize>
#include <QString>

// Conversions made on the copy of a player record each time it is shown; the
// record itself keeps the file text.
namespace showingprep {

// Every part of the picture, video and text-picture lists gets "VARNELLE/".
void prefixFiles(PlayerRecord &shown);

// A web slide whose address holds the streaming page prefix, or equals the
// fixed stream address, becomes a video slide playing the stream. An empty
// prefix or address turns its rule off.
void rewriteStreamingLinks(PlayerRecord &shown, const QString &streamingPrefix, const QString &streamAddress);

struct ScreenLayout
{
    QString rotation;
    QString width;
    QString height;
    QString ecranLed; // "OUI" for an LED wall (both dimensions given), else "NON"
};
ScreenLayout screenLayout(const PlayerRecord &shown, const QSize &ownSize);

// CONFIGECRAN "NULL" gives the whole screen; zone numbers other than 1 to 4
// (and missing ones) become "1"; enable and widget lists starting with
// "NULL" become one empty part per slide.
void normaliseLists(PlayerRecord &shown);

// Slides of one showing of a "Haute" player: NBREAFFICHEHAUTE, or all of them
// for "OFF", a text that is not a number, 0, a negative count or more than
// there are.
int nbreAfficheHaute(const QString &text, int slideCount);

// Keeps the slides from `first` (inclusive), at most `count` of them, in
// every per-slide list.
void cutSlides(PlayerRecord &shown, int first, int count);

// True when some slide of SLIDEENABLE is not "OFF".
bool hasPlayableSlide(const PlayerRecord &shown);

// The touch web app of the top player file.
struct WebApp
{
    enum Kind { None, Site, Attente, Radio, Plain };
    Kind kind = None;
    QString url;
    QString timeout;
    QString agencyId; // Attente: the text after "idAgency=", or "1"
};
WebApp parseWebApp(const QString &address, const QString &timeout);

} // namespace showingprep
