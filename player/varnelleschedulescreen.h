#pragma once

#include "playlistscreen.h"

class Varnelle;

// The playlist scheduler's screen calls made through the player's own
// operations on its QML root.
class VarnelleScheduleScreen : public PlaylistScreen
{
public:
    explicit VarnelleScheduleScreen(Varnelle *player) : m_player(player) {}

    void qmlInit() override;
    void statusPlayer() override;
    ZoneValues zoneValues() override;
    void setZoneValues(const ZoneValues &values) override;
    void setTicketVisible(bool visible) override;
    void setPlaylistSlide(int cmd, int slide, bool nextMedia) override;
    void showCommandPlayeur(int cmd) override;
    void setBoucleUnique() override;
    void setBacheImage(bool active) override;
    void showCurrentDateDayOfWeek(const QString &dayOfWeek) override;
    void showCurrentIndicePlayer(const QString &indice) override;
    void showMusique(const QString &file) override;
    void setActiveRadio() override;
    bool showLocalSiteWebTactile(const QString &url, const QString &timeout) override;
    void prepareReload() override;
    void prepareShownLists(PlayerRecord &shown) override;
    QSize playerSize() override;
    QString waitingPageUrl() override;
    bool showLocalSizeEcran(const QString &rotation, const QString &width, const QString &height,
                            const QStringList &zones, const QString &marque, const QString &manager,
                            const QString &interaction, const QString &ecranLed) override;
    bool showLocalMeteo(const PlayerRecord &shown) override;
    bool showDateTime(const PlayerRecord &shown) override;
    bool showLocalText(const PlayerRecord &shown) override;
    bool showLocalFlashCode(const PlayerRecord &shown) override;
    bool showLocalAvalanches(const PlayerRecord &shown) override;
    bool showLocalTransports(const PlayerRecord &shown) override;
    bool showLocalAffluence(const PlayerRecord &shown) override;
    bool showLocalPageWeb(const PlayerRecord &shown) override;
    void setRssList(const PlayerRecord &shown) override;
    bool showLocalMediaV2(const PlayerRecord &shown) override;

private:
    Varnelle *m_player;
};
