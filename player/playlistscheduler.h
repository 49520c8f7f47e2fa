#pragma once

#include "playlistscreen.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>

class PlayerFileLoader;
class QTimer;

// Decides which player record is on the screen and puts it there: the
// rotation at the end of each screen loop, the time windows, the 60 s pause
// of a turn that ends too fast, the interruptions (high priority, ticket,
// camera) with the save and restore of the zones, the event mode and the
// remote slide commands. The player owns one, forwards its slots to it
// (timerAFFICH's timeout included) and gives it the screen through
// PlaylistScreen.
class PlaylistScheduler : public QObject
{
    Q_OBJECT
public:
    PlaylistScheduler(PlayerFileLoader *loader, PlaylistScreen *screen, QObject *parent = nullptr);

    // Last values of the player's device state, sent with every status.
    struct StatusValues
    {
        int etatVeille = 0;
        int etatParfum = 0;
        int volume = 100;
        int parfum = 0;
        int lumino = 100;
    };
    void setStatusValues(const StatusValues &values) { m_status = values; }
    StatusValues statusValues() const { return m_status; }

    // VERSION of the top player file, read at start; 0 shows nothing.
    void setVersion(int version) { m_version = version; }

    // Zone 1 reports its slide; between commands the slide command targets
    // follow what is on the screen.
    void followZone1(int slide);
    void setNumeroAffiche(int slide) { m_NumeroAffiche = slide; }
    void setTempsEcoule(int ms) { m_tempsEcoule = ms; }
    int numeroAffiche() const { return m_NumeroAffiche; }
    int tempsEcoule() const { return m_tempsEcoule; }

    // Standby sets and clears the pause too.
    void setStopToPlay(bool stop) { stopToPlay = stop; }
    bool isStopToPlay() const { return stopToPlay; }
    // Also set by the flame scripts' start-up.
    void setUneFoisAuDemarrage(bool value) { uneFoisAuDemarrage = value; }
    bool isUneFoisAuDemarrage() const { return uneFoisAuDemarrage; }
    // The start-up command of a device whose first slide runs a flame script.
    void setMemCommand(int command) { mem_command = command; }
    // The remembered target of the slide commands; the start-up sets it to
    // the command it sends, so that command counts as unchanged.
    void setSlideTarget(int indexPlaylist, int indexSlide)
    {
        mem_indexPlaylist = indexPlaylist;
        mem_indexSlide = indexSlide;
    }
    // The record on the screen, -1 before the first showing after a reload.
    int memIndicePlayerUpdate() const { return m_memIndicePlayerUpdate; }

    int indicePlayer() const { return m_indicePlayer; }
    int numeroPlaylist() const { return m_numeroPlaylist; }
    int memCommand() const { return mem_command; }
    int indicePlayerInterrompu() const { return m_indicePlayerInterrompu; }
    bool modeEvenement() const { return m_modeEvenement; }
    bool changementEnCours() const { return m_changementEnCours; }
    bool commandeChangee() const { return m_commandeChangee; }
    bool webAppPermanente() const { return m_webAppPermanente; }
    bool ticketAffiche() const { return m_ticketAffiche; }
    bool started() const { return m_started; }
    QString urlRadio() const { return m_urlRadio; }
    bool timeBoucleConnected() const { return m_timeBoucleConnected; }

    // Intervals that tests shorten.
    void setStopToPlayInterval(int ms);
    void setSlideCommandInterval(int ms);
    // Period of the synchronisation in minutes, as the player read it at
    // start; the player's once-a-second timer calls slotSynchroPlayer.
    void setSynchFrequence(int minutes) { SynchFrequence = minutes; }

    static bool isInTimeWindow(const QTime &now, const QTime &start, const QTime &end);

public slots:
    void UpdateVarnelle();
    void UpdateVarnelleIndice(int indice);
    // Plays again from the first record (new price pictures): current
    // player 0 and both remembered indexes forgotten first.
    void restartFromFirst();
    // The screen's end-of-loop signal (qmlSignalTimeBoucle): runs the
    // rotation only between a rotation step and the next, never while paused.
    void endOfLoop();
    void slotTempsBoucle();
    void ValidationDeHeure(int indice, bool initBoucle);
    void slotStopToPlay();

    void gotToPlaylistHaute();
    void gotToPlayListEvenement(int indicePlaylist);
    void slotTicketSolvane();
    void slotDetectionCamera(QString ret);
    void slotAffichePlaylistEvent(int active);
    void slotPlaylistSlide(int cmd, int indexPlaylist, int indexSlide);
    void slotSetPlaylistSlide();
    void synchroVisuel();
    void slotSynchroPlayer();

signals:
    void signalStatus(bool MiseAjour, int NumeroPlaylist, int NumeroAffiche, int tempsEcoule, int playpause,
                      int etat_veille, int etat_parfum, int volume, int parfum, int lumino);
    // A queue-ticket web app is shown: the queue-ticket poll starts for
    // this agency.
    void signalStartEvents(QString idAgency);

private:
    void emitStatus(int numeroPlaylist, int tempsEcoule);
    void showRecord(int i);
    void showWebApp();
    // Moves on after record `indice` was refused by its windows or had no
    // playable slide.
    void refuse(int indice);
    int recordCount() const;

    PlayerFileLoader *m_loader;
    PlaylistScreen *m_screen;

    int m_indicePlayer = 0;
    int m_memIndicePlayerUpdate = -1;
    int m_numeroPlaylist = 0;
    int m_indicePlayerInterrompu = -1;
    bool stopToPlay = false;
    bool m_tourEnCours = false;
    QDateTime m_timerTour; // start of the turn, on the program clock
    int m_controlPlaylistHaute = 0;
    int m_nbreAffichePlaylistHaute = 0;
    bool m_modeEvenement = false;
    bool m_changementEnCours = false;
    bool m_webAppPermanente = false;
    QString m_urlRadio;
    QTimer *timerStopToPlay;
    bool m_timeBoucleConnected = true;
    bool m_started = false;
    int m_version = 0;

    // Records refused by the windows (or without a playable slide) during
    // one chain of rotation steps.
    QSet<int> m_refused;
    int m_chainDepth = 0;
    bool m_nestedInterruption = false;

    ZoneValues m_savedZones{};
    bool m_ticketAffiche = false;
    int mem_command = 3;
    int mem_indexPlaylist = 0;
    int mem_indexSlide = 0;
    bool m_commandeChangee = false;
    bool uneFoisAuDemarrage = false;
    int indiceSetPlaylistSlide = 0;
    QTimer *timerSetPlaylistSlide;
    int SynchFrequence = 0;
    int m_dernierSynchroMinute = -1; // none yet: minute 0 right after start counts

    int m_NumeroAffiche = 0;
    int m_tempsEcoule = 0;
    StatusValues m_status;
};
