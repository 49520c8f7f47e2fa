#pragma once

#include "qmlscreen.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The calls the player makes into its screen, with the argument order and
// types the root functions expect, and the per-zone split of slide lists.
// Pure: nothing here touches the screen or the disk (except dataPath for
// media addresses).
namespace screencalls {

QmlCall init();
QmlCall initStop();
QmlCall restart();
QmlCall startTactile();
QmlCall showTouchEcran();
QmlCall statusPlayer();
QmlCall setPlaylistSlide(int indexCmd, int indexSlide, bool nextMedia);
QmlCall setBacheImage(bool active);
QmlCall setBoucleUnique();
QmlCall setActiveRadio();
QmlCall setVideoSynchro(int position);
QmlCall setVolume(int volume);
QmlCall showMusique(const QString &file);
QmlCall showCommandPlayeur(int cmd);
QmlCall showSinglePlayeur(bool single);
QmlCall showCurrentStatus(const QString &status);
QmlCall showCurrentIndicePlayer(int indice);
// Weekday of `date`, "1" (Monday) to "7" (Sunday).
QmlCall showCurrentDateDayOfWeek(const QDate &date);
QmlCall showLocalSizeEcran(const QString &rotation, const QString &width, const QString &height,
                           const QStringList &zones, const QString &marque,
                           const QString &interaction, const QString &ecranLed);
QmlCall showLocalSiteWebTactile(const QString &url, const QString &timeout);

// Zone number of slide i: "1" to "4"; anything else, or a missing entry, is "1".
int zoneOf(const QStringList &zones, int i);

// Media address of a path relative to the data folder: empty when the path
// holds nothing but "VARNELLE/", unchanged when it is a stream ("://"), else
// the file URL of the file in the data folder.
QString mediaAddress(const QString &path);
// "dd/MM/yyyy" to "yyyy,MM,dd" by position.
QString convertDate(const QString &date);
// "hh:mm" to "hh,mm".
QString convertTime(const QString &time);

struct MediaLists
{
    QStringList enable, type, delay, video, image, opacity, txt, nomAffiche;
};
// showLocalMediaEcranNV2 per zone, then showNextMediaEcranN.
QmlCalls media(const MediaLists &lists, const QStringList &zones);

struct DateTimeLists
{
    QStringList dateDebut, dateFin, timeDebut, timeFin;
    QStringList dateDebut2, dateFin2, timeDebut2, timeFin2;
    QStringList dayOfWeek, dayOfWeek2;
};
// showDateTimeEcran1 to 4, always all four.
QmlCalls dateTime(const DateTimeLists &lists, const QStringList &zones);

// A widget or news-feed family: `prefix` + N gets, per zone, the type part
// followed by the part of each value list. A value list shorter than the
// type list gives nothing for the slides it lacks.
QmlCalls family(const QString &prefix, const QStringList &types,
                const QList<QStringList> &values, const QStringList &zones);

// showLocalPageWebEcranN: `scripts` holds the page script of every slide
// that has an address, image and text entry (empty where the address is).
QmlCalls pageWeb(const QStringList &types, const QStringList &addresses,
                 const QStringList &refresh, const QStringList &scripts, const QStringList &zones);

// Weather step: an empty entry of a "WIDGETMETEO" slide takes `fill`.
QStringList fillMeteo(const QStringList &values, const QStringList &types, const QString &fill);

} // namespace screencalls
