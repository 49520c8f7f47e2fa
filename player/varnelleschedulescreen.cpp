/*
 * Adapts the player to the scheduler's screen interface. Each method forwards to the Varnelle it
 * points at, either by calling a player method or by going straight to the player's QmlScreen. The
 * PlayerRecord overloads unpack the record's field lists into the player's long show methods, in
 * the argument order those methods expect, and return the player's bool unchanged. The site and
 * size overloads always return true. Zone values move as a fixed block of twelve QML properties.
 */
#include "varnelleschedulescreen.h"

#include "classversion.h"
#include "clock.h"
#include "devicesettings.h"
#include "paramstore.h"
#include "screencalls.h"
#include "varnelle.h"

namespace {

// The order fixes what each ZoneValues slot means: 0 to 3 are the screen indexes, 4 to 7 the video
// positions and 8 to 11 the elapsed times, so values[5] is positionVideoEcran2. zoneValues and
// setZoneValues both walk this table, so reordering it reorders the meaning of any saved
// ZoneValues.
const char *const kZoneProperties[12] = {
    "indexEcran1",         "indexEcran2",         "indexEcran3",         "indexEcran4",
    "positionVideoEcran1", "positionVideoEcran2", "positionVideoEcran3", "positionVideoEcran4",
    "tempsEcouleEcran1",   "tempsEcouleEcran2",   "tempsEcouleEcran3",   "tempsEcouleEcran4",
};

} // namespace

void VarnelleScheduleScreen::qmlInit() { m_player->qmlInit(); }
void VarnelleScheduleScreen::statusPlayer() { m_player->screen().call(screencalls::statusPlayer()); }

// values{} value-initialises all slots before the loop reads each property from the screen as an
// int.
ZoneValues VarnelleScheduleScreen::zoneValues()
{
    ZoneValues values{};
    for (int i = 0; i < 12; ++i)
        values[i] = m_player->screen().intProperty(kZoneProperties[i]);
    return values;
}

// Writes the slots back in the same table order, so passing in a result of zoneValues() restores
// the same twelve properties.
void VarnelleScheduleScreen::setZoneValues(const ZoneValues &values)
{
    for (int i = 0; i < 12; ++i)
        m_player->screen().setProperty(kZoneProperties[i], values[i]);
}

void VarnelleScheduleScreen::setTicketVisible(bool visible) { m_player->setTicketVisible(visible); }

void VarnelleScheduleScreen::setPlaylistSlide(int cmd, int slide, bool nextMedia)
{
    m_player->setPlaylistSlide(cmd, slide, nextMedia);
}

void VarnelleScheduleScreen::showCommandPlayeur(int cmd) { m_player->showCommandPlayeur(cmd); }
void VarnelleScheduleScreen::setBoucleUnique() { m_player->setBoucleUnique(); }
void VarnelleScheduleScreen::setBacheImage(bool active) { m_player->setBacheImage(active); }
// The string argument is ignored; the date comes from korvo::now() at the moment of the call.
void VarnelleScheduleScreen::showCurrentDateDayOfWeek(const QString &)
{
    m_player->screen().call(screencalls::showCurrentDateDayOfWeek(korvo::now().date()));
}

// QString::toInt returns 0 for text that is not a number, so an index of "abc" is shown as 0.
void VarnelleScheduleScreen::showCurrentIndicePlayer(const QString &indice)
{
    m_player->showCurrentIndicePlayer(indice.toInt());
}

void VarnelleScheduleScreen::showMusique(const QString &file) { m_player->showMusique(file); }
void VarnelleScheduleScreen::setActiveRadio()
{
    // The radio plays the address the scheduler took from the web-app text.
    m_player->setUrlRadio(m_player->scheduler()->urlRadio());
    m_player->screen().call(screencalls::setActiveRadio());
}

bool VarnelleScheduleScreen::showLocalSiteWebTactile(const QString &url, const QString &timeout)
{
    m_player->showLocalSiteWebTactile(url, timeout);
    return true;
}

// The web-app URL is read from a local ParamStore loaded with the ALL selector, not from the
// player's m_topStore, so the player's stores are not touched here.
void VarnelleScheduleScreen::prepareReload()
{
    m_player->removePngFiles();
    m_player->setSystemProduct();
    m_player->setSystemPath();
    ParamStore top;
    top.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), {QStringLiteral("ALL")});
    m_player->setUrlSiteWeb(top.value(QStringLiteral("WEBAPPURL")));
    m_player->clearRssFolder();
}

void VarnelleScheduleScreen::prepareShownLists(PlayerRecord &shown)
{
    shown.WIDGETMETEOCITY = m_player->fillMeteoCity(shown.WIDGETMETEOCITY, shown.SLIDETYPE);
    shown.WIDGETMETEOZIP = m_player->fillMeteoZip(shown.WIDGETMETEOZIP, shown.SLIDETYPE);
    shown.SLIDERWEBADRESSE = m_player->resolveSpecialUrls(shown.SLIDERWEBADRESSE);
}

// Returns QWidget::size() of the dialog, not Varnelle::playerSize(), which is built from the
// stored width and height.
QSize VarnelleScheduleScreen::playerSize() { return m_player->size(); }

// withoutTrailingSlash strips the domain's trailing slash before the path is appended, so a domain
// ending in a slash does not produce a double slash; the device setting, when present, takes
// precedence over this default.
QString VarnelleScheduleScreen::waitingPageUrl()
{
    return deviceSetting(QStringLiteral("WEBAPP_WAITING_PICTURE"),
                         withoutTrailingSlash(classVersion::NomDeDomaineProduction()) + QStringLiteral("/Download/Patientez.jpg"));
}

// The unnamed sixth argument is dropped; the player takes seven values, and the interaction
// argument goes into its touch-management slot.
bool VarnelleScheduleScreen::showLocalSizeEcran(const QString &rotation, const QString &width,
                                                const QString &height, const QStringList &zones,
                                                const QString &marque, const QString &,
                                                const QString &interaction, const QString &ecranLed)
{
    m_player->showLocalSizeEcran(rotation, width, height, zones, marque, interaction, ecranLed);
    return true;
}

bool VarnelleScheduleScreen::showLocalMeteo(const PlayerRecord &s)
{
    return m_player->showLocalMeteo(s.SLIDETYPE, s.SLIDEDELAY, s.WIDGETMETEOCITY, s.WIDGETMETEOLANGUE,
                                    s.WIDGETMETEOZIP, s.NUMEROECRAN);
}

// The record's plain fields form the first window, and its fields ending in 1 go into the player's
// second window and second day-of-week list.
bool VarnelleScheduleScreen::showDateTime(const PlayerRecord &s)
{
    return m_player->showDateTime(s.DATEDEBUT, s.DATEFIN, s.HEUREDEBUT, s.HEUREFIN, s.DATEDEBUT1, s.DATEFIN1,
                                  s.HEUREDEBUT1, s.HEUREFIN1, s.JOURSSEMAINE, s.JOURSSEMAINE1, s.NUMEROECRAN);
}

bool VarnelleScheduleScreen::showLocalText(const PlayerRecord &s)
{
    return m_player->showLocalText(s.SLIDETYPE, s.SLIDEDELAY, s.WIDGETTEXTDEFIL, s.WIDGETTEXTCOLOR,
                                   s.WIDGETTEXTBACKGROUNDCOLOR, s.NUMEROECRAN);
}

bool VarnelleScheduleScreen::showLocalFlashCode(const PlayerRecord &s)
{
    return m_player->showLocalFlashCode(s.SLIDETYPE, s.SLIDEDELAY, s.WIDGETURLFLASHCODE, s.NUMEROECRAN);
}

bool VarnelleScheduleScreen::showLocalAvalanches(const PlayerRecord &s)
{
    return m_player->showLocalAvalanches(s.SLIDETYPE, s.SLIDEDELAY, s.SLIDERWEBAVALANCHES, s.NUMEROECRAN);
}

bool VarnelleScheduleScreen::showLocalTransports(const PlayerRecord &s)
{
    return m_player->showLocalTransports(s.SLIDETYPE, s.SLIDEDELAY, s.SLIDERURLTRANSPORTS, s.NUMEROECRAN);
}

bool VarnelleScheduleScreen::showLocalAffluence(const PlayerRecord &s)
{
    return m_player->showLocalAffluence(s.SLIDETYPE, s.SLIDEDELAY, s.SLIDERIDAFFLUENCE, s.NUMEROECRAN);
}

bool VarnelleScheduleScreen::showLocalPageWeb(const PlayerRecord &s)
{
    return m_player->showLocalPageWeb(s.SLIDETYPE, s.SLIDERWEBADRESSE, s.SLIDERWEBREFRESH, s.SLIDENAMEIMAGE,
                                      s.SLIDENAMETXT, s.NUMEROECRAN);
}

void VarnelleScheduleScreen::setRssList(const PlayerRecord &shown)
{
    // NUMEROECRAN is passed as the zones list, and SLIDERSSREFRESH and SLIDERSSMAXITEM are passed
    // as the two single strings refreshText and itemCountText.
    m_player->setRssList(shown.SLIDETYPE, shown.NUMEROECRAN, shown.SLIDERSSADRESSE, shown.SLIDERSSDELAY,
                         shown.SLIDERSSREFRESH, shown.SLIDERSSMAXITEM);
}

bool VarnelleScheduleScreen::showLocalMediaV2(const PlayerRecord &s)
{
    // SLIDENAMEVIDEO is passed as the video list and SLIDENAMEIMAGE as the image list.
    return m_player->showLocalMediaV2(s.SLIDEENABLE, s.SLIDETYPE, s.SLIDEDELAY, s.SLIDENAMEVIDEO, s.SLIDENAMEIMAGE,
                                      s.SLIDEOPACITY, s.SLIDENAMETXT, s.NOMAFFICHE, s.NUMEROECRAN);
}
