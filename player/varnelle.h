/*
 * Declares the player dialog that the playlist scheduler drives. Its show and set operations push
 * slide lists and system values into the QML screen. Its slots take back events from the screen,
 * timers, processes and the network. Its accessors expose the loader, the scheduler, the timers
 * and the media machines to the other machines and to tests. Most show operations take several
 * string lists side by side with a screen-number list. A schedule-screen adapter fills these lists
 * from a PlayerRecord and calls the operations on this class.
 */
#pragma once

#include "pagescripts.h"
#include "paramstore.h"
#include "playerfileloader.h"
#include "playlistscheduler.h"
#include "qmlscreen.h"
#include "touchinput.h"

#include <QDialog>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// Each of these types is held below only by pointer or unique_ptr, so a declaration is enough
// here; code that calls into them must include their headers.
class Controller;
class DeviceActions;
class DeviceCommands;
class FlameScripts;
class MusicPlaylist;
class QueueTicketPoll;
class RadioMachine;
class ScentStatusPoll;
class PriceWidget;
class RssReader;
class QLabel;
class QNetworkAccessManager;
class QQuickView;
class QQuickWidget;
class QTimer;
class UpdateRequestReader;

// The playlist player: owns the QML screen, the player records, its own
// transfer thread and the timers and processes of the scheduling, media,
// news-feed and price machines. The screen is driven only through QmlScreen.
class Varnelle : public QDialog
{
    Q_OBJECT
public:
    // With the default null parent the dialog is a top-level window.
    explicit Varnelle(QWidget *parent = nullptr);
    // Declared out of line because several unique_ptr members point to types that are only
    // forward-declared here; their deleters need the complete types, so the destructor must be
    // defined where those headers are included.
    ~Varnelle() override;

    // Source of the screen; tests point it at their own root before
    // constructing a player.
    static QUrl screenSource;

    void loadQmlScreen();
    // Reads VERSION from the top player file again and connects the screen's
    // signals the first time it is a non-zero integer.
    void checkScreenVersion();

    // Operations into the screen.
    void qmlInit();
    void showTouchEcran();
    void setPlaylistSlide(int indexCmd, int indexSlide, bool nextMedia);
    void setBacheImage(bool active);
    void setBoucleUnique();
    void showMusique(const QString &File);
    void showCommandPlayeur(int cmd);
    void showSinglePlayeur(bool cmd);
    void showCurrentStatus(const QString &status);
    void showCurrentIndicePlayer(int Indice);
    void showLocalSizeEcran(const QString &uridegre, const QString &EcranLargeur,
                            const QString &EcranHauteur, const QStringList &uriListPourcent,
                            const QString &Marque2, const QString &InTouchManagement2,
                            const QString &EcranLED);
    void showLocalSiteWebTactile(const QString &siteWebUrl, const QString &siteWebTimeout);

    // The bool show methods take QStringList arguments side by side and end with a screen-number
    // list; the schedule screen fills them from the matching PlayerRecord fields and returns the
    // bool unchanged.
    bool showLocalMediaV2(const QStringList &mediaEnable, const QStringList &mediaType,
                          const QStringList &mediaDelay, const QStringList &mediaListVideo,
                          const QStringList &mediaListImage, const QStringList &mediaOpacity,
                          const QStringList &mediaTxt, const QStringList &nomAffiche,
                          const QStringList &numeroEcran);
    // Takes two date and time windows, the first four lists and then the second four, followed by
    // two day-of-week lists in the same first-then-second order.
    bool showDateTime(const QStringList &mediaDateDebut, const QStringList &mediaDateFin,
                      const QStringList &mediaTimeDebut, const QStringList &mediaTimeFin,
                      const QStringList &mediaDateDebut2, const QStringList &mediaDateFin2,
                      const QStringList &mediaTimeDebut2, const QStringList &mediaTimeFin2,
                      const QStringList &mediaDayOfWeek, const QStringList &mediaDayOfWeek2,
                      const QStringList &numeroEcran);
    bool showLocalMeteo(const QStringList &mediaType, const QStringList &mediaDelay,
                        const QStringList &mediaMeteoCity, const QStringList &mediaMeteoLangue,
                        const QStringList &mediaMeteoZip, const QStringList &numeroEcran);
    bool showLocalText(const QStringList &mediaType, const QStringList &mediaDelay,
                       const QStringList &mediaText, const QStringList &mediaTextColor,
                       const QStringList &mediaTextBackgroundColor, const QStringList &numeroEcran);
    bool showLocalFlashCode(const QStringList &mediaType, const QStringList &mediaDelay,
                            const QStringList &mediaUrl, const QStringList &numeroEcran);
    bool showLocalAvalanches(const QStringList &mediaType, const QStringList &mediaDelay,
                             const QStringList &mediaUrl, const QStringList &numeroEcran);
    bool showLocalTransports(const QStringList &mediaType, const QStringList &mediaDelay,
                             const QStringList &mediaUrl, const QStringList &numeroEcran);
    bool showLocalAffluence(const QStringList &mediaType, const QStringList &mediaDelay,
                            const QStringList &mediaUrl, const QStringList &numeroEcran);
    bool showLocalPageWeb(const QStringList &mediaType, const QStringList &mediaWebAdress,
                          const QStringList &mediaWebRefresh, const QStringList &mediaImage,
                          const QStringList &mediaTxt, const QStringList &numeroEcran);
    bool showLocalFluxRss(const QStringList &mediaType, const QStringList &mediaRssAdress,
                          const QStringList &mediaRssDelay, const QStringList &numeroEcran);

    void setSystemProduct();
    void setSystemPath();
    void setSystemMarque(const QString &marque);
    void setSystemDureeOpacite(const QString &duree);
    void setSystemMuted(const QString &muted);
    void setUrlSiteWeb(const QString &webAppUrl);
    void setJsonPath(const QString &path);
    void setTicketMode(const QString &mode);
    void setTicketVisible(bool visible);

    void removePngFiles();
    // Both are const and return a new list; the schedule screen assigns it back over the record's
    // city or zip list, passing the slide types as the second argument.
    QStringList fillMeteoCity(const QStringList &values, const QStringList &types) const;
    QStringList fillMeteoZip(const QStringList &values, const QStringList &types) const;
    // Non-const, unlike the two above; its input is the record's web addresses, and its result
    // replaces them.
    QStringList resolveSpecialUrls(const QStringList &urls);
    QString pathFileScript(const QString &url, const QString &imagePath, const QString &textPath);
    QString scriptNameFromUrl(const QString &url) const;

    void listPlayerFiles();
    void getPathTicket();

    // News feeds and price pictures, each held by its own helper.
    void setRssList(const QStringList &types, const QStringList &zones, const QStringList &addresses,
                    const QStringList &delays, const QString &refreshText, const QString &itemCountText);
    void clearRssFolder();
    void setUrlRadio(const QString &command);
    bool listWidgetPrix();
    // Both accessors hand out the raw pointer while the unique_ptr keeps ownership, so callers
    // must not delete it or keep it longer than the player lives.
    RssReader *rssReader() const { return m_rssReader.get(); }
    PriceWidget *priceWidget() const { return m_priceWidget.get(); }

    // What the later machines and the tests look at.
    const QmlScreen &screen() const { return m_screen; }
    QWidget *screenContainer() const { return m_container; }
    PlayerFileLoader *playerFiles() const { return m_loader; }
    PlaylistScheduler *scheduler() const { return m_scheduler; }
    Controller *controller() const { return m_controller.get(); }
    QTimer *synchroTimer() const { return m_timerSynchro; }
    QTimer *updateRequestTimer() const { return m_timerUpdateRequest; }
    int version() const { return m_version; }
    bool screenSignalsConnected() const { return m_screenSignalsConnected; }
    int soundOutputCode() const { return m_soundOutputCode; }
    int synchroPeriodMinutes() const { return m_synchroPeriod; }

    // Media processes, device actions and the queue-ticket poll.
    RadioMachine *radio() const { return m_radio; }
    MusicPlaylist *music() const { return m_music; }
    FlameScripts *flames() const { return m_flames; }
    DeviceActions *deviceActions() const { return m_actions; }
    QueueTicketPoll *eventsPoll() const { return m_eventsPoll; }
    // Starts the queue-ticket poll for an agency (queue-ticket web app).
    void startEventsPoll(const QString &idAgency);
    int powerStatus() const { return m_power.status(); }
    // Built from m_Largeur and m_Hauteur, which start at 0, so this is QSize(0, 0) until they are
    // set; it is not QWidget::size(), which the schedule screen reports instead.
    QSize playerSize() const { return QSize(m_Largeur, m_Hauteur); }

signals:
    void signalConnexionCameraOK();
    void signalStartExecuteMouse();
    void signalStopExecuteMouse();
    void signalPlaylistName(QStringList NomPlaylist, QStringList NomPriorite,
                            QList<QStringList> listAffiches);
    void signalStatus(bool MiseAjour, int NumeroPlaylist, int NumeroAffiche, int tempsEcoule,
                      int playpause, int etat_veille, int etat_parfum, int volume, int parfum,
                      int lumino);
    void signalStatusMusic(int NumeroPlaylist, int NumeroAffiche, int tempsEcoule, int playpause);
    void signalSyncroMaster(int pos);
    void signalInfoStatusOlfactif(QString m_strErreurOlfactif, QString m_capsuleId,
                                  QString m_fragranceId, QString m_fragranceName, QString m_current,
                                  QString m_end);
    void signalUrlTactile(QString urltactile);
    // Connected to the LAN device list; the player never sends it.
    void signalTcpMessage(char cmd, QString message);

public slots:
    void slotResize(int w, int h, int rotation);
    void slotMouseClick();
    void slotTouchEvent();
    void slotPowerStatus(int);
    void UpdateVarnelle();
    void UpdateVarnelleIndice(int indice);
    void slotSendCurrentDayOfWeek();
    void slotNomAffiche(QString Nom);
    void slotNomVideo(QString Nom);
    void slotExecutePython();
    void slotIndexEcran1(int Index);
    void slotTempsEcouleEcran1(int Index);
    void slotExit();
    void slotPassword();
    void slotTempsBoucle();
    void slotStopToPlay();
    void loadPlayerFile(QString Path);
    void slotSiteWebVisible();
    void slotInfoPlayer(QString codePostal, QString ville);
    void slotMousePosition(int x, int y);
    void slotDetectionCamera(QString ret);
    void slotPlayerRestart();
    void slotPlayerStop();
    void slotTicketSolvane();
    void slotStopExecuteMouse();
    void slotPlaylistSlide(int cmd, int indexPlaylist, int indexSlide);
    void slotPlaylistSlideMusic(int cmd, int indexPlaylist, int indexSlide);
    void slotSetPlaylistSlide();
    void slotSetPlaylistSlideMusic();
    void slotInfoPrice(QString error, QString UrlImage);
    void slotLaunchUrl(QString Url, int tps);
    void slotExitTablette();
    void synchroVisuel();
    void synchroVideo(int position);
    void slotStatusParfum();
    void slotAffichePlaylistEvent(int active);
    void gotToPlaylistHaute();
    void checkEvents();
    void processRADIO();
    void slotRssLocal();
    void slotRefreshRss();
    void httpFinished();
    void httpReadyRead();
    void updateDataTransferProgress(qlonglong readBytes, qlonglong totalBytes);
    void slotInfoEventsRetourPost(QString, QString);
    void slotActions(int etat_veille, int etat_parfum, int volume, int parfum, int luminosite);
    void readResultCommandExecutePython();
    void finishedExecutePython(int, QProcess::ExitStatus);
    void readResultCommandFFmpeg();
    void finishedFFmeg(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandExecuteRadio();
    void finishedExecuteRadio(int, QProcess::ExitStatus);
    void readResultCommandExecuteMp3();
    void finishedExecuteMp3(int, QProcess::ExitStatus);
    void slotTraitePrice();
    void slotSetHTTPStatus(QString str, int status);
    void slotSynchroPlayer();
    void slotQuitter();

private:
    QTimer *newTimer(int interval, bool singleShot);
    void createScreenView();
    void connectScreenSignals();
    void emitStatus();
    void createMediaMachines();
    void syncActionState();
    void startupInitialisation(const QString &name, bool flamme);

    // Screen.
    QQuickWidget *m_quickWidget = nullptr;
    // A QQuickView is a QWindow rather than a QWidget, so it can sit inside this dialog only
    // through a QWidget container; screenContainer() hands out m_container.
    QQuickView *m_quickView = nullptr;
    QWidget *m_container = nullptr;
    QLabel *m_frameLabel = nullptr;
    // Held by value, so it lives exactly as long as the player; screen() gives it out by const
    // reference.
    QmlScreen m_screen;

    // Stores and records.
    ParamStore m_topStore;
    ParamStore m_boxStore;
    PlayerFileLoader *m_loader = nullptr;
    // Of the scheduling objects, only this one is owned through unique_ptr; m_loader and
    // m_scheduler are raw pointers, so deleting the player does not delete them through these
    // fields.
    std::unique_ptr<PlaylistScreen> m_scheduleScreen;
    PlaylistScheduler *m_scheduler = nullptr;
    PageScripts m_pageScripts;
    SpecialUrls m_specialUrls;

    // Transfer thread, feeds.
    std::unique_ptr<Controller> m_controller;
    // Declared before m_rssReader and m_priceWidget, so C++ destroys those two first; moving this
    // field below them would tear down the network manager while they still exist.
    std::unique_ptr<QNetworkAccessManager> m_network;

    // Timers (timerAFFICH is the player-file loader's).
    QTimer *m_timerEvents = nullptr;
    QTimer *m_timerRadio = nullptr;
    QTimer *m_timerPrice = nullptr;
    QTimer *m_timerSynchro = nullptr;
    QTimer *m_timerPython = nullptr;
    QTimer *m_timerParfum = nullptr;
    QTimer *m_timerRssLocal = nullptr;
    QTimer *m_timerRefreshRss = nullptr;
    QTimer *m_timerSetPlaylistSlideMusic = nullptr;
    // The update flag of the command file, read on its own timer.
    UpdateRequestReader *m_updateRequest = nullptr;
    QTimer *m_timerUpdateRequest = nullptr;

    // Processes: the parentless ones go with the player.
    std::unique_ptr<QProcess> m_processRadio;
    std::unique_ptr<QProcess> m_processMp3;
    // The only process held by raw pointer; deleting the player does not delete it through this
    // field.
    QProcess *m_processFFmpeg = nullptr;
    std::unique_ptr<QProcess> m_processCommand;
    std::unique_ptr<QProcess> m_processCommand2;
    std::unique_ptr<QProcess> m_processPython;

    // State.
    QString m_account;
    QString m_numeroSerie;
    int m_version = 0;
    int m_previousVersion = 0;
    // Read by screenSignalsConnected(), so tests can see whether the screen signals have been
    // connected yet.
    bool m_screenSignalsConnected = false;
    int m_NumeroAffiche = 0;
    int m_tempsEcoule = 0;
    int etat_veille = 0;
    int etat_parfum = 0;
    // Volume and luminosity start at 100 and the other action states at 0; slotActions takes five
    // values with matching names, in the order veille, parfum state, volume, parfum, luminosity.
    int m_volume = 100;
    int m_parfum = 0;
    int m_lumino = 100;
    int m_soundOutputCode = 0;
    int m_synchroPeriod = 0;
    QString m_codePostal;
    QString m_ville;

    // Media processes, device actions and touch input.
    DeviceCommands *m_deviceCommands = nullptr;
    FlameScripts *m_flames = nullptr;
    DeviceActions *m_actions = nullptr;
    RadioMachine *m_radio = nullptr;
    MusicPlaylist *m_music = nullptr;
    ScentStatusPoll *m_scentPoll = nullptr;
    QueueTicketPoll *m_eventsPoll = nullptr;
    // Held by value; powerStatus() reads it through status().
    PowerStatus m_power;
    int m_clickCount = 0;
    int m_touchCount = 0;
    int m_Largeur = 0;
    int m_Hauteur = 0;
    // After the network manager: the reader's replies go before it.
    std::unique_ptr<RssReader> m_rssReader;
    std::unique_ptr<PriceWidget> m_priceWidget;
};
