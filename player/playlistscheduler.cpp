/*
 * Decides which player record is on screen and when. A rotation walks the loader's records, and
 * each candidate must pass the time-window test before it is shown; interruptions (high priority,
 * ticket, camera, events) take over the screen and later resume the rotated record. The loader
 * supplies the records and the high-priority timer, and the screen receives every show call.
 * Rotation, window test and showing call each other, and ChainScope with the refused set bounds
 * that recursion. Remote slide commands run as a four-step sequence on a 10 ms timer.
 */
#include "playlistscheduler.h"

#include "classversion.h"
#include "clock.h"
#include "devicesettings.h"
#include "paramstore.h"
#include "playertext.h"
#include "playerfileloader.h"
#include "showingprep.h"
#include "timewindows.h"

#include <QTimer>

namespace {

// Priorities the plain rotation skips. These records play only through interruptions, except
// "Evenement", which the rotation takes exclusively while event mode is on.
const QStringList &notRotated()
{
    static const QStringList list{"Haute", "Ticket", "Texte", "Musique", "NFC", "Fusion", "Evenement"};
    return list;
}

// Every entry into the rotation, the window test or the showing opens a
// chain; records refused inside one chain are remembered so that the mutual
// calls end within one turn.
class ChainScope
{
public:
    // Only the outermost scope clears the refused set, so nested entries from refuse,
    // ValidationDeHeure or UpdateVarnelleIndice share one set. The depth is restored on every
    // exit, early returns included.
    ChainScope(int &depth, QSet<int> &refused) : m_depth(depth)
    {
        if (m_depth++ == 0)
            refused.clear();
    }
    ~ChainScope() { --m_depth; }

private:
    int &m_depth;
};

} // namespace

PlaylistScheduler::PlaylistScheduler(PlayerFileLoader *loader, PlaylistScreen *screen, QObject *parent)
    : QObject(parent)
    , m_loader(loader)
    , m_screen(screen)
    , timerStopToPlay(new QTimer(this))
    , timerSetPlaylistSlide(new QTimer(this))
{
    // Command bits, as the logs in slotPlaylistSlide read them: 1 plays the posters and 2 plays
    // the video. LUMEO therefore starts with the video paused, and other brands with both playing.
    mem_command = classVersion::Marque() == QLatin1String("LUMEO") ? 1 : 3;
    timerStopToPlay->setSingleShot(true);
    // After a turn that was too fast, the rotation waits this long before slotStopToPlay resumes
    // it.
    timerStopToPlay->setInterval(60000);
    connect(timerStopToPlay, &QTimer::timeout, this, &PlaylistScheduler::slotStopToPlay);
    // Repeating; each tick runs one step of slotSetPlaylistSlide until step 3 stops it.
    timerSetPlaylistSlide->setInterval(10);
    connect(timerSetPlaylistSlide, &QTimer::timeout, this, &PlaylistScheduler::slotSetPlaylistSlide);
    // A scan that found records restarts at player 0 with no pending interruption.
    connect(m_loader, &PlayerFileLoader::signalShowFirstPlayer, this, [this] {
        m_indicePlayer = 0;
        UpdateVarnelleIndice(0);
        m_indicePlayerInterrompu = -1;
    });
}

void PlaylistScheduler::setStopToPlayInterval(int ms)
{
    timerStopToPlay->setInterval(ms);
}

void PlaylistScheduler::setSlideCommandInterval(int ms)
{
    timerSetPlaylistSlide->setInterval(ms);
}

bool PlaylistScheduler::isInTimeWindow(const QTime &now, const QTime &start, const QTime &end)
{
    return timewindows::isInTimeWindow(now, start, end);
}

int PlaylistScheduler::recordCount() const
{
    return m_loader->records().size();
}

void PlaylistScheduler::emitStatus(int numeroPlaylist, int tempsEcoule)
{
    emit signalStatus(false, numeroPlaylist, m_NumeroAffiche, tempsEcoule, mem_command, m_status.etatVeille,
                      m_status.etatParfum, m_status.volume, m_status.parfum, m_status.lumino);
}

void PlaylistScheduler::followZone1(int slide)
{
    m_NumeroAffiche = slide;
    // While a remote command is pending, the target it set stays put. Otherwise the remembered
    // target tracks what zone 1 shows, so a later command to the current slide counts as
    // unchanged.
    if (!m_commandeChangee) {
        mem_indexPlaylist = m_numeroPlaylist;
        mem_indexSlide = slide;
    }
}

// ---- Reload and showing ----

void PlaylistScheduler::UpdateVarnelle()
{
    playertext::log(QStringLiteral("-----------------UpdateVarnelle()-----------------"));
    // A full reload: rotation, interruption, stop and ticket state are all reset before the scan,
    // so nothing tied to the old records outlives them.
    m_loader->clear();
    m_memIndicePlayerUpdate = -1;
    m_controlPlaylistHaute = 0;
    m_indicePlayerInterrompu = -1;
    stopToPlay = false;
    timerStopToPlay->stop();
    m_ticketAffiche = false;
    m_screen->setTicketVisible(false);
    m_screen->setZoneValues(ZoneValues{});
    mem_command = 3;
    // The first remote command after a reload is only recorded; it does not run the slide
    // sequence.
    uneFoisAuDemarrage = false;
    // Cleared before the scan so that showing player 0 starts a new turn timing.
    m_tourEnCours = false;
    m_screen->prepareReload();
    // When records exist, the scan's signalShowFirstPlayer triggers the showing of player 0.
    m_loader->listPlayerFiles();
    m_screen->setPlaylistSlide(mem_command, 0, false);
    m_started = true;
}

void PlaylistScheduler::restartFromFirst()
{
    m_indicePlayer = 0;
    // Forgetting the last shown index makes UpdateVarnelleIndice show record 0 even if it is
    // already up.
    m_memIndicePlayerUpdate = -1;
    m_indicePlayerInterrompu = -1;
    UpdateVarnelleIndice(0);
}

void PlaylistScheduler::UpdateVarnelleIndice(int indice)
{
    ChainScope chain(m_chainDepth, m_refused);
    // Read by step 1 of slotSetPlaylistSlide, which waits until this call has finished.
    m_changementEnCours = true;
    m_screen->showCurrentDateDayOfWeek(QString::number(korvo::now().date().dayOfWeek()));
    const int count = recordCount();
    // Any out-of-range index falls back to 0, including -1 and every index when there are no
    // records.
    const int i = (indice >= 0 && indice < count) ? indice : 0;
    playertext::log(QStringLiteral("UpdateVarnelleIndice indiceValid=%1 m_memIndicePlayerUpdate%2")
                .arg(i)
                .arg(m_memIndicePlayerUpdate));
    m_numeroPlaylist = i;
    emitStatus(i, 0);

    // Visits to record 0 alternately start and end a turn. Example: a turn that starts at
    // 12:00:00.000 and returns to 0 at 12:00:00.400 lasts 400 ms, so the rotation is halted for
    // timerStopToPlay's interval and the screen is reinitialised, as happens when every record is
    // refused in one pass.
    if (i == 0) {
        if (!m_tourEnCours) {
            m_timerTour = korvo::now();
            m_tourEnCours = true;
        } else {
            const qint64 elapsed = m_timerTour.msecsTo(korvo::now());
            playertext::log(QStringLiteral("Temps du tour (en ms):%1").arg(elapsed));
            // A clock set back is no fast turn.
            if (elapsed >= 0 && elapsed < 1000) {
                playertext::log(QStringLiteral("Relance le playeur dans 60 secondes!!!! "));
                stopToPlay = true;
                // Cleared so that endOfLoop does nothing until slotStopToPlay restarts the
                // rotation.
                m_timeBoucleConnected = false;
                timerStopToPlay->start();
                m_screen->qmlInit();
            }
            m_tourEnCours = false;
        }
    }

    playertext::log(QStringLiteral("UpdateVarnelleIndice indiceValid=%1 stopToPlay=%2").arg(i).arg(stopToPlay));
    // The same index twice in a row is not shown again; callers set m_memIndicePlayerUpdate to -1
    // to force it. A version of 0 skips the showing altogether.
    if (i != m_memIndicePlayerUpdate && !stopToPlay && count > 0) {
        m_memIndicePlayerUpdate = i;
        playertext::log(QStringLiteral("enableLIST.count()=%1 indiceValid=%2").arg(count).arg(i));
        if (m_version != 0)
            showRecord(i);
    }
    m_changementEnCours = false;
}

void PlaylistScheduler::showRecord(int i)
{
    const int count = recordCount();
    if (count == 1)
        m_screen->setBoucleUnique();

    // A copy: the prefixing, link rewriting, normalising and cutting below change only what is
    // shown, never the loader's record, so the next showing starts again from the raw file text.
    PlayerRecord shown = m_loader->records().at(i);
    m_screen->prepareShownLists(shown);
    showingprep::prefixFiles(shown);
    const QString streamingPrefix = deviceSetting(
        QStringLiteral("STREAMING_PAGE_PREFIX"),
        classVersion::NomDeDomaineProduction() + QStringLiteral("/Plandeck/?page=streaming&link="));
    const QString streamAddress = deviceSetting(QStringLiteral("STREAMING_STREAM_ADDRESS"), QString());
    showingprep::rewriteStreamingLinks(shown, streamingPrefix, streamAddress);
    const showingprep::ScreenLayout layout = showingprep::screenLayout(shown, m_screen->playerSize());
    showingprep::normaliseLists(shown);
    const int slides = shown.slideCount();
    m_nbreAffichePlaylistHaute = showingprep::nbreAfficheHaute(shown.NBREAFFICHEHAUTE, slides);

    // Reset first so that a previous "Deroulante" record does not leave the image up.
    m_screen->setBacheImage(false);
    if (shown.PRIORITE == QLatin1String("Haute")) {
        playertext::log(QStringLiteral("Priorite Haute"));
        playertext::log(QStringLiteral("m_nbreAffichePlaylistHaute=%1").arg(m_nbreAffichePlaylistHaute));
        playertext::log(QStringLiteral("m_controlPlaylistHaute=%1").arg(m_controlPlaylistHaute));
        // Each showing of the high-priority record plays the next block of slides. Example: with
        // 10 slides and 3 per showing, blocks start at 0, 3, 6 and 9; then 9+3=12 reaches 10 and
        // the offset wraps to 0.
        showingprep::cutSlides(shown, m_controlPlaylistHaute, m_nbreAffichePlaylistHaute);
        m_controlPlaylistHaute += m_nbreAffichePlaylistHaute;
        if (m_controlPlaylistHaute >= slides)
            m_controlPlaylistHaute = 0;
    } else if (shown.PRIORITE == QLatin1String("Deroulante")) {
        m_screen->setBacheImage(true);
    }

    // With nothing to play, the record is refused and the rotation moves on within this chain.
    if (!showingprep::hasPlayableSlide(shown)) {
        refuse(i);
        return;
    }

    // A failed layout leaves the rest of the record unshown, while the widgets after it only log
    // their failures and carry on.
    if (!m_screen->showLocalSizeEcran(layout.rotation, layout.width, layout.height, shown.CONFIGECRAN,
                                      classVersion::Marque(), QStringLiteral("PLAYER"),
                                      m_loader->interaction(), layout.ecranLed)) {
        playertext::log(QStringLiteral("Erreur: Show SizeEcran"));
        return;
    }
    if (!m_screen->showLocalMeteo(shown))
        playertext::log(QStringLiteral("Erreur: Show Meteo"));
    if (!m_screen->showDateTime(shown))
        playertext::log(QStringLiteral("Erreur: Show DateTime"));
    if (!m_screen->showLocalText(shown))
        playertext::log(QStringLiteral("Erreur: Show Text defilement"));
    if (!m_screen->showLocalFlashCode(shown))
        playertext::log(QStringLiteral("Erreur: Show Flash Code"));
    if (!m_screen->showLocalAvalanches(shown))
        playertext::log(QStringLiteral("Erreur: Show Avalanches"));
    if (!m_screen->showLocalTransports(shown))
        playertext::log(QStringLiteral("Erreur: Show Transports"));
    if (!m_screen->showLocalAffluence(shown))
        playertext::log(QStringLiteral("Erreur: Show Affluence"));
    if (classVersion::System() != QLatin1String("raspbian") && !m_screen->showLocalPageWeb(shown))
        playertext::log(QStringLiteral("Erreur: Show Page Web"));
    m_screen->setRssList(shown);

    // Runs before the media, so that a permanent touch site, once shown, keeps the media zone from
    // loading.
    showWebApp();
    if (!m_webAppPermanente && !m_screen->showLocalMediaV2(shown))
        playertext::log(QStringLiteral("Erreur: Show Media4"));
}

void PlaylistScheduler::showWebApp()
{
    // Permanent only when a "Site" page is actually shown; every other outcome, failures included,
    // lets the media play.
    m_webAppPermanente = false;
    ParamStore top;
    // The top player file is reread at each showing, so its web-app keys take effect without a
    // reload.
    top.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), {QStringLiteral("ALL")});
    const showingprep::WebApp app = showingprep::parseWebApp(top.value(QStringLiteral("WEBAPPURL")),
                                                             top.value(QStringLiteral("WEBAPPTIMEOUT")));
    const QString failed = QStringLiteral("Erreur: Show SiteWebTactile");
    switch (app.kind) {
    case showingprep::WebApp::None:
        break;
    case showingprep::WebApp::Site:
        if (m_screen->showLocalSiteWebTactile(app.url, app.timeout))
            m_webAppPermanente = true;
        else
            playertext::log(failed);
        break;
    case showingprep::WebApp::Attente:
        m_screen->showMusique(QStringLiteral("qrc:/images/Short.mp3"));
        if (!m_screen->showLocalSiteWebTactile(app.url, app.timeout))
            playertext::log(failed);
        playertext::log(QStringLiteral("Déclenchement de Brovast avec l'ID=") + app.agencyId);
        emit signalStartEvents(app.agencyId);
        break;
    case showingprep::WebApp::Radio:
        m_urlRadio = app.url;
        playertext::log(QStringLiteral("Déclenchement de la RADIO à l'adresse ") + m_urlRadio);
        playertext::log(QStringLiteral("--setActiveRadio--"));
        m_screen->setActiveRadio();
        break;
    case showingprep::WebApp::Plain: {
        m_screen->showMusique(QString());
        // On ubuntu, the screen's waiting page replaces the configured address.
        const QString url = classVersion::System() == QLatin1String("ubuntu") ? m_screen->waitingPageUrl() : app.url;
        if (!m_screen->showLocalSiteWebTactile(url, app.timeout))
            playertext::log(failed);
        break;
    }
    }
}

// ---- Rotation and windows ----

void PlaylistScheduler::endOfLoop()
{
    // The flag gates the rotation. It is cleared while a step is in progress or the player is
    // halted, so end-of-loop notices arriving in those states are dropped.
    if (m_timeBoucleConnected)
        slotTempsBoucle();
}

void PlaylistScheduler::slotTempsBoucle()
{
    ChainScope chain(m_chainDepth, m_refused);
    // Cleared first so that an end of loop during the nested showing cannot start a second step;
    // it is set again below unless the player is halted.
    m_timeBoucleConnected = false;
    playertext::log(QStringLiteral("*** Nous passons au player suivant ***"));
    const QList<PlayerRecord> &records = m_loader->records();
    const int count = records.size();
    bool evenement = false;

    if (m_indicePlayerInterrompu == -1) {
        // Advance cyclically: the last index wraps to 0.
        m_indicePlayer = (m_indicePlayer >= count - 1) ? 0 : m_indicePlayer + 1;
        m_screen->showCurrentIndicePlayer(QString::number(m_indicePlayer));
        // In event mode only "Evenement" records qualify; otherwise any priority outside
        // notRotated does, an empty one included.
        auto eligible = [&](int k) {
            const QString &priority = records.at(k).PRIORITE;
            return m_modeEvenement ? priority == QLatin1String("Evenement") : !notRotated().contains(priority);
        };
        int found = -1;
        // The search runs from the advanced index to the end, then from 0. Example: with
        // priorities Normal, Haute, Ticket, Normal and current index 0, the index advances to 1,
        // skips 1 and 2 and picks 3. With nothing eligible, the index becomes 0.
        for (int k = m_indicePlayer; k < count && found < 0; ++k) {
            if (eligible(k))
                found = k;
        }
        for (int k = 0; k < count && found < 0; ++k) {
            if (eligible(k))
                found = k;
        }
        m_indicePlayer = found < 0 ? 0 : found;
        evenement = found >= 0 && records.at(found).PRIORITE == QLatin1String("Evenement");

        if (m_refused.contains(m_indicePlayer)) {
            // Back at a record this chain refused: record 0 passes any window.
            if (m_refused.contains(0)) {
                playertext::log(QStringLiteral("Aucun player ne peut etre joue, la rotation s'arrete"));
                if (!stopToPlay)
                    m_timeBoucleConnected = true;
                return;
            }
            m_indicePlayer = 0;
            evenement = false;
        }
    } else {
        // Resuming: the zones saved at the first interruption are restored, and the interrupted
        // record goes through the window test again.
        m_screen->setZoneValues(m_savedZones);
        m_indicePlayer = m_indicePlayerInterrompu;
        playertext::log(QStringLiteral("################Nous jouons un Player [indice=%1").arg(m_indicePlayer));
        m_indicePlayerInterrompu = -1;
        // The high-priority period restarts only once the interruption ends, so the next one is
        // counted from here.
        if (m_loader->indiceBoucleHaute() != -1 && !m_loader->modeTicket()) {
            playertext::log(QStringLiteral("timerAFFICH->start"));
            m_loader->timerAFFICH()->start(m_loader->freq());
        }
        if (m_ticketAffiche) {
            m_screen->setTicketVisible(false);
            m_ticketAffiche = false;
        }
    }

    if (!stopToPlay)
        m_timeBoucleConnected = true;
    playertext::log(QStringLiteral("Nous jouons un Player[indice=%1] de priorite %2 ***")
                .arg(m_indicePlayer)
                .arg(evenement ? QStringLiteral("Evenement") : QStringLiteral("Normal")));
    ValidationDeHeure(m_indicePlayer, false);
}

void PlaylistScheduler::ValidationDeHeure(int indice, bool initBoucle)
{
    ChainScope chain(m_chainDepth, m_refused);
    playertext::log(QStringLiteral("ValidationDeHeure indice=%1initBoucle=%2").arg(indice).arg(initBoucle));
    const QList<PlayerRecord> &records = m_loader->records();
    // An out-of-range index goes straight to UpdateVarnelleIndice, which falls back to record 0
    // without any window test.
    if (indice < 0 || indice >= records.size()) {
        UpdateVarnelleIndice(indice);
        return;
    }
    const PlayerRecord &record = records.at(indice);
    // The record is shown only on a Show verdict; any other verdict refuses it.
    if (timewindows::decide(indice, record.POWERTIME, record.POWERTIME1, korvo::now())
        == timewindows::Verdict::Show) {
        playertext::log(QStringLiteral("UpdateVarnelleIndice=%1").arg(indice));
        UpdateVarnelleIndice(indice);
        return;
    }
    // A refused top-level interruption is dropped, so the rotation step in refuse advances from
    // the interrupted record instead of resuming it. A refused nested one keeps the outer
    // interruption pending, and that step then resumes it.
    if (initBoucle && !m_nestedInterruption)
        m_indicePlayerInterrompu = -1;
    refuse(indice);
}

void PlaylistScheduler::refuse(int indice)
{
    m_refused.insert(indice);
    // No step is taken when the index is past the records, as with an empty list. Otherwise the
    // recursion ends, because each refusal grows m_refused and slotTempsBoucle stops once it lands
    // on a refused record while record 0 is refused too.
    if (m_indicePlayer < recordCount())
        slotTempsBoucle();
}

void PlaylistScheduler::slotStopToPlay()
{
    stopToPlay = false;
    // Forgetting the last shown index lets the rotation show the same record again after the
    // pause.
    m_memIndicePlayerUpdate = -1;
    slotTempsBoucle();
}

// ---- Interruptions ----

void PlaylistScheduler::gotToPlayListEvenement(int indicePlaylist)
{
    playertext::log(QStringLiteral("gotToPlayListEvenement indicePlaylist=%1").arg(indicePlaylist));
    // A second interruption keeps the first one's saved zones, so that the
    // interrupted record resumes where it was.
    const bool nested = m_indicePlayerInterrompu != -1;
    if (!nested) {
        m_indicePlayerInterrompu = m_indicePlayer;
        m_screen->statusPlayer();
        m_savedZones = m_screen->zoneValues();
    }
    // The screen is reset and the zones emptied at every level, so the interrupting record starts
    // from a blank screen.
    m_screen->qmlInit();
    m_screen->setZoneValues(ZoneValues{});
    // m_nestedInterruption holds only for this call's validation chain and is restored afterwards,
    // so an outer call sees its own value again.
    const bool wasNested = m_nestedInterruption;
    m_nestedInterruption = nested;
    ValidationDeHeure(indicePlaylist, true);
    m_nestedInterruption = wasNested;
}

void PlaylistScheduler::gotToPlaylistHaute()
{
    if (m_loader->modeTicket()) {
        playertext::log(QStringLiteral(
            "################ Nous jouons un Player de priorite Haute avec le ticket Solvane ############"));
    } else {
        playertext::log(QStringLiteral("################ Nous jouons un Player de priorite Haute toutes les %1ms  "
                               "###################")
                    .arg(m_loader->freq()));
    }
    playertext::log(QStringLiteral("m_indiceBoucleHaute%1").arg(m_loader->indiceBoucleHaute()));
    int indice = m_loader->indiceBoucleHaute();
    // Without a high-priority player, the ticket player is used.
    if (indice == -1)
        indice = m_loader->indicePlaylistTicket();
    if (indice == -1) {
        playertext::log(QStringLiteral(
            "################ L'indice de la playlist Haute ou Ticket n'est pas correct ############"));
        return;
    }
    // Forces a redisplay even when that record was the last one shown.
    m_memIndicePlayerUpdate = -1;
    gotToPlayListEvenement(indice);
    // Refused by its windows: the period goes on, or the high-priority
    // player would never come back before the next reload.
    if (m_indicePlayerInterrompu == -1 && m_loader->indiceBoucleHaute() != -1 && !m_loader->modeTicket())
        m_loader->timerAFFICH()->start(m_loader->freq());
}

void PlaylistScheduler::slotTicketSolvane()
{
    // One ticket at a time: while a ticket is up, new requests are ignored until the rotation
    // hides it on resume.
    if (m_ticketAffiche)
        return;
    // Shown before the interruption so that the ticket layer is already up when the ticket player
    // starts.
    m_screen->setTicketVisible(true);
    gotToPlaylistHaute();
    if (m_indicePlayerInterrompu == -1) {
        // Nothing interrupts for this ticket: the layer would stay up and
        // block every later ticket.
        m_screen->setTicketVisible(false);
        return;
    }
    m_ticketAffiche = true;
}

void PlaylistScheduler::slotDetectionCamera(QString ret)
{
    playertext::log(QStringLiteral("Detection Camera:") + ret);
    // Ignored while any interruption is pending.
    if (m_indicePlayerInterrompu != -1)
        return;
    const EventEntry *match = nullptr;
    // There is no break, so when several entries match, the last one in the list wins. An entry
    // matches when both it and the detection text contain "Homme", or both contain "Femme".
    for (const EventEntry &entry : m_loader->listeIndiceEvenement()) {
        playertext::log(QStringLiteral("listeIndiceEvenement:") + entry.priority);
        const bool homme = entry.priority.contains(QLatin1String("Homme")) && ret.contains(QLatin1String("Homme"));
        const bool femme = entry.priority.contains(QLatin1String("Femme")) && ret.contains(QLatin1String("Femme"));
        if (homme || femme)
            match = &entry;
    }
    if (!match)
        return;
    playertext::log(QStringLiteral("Nous jouons une playlist evenement avec la description:") + match->priority
            + QStringLiteral(" à l'indice:") + QString::number(match->playerIndex));
    m_memIndicePlayerUpdate = -1;
    gotToPlayListEvenement(match->playerIndex);
}

void PlaylistScheduler::slotAffichePlaylistEvent(int active)
{
    playertext::log(QStringLiteral("slotAffichePlaylistEvent:%1").arg(active));
    // Any value but 1 ends event mode and sends command 1 for playlist 0, slide 0.
    if (active != 1) {
        m_modeEvenement = false;
        slotPlaylistSlide(1, 0, 0);
        return;
    }
    m_modeEvenement = true;
    QString description;
    int indice = -1;
    // The first entry whose priority contains "Evenement" is taken. With none, -1 is passed on and
    // slotPlaylistSlide rejects it, while event mode stays on.
    for (const EventEntry &entry : m_loader->listeIndiceEvenement()) {
        playertext::log(QStringLiteral("listeIndiceEvenement:") + entry.priority);
        if (entry.priority.contains(QLatin1String("Evenement"))) {
            description = entry.priority;
            indice = entry.playerIndex;
            break;
        }
    }
    playertext::log(QStringLiteral(" choixDeLaDescription:") + description);
    playertext::log(QStringLiteral("choixDeIndicePlaylist:%1").arg(indice));
    // Command 0 clears both play bits.
    slotPlaylistSlide(0, indice, 0);
}

// ---- Remote slide commands ----

void PlaylistScheduler::slotPlaylistSlide(int cmd, int indexPlaylist, int indexSlide)
{
    // An invalid playlist leaves the command and every remembered value unchanged.
    if (indexPlaylist < 0 || indexPlaylist >= recordCount()) {
        playertext::log(QStringLiteral("indexPlaylist=%1PrioriteLIST.count()=%2").arg(indexPlaylist).arg(recordCount()));
        return;
    }
    mem_command = cmd;
    // The command counts as changed when its target differs from the last one, which followZone1
    // keeps in step with the screen while no command is pending.
    m_commandeChangee = indexPlaylist != mem_indexPlaylist || indexSlide != mem_indexSlide;
    mem_indexSlide = indexSlide;
    mem_indexPlaylist = indexPlaylist;
    indiceSetPlaylistSlide = 0;
    playertext::log(QStringLiteral("slotPlaylistSlide---------------------------->>>>>>mem_command=%1 mem_indexPlaylist=%2 "
                           "mem_indexSlide=%3")
                .arg(cmd)
                .arg(mem_indexPlaylist)
                .arg(mem_indexSlide));
    m_screen->showCommandPlayeur(cmd);
    playertext::log((cmd & 1) ? QStringLiteral("AFFICHE=PLAY") : QStringLiteral("AFFICHE=PAUSE"));
    playertext::log((cmd & 2) ? QStringLiteral("VIDEO=PLAY") : QStringLiteral("VIDEO=PAUSE"));
    // The first command after a reload is only stored. Later ones run the slide sequence when the
    // target changed, or else just report the status.
    if (!uneFoisAuDemarrage) {
        playertext::log(QStringLiteral("uneFoisAuDemarrage=false et passe à true!!!"));
        uneFoisAuDemarrage = true;
    } else if (m_commandeChangee) {
        timerSetPlaylistSlide->start();
    } else {
        playertext::log(QStringLiteral("Ne lance pas timerSetPlaylistSlide->start()!!!"));
        emitStatus(m_numeroPlaylist, m_tempsEcoule);
    }
}

void PlaylistScheduler::slotSetPlaylistSlide()
{
    playertext::log(QStringLiteral("indiceSetPlaylistSlide=%1").arg(indiceSetPlaylistSlide));
    // One step per tick, so a change takes at least four ticks: show the playlist, move to the
    // slide, reapply the command, then stop. Step 1 repeats while a showing is still in progress.
    switch (indiceSetPlaylistSlide) {
    case 0:
        playertext::log(QStringLiteral("----------------------------------UpdateVarnelleIndice=%1"
                               "---------------------------------")
                    .arg(mem_indexPlaylist));
        m_memIndicePlayerUpdate = -1;
        stopToPlay = false;
        UpdateVarnelleIndice(mem_indexPlaylist);
        indiceSetPlaylistSlide = 1;
        break;
    case 1:
        if (m_changementEnCours)
            return;
        playertext::log(QStringLiteral("mem_indexSlide=%1 m_NumeroAffiche=%2 mem_indexPlaylist=%3 mem_command=%4")
                    .arg(mem_indexSlide)
                    .arg(m_NumeroAffiche)
                    .arg(mem_indexPlaylist)
                    .arg(mem_command));
        playertext::log(QStringLiteral("----------------------------------setPlaylistSlide=%1"
                               "---------------------------------")
                    .arg(mem_indexSlide));
        m_screen->setPlaylistSlide(mem_command, mem_indexSlide, true);
        indiceSetPlaylistSlide = 2;
        break;
    case 2:
        m_screen->showCommandPlayeur(mem_command);
        // From here on, followZone1 tracks the screen again.
        m_commandeChangee = false;
        indiceSetPlaylistSlide = 3;
        break;
    default:
        timerSetPlaylistSlide->stop();
        indiceSetPlaylistSlide = 0;
        break;
    }
}

void PlaylistScheduler::synchroVisuel()
{
    // The playlist is shown again only if it is not the last one shown, but the status goes out
    // either way. Command 1 then targets the slide that zone 1 currently shows.
    UpdateVarnelleIndice(m_numeroPlaylist);
    slotPlaylistSlide(1, m_numeroPlaylist, m_NumeroAffiche);
}

void PlaylistScheduler::slotSynchroPlayer()
{
    // Periods outside 1 to 59 minutes disable the synchronisation.
    if (SynchFrequence < 1 || SynchFrequence > 59)
        return;
    const QDateTime now = korvo::now();
    const int minute = now.time().minute();
    // Fires on minutes that are multiples of the period, once per minute however often it is
    // called. Example: a period of 15 fires at minutes 0, 15, 30 and 45; a period of 7 fires at 0,
    // 7, ..., 56 and then at 0 again, four minutes later.
    if (minute % SynchFrequence != 0 || minute == m_dernierSynchroMinute)
        return;
    m_dernierSynchroMinute = minute;
    playertext::log(QStringLiteral("Synchro. des visuels à ") + now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")));
    synchroVisuel();
}
