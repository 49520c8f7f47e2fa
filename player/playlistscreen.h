#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

struct PlayerRecord;

// Slide index, video position and elapsed time of the four zones, in the
// order indexEcran1..4, positionVideoEcran1..4, tempsEcouleEcran1..4.
using ZoneValues = std::array<int, 12>;

// The screen calls the playlist scheduler makes. The player implements them
// on its QML root; the per-zone show calls take the prepared copy of the
// record being shown and answer whether the call went through.
class PlaylistScreen
{
public:
    virtual ~PlaylistScreen() = default;

    virtual void qmlInit() = 0;
    virtual void statusPlayer() = 0;
    virtual ZoneValues zoneValues() = 0;
    virtual void setZoneValues(const ZoneValues &values) = 0;
    virtual void setTicketVisible(bool visible) = 0;

    virtual void setPlaylistSlide(int cmd, int slide, bool nextMedia) = 0;
    virtual void showCommandPlayeur(int cmd) = 0;
    virtual void setBoucleUnique() = 0;
    virtual void setBacheImage(bool active) = 0;
    virtual void showCurrentDateDayOfWeek(const QString &dayOfWeek) = 0;
    virtual void showCurrentIndicePlayer(const QString &indice) = 0;
    virtual void showMusique(const QString &file) = 0;
    virtual void setActiveRadio() = 0;
    virtual bool showLocalSiteWebTactile(const QString &url, const QString &timeout) = 0;

    // Start of a reload, before the files are read: generated pictures and
    // news removed, platform, data folder and web-app address sent.
    virtual void prepareReload() = 0;
    // Weather towns and postal codes filled, special web addresses resolved.
    virtual void prepareShownLists(PlayerRecord &shown) = 0;
    // The player's own size, for players that give no screen size.
    virtual QSize playerSize() = 0;
    // Address of the touch web view's waiting picture.
    virtual QString waitingPageUrl() = 0;

    virtual bool showLocalSizeEcran(const QString &rotation, const QString &width, const QString &height,
                                    const QStringList &zones, const QString &marque, const QString &manager,
                                    const QString &interaction, const QString &ecranLed) = 0;
    virtual bool showLocalMeteo(const PlayerRecord &shown) = 0;
    virtual bool showDateTime(const PlayerRecord &shown) = 0;
    virtual bool showLocalText(const PlayerRecord &shown) = 0;
    virtual bool showLocalFlashCode(const PlayerRecord &shown) = 0;
    virtual bool showLocalAvalanches(const PlayerRecord &shown) = 0;
    virtual bool showLocalTransports(const PlayerRecord &shown) = 0;
    virtual bool showLocalAffluence(const PlayerRecord &shown) = 0;
    virtual bool showLocalPageWeb(const PlayerRecord &shown) = 0;
    virtual void setRssList(const PlayerRecord &shown) = 0;
    // The media lists of the four zones, then their start.
    virtual bool showLocalMediaV2(const PlayerRecord &shown) = 0;
};
