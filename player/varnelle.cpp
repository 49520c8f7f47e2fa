/*
 * Hosts the player's QML main screen in a dialog and wires together the machines that feed it: the
 * player-file loader and playlist scheduler, the price widget, the news reader, the controller,
 * the media processes and the device actions. Most slots only forward to one of these machines,
 * and most screen output goes through m_screen, as prepared calls or as root properties. The
 * constructor's order matters. The screen view exists before the QML is loaded, the top player
 * file is read before its VERSION is checked, and the media machines exist before the update
 * reader can trigger UpdateVarnelle.
 */
#include "varnelle.h"

#include "classversion.h"
#include "clock.h"
#include "updaterequest.h"
#include "accesscode.h"
#include "controller.h"
#include "datapath.h"
#include "deviceactions.h"
#include "devicecommands.h"
#include "flamescripts.h"
#include "musicplaylist.h"
#include "numclavier.h"
#include "queueticketpoll.h"
#include "radiomachine.h"
#include "scentstatuspoll.h"
#include "playersettings.h"
#include "pricewidget.h"
#include "playertext.h"
#include "qmltypes.h"
#include "rssreader.h"
#include "screencalls.h"
#include "seams.h"
#include "varnelleschedulescreen.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWidget>
#include <QTimer>

namespace {

// Log prefix holding the current time, for example "14:05:09-->".
QString timePrefix()
{
    return korvo::now().toString(QStringLiteral("hh:mm:ss-->"));
}

// With an owner, the grid becomes that widget's layout; without one, it is meant to be nested in
// another layout. Margins and spacing are zero so the screen fills its frame edge to edge.
QGridLayout *bareGrid(QWidget *owner = nullptr)
{
    auto *grid = owner ? new QGridLayout(owner) : new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// Android and iOS get a QQuickView inside a window container instead of a QQuickWidget.
bool isWindowedPlatform()
{
    return classVersion::System() == QLatin1String("android") || classVersion::System() == QLatin1String("ios");
}

} // namespace

// Static, so every Varnelle loads the same main screen.
QUrl Varnelle::screenSource(QStringLiteral("qrc:///qml/EcranPrincipal.qml"));

Varnelle::Varnelle(QWidget *parent)
    : QDialog(parent)
    , m_loader(new PlayerFileLoader(this))
    , m_pageScripts(this)
{
    registerPlayerQmlTypes();

    // Each timeout of the loader's display timer moves the scheduler to the "Haute" playlist.
    connect(m_loader->timerAFFICH(), &QTimer::timeout, this, &Varnelle::gotToPlaylistHaute);
    // Timers made with newTimer start stopped; each one is started by the code that needs it.
    m_timerEvents = newTimer(1000, false);
    connect(m_timerEvents, &QTimer::timeout, this, &Varnelle::checkEvents);
    m_timerRadio = newTimer(1000, false);
    connect(m_timerRadio, &QTimer::timeout, this, &Varnelle::processRADIO);

    m_processRadio = std::make_unique<QProcess>();
    connect(m_processRadio.get(), &QProcess::readyReadStandardOutput, this, &Varnelle::readResultCommandExecuteRadio);
    connect(m_processRadio.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Varnelle::finishedExecuteRadio);
    m_processMp3 = std::make_unique<QProcess>();
    connect(m_processMp3.get(), &QProcess::readyReadStandardOutput, this, &Varnelle::readResultCommandExecuteMp3);
    connect(m_processMp3.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Varnelle::finishedExecuteMp3);

    // Controller signals reach the price widget (HTTP status), the events poll (event answers) and
    // the price slot. The scent status is relayed as this object's own signal.
    m_controller = std::make_unique<Controller>();
    connect(m_controller.get(), &Controller::signalHTTPStatus, this, &Varnelle::slotSetHTTPStatus);
    connect(m_controller.get(), &Controller::signalInfoEventsStatus, this, &Varnelle::slotInfoEventsRetourPost);
    connect(m_controller.get(), &Controller::signalInfoPrice, this, &Varnelle::slotInfoPrice);
    connect(m_controller.get(), &Controller::signalInfoStatusOlfactif, this, &Varnelle::signalInfoStatusOlfactif);

    m_priceWidget = std::make_unique<PriceWidget>(m_loader);
    m_timerPrice = m_priceWidget->timer();
    // Requests from the price widget are relayed straight to the controller's signals.
    connect(m_priceWidget.get(), &PriceWidget::signalNewPrice, m_controller.get(), &Controller::signalNewPrice);
    connect(m_priceWidget.get(), &PriceWidget::signalurltodownload, m_controller.get(),
            &Controller::signalurltodownload);
    // New price pictures: play again from the first record, even when it is
    // the one on the screen.
    connect(m_priceWidget.get(), &PriceWidget::restartPlaylists, this, [this] { m_scheduler->restartFromFirst(); });
    // Price pictures start only when the loaded records hold a price widget list.
    connect(m_loader, &PlayerFileLoader::signalStartPrice, this, [this] {
        if (listWidgetPrix())
            m_priceWidget->start();
    });
    // The size is read at each call, so the price widget gets the dialog's size as it is at that
    // moment.
    m_priceWidget->setPlayerSize([this] { return size(); });
    // The stop-to-play and slide-command timers are the scheduler's.
    m_timerSynchro = newTimer(1000, false);
    connect(m_timerSynchro, &QTimer::timeout, this, &Varnelle::slotSynchroPlayer);
    // Every 50 ms the flame scripts take a step through slotExecutePython.
    m_timerPython = newTimer(50, false);
    connect(m_timerPython, &QTimer::timeout, this, &Varnelle::slotExecutePython);
    m_timerParfum = newTimer(10000, false);
    connect(m_timerParfum, &QTimer::timeout, this, &Varnelle::slotStatusParfum);

    // The FFmpeg process is the price widget's; it is kept here so the destructor can cut its
    // connections to this object.
    m_processFFmpeg = m_priceWidget->ffmpegProcess();
    m_processCommand = std::make_unique<QProcess>();
    m_processCommand2 = std::make_unique<QProcess>();
    m_processPython = std::make_unique<QProcess>();
    connect(m_processPython.get(), &QProcess::readyReadStandardOutput, this,
            &Varnelle::readResultCommandExecutePython);
    connect(m_processPython.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Varnelle::finishedExecutePython);

    // Read once here and handed to the music playlist in createMediaMachines.
    m_soundOutputCode = playersettings::soundOutputCode();
    if (classVersion::Marque() == QLatin1String("LUMEO"))
        playersettings::resetLumeoLuminosity();

    // Every 100 ms the music playlist takes a step through slotSetPlaylistSlideMusic.
    m_timerSetPlaylistSlideMusic = newTimer(100, false);
    connect(m_timerSetPlaylistSlideMusic, &QTimer::timeout, this, &Varnelle::slotSetPlaylistSlideMusic);

    m_network = std::make_unique<QNetworkAccessManager>();
    m_rssReader = std::make_unique<RssReader>(m_network.get());
    m_timerRssLocal = m_rssReader->stepTimer();
    m_timerRefreshRss = m_rssReader->refreshTimer();
    connect(m_rssReader.get(), &RssReader::showLocalFluxRss, this, &Varnelle::showLocalFluxRss);

    // The view must exist before loadQmlScreen runs and before m_container is put into the grid
    // below.
    createScreenView();

    // The top player file is read before loadQmlScreen, whose checkScreenVersion reads its
    // VERSION.
    m_topStore.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), QStringList{QStringLiteral("ALL")});
    m_boxStore.loadParams(QStringLiteral("DATA/BOX.orvik"), QStringList{QStringLiteral("ALL")});
    // The account and serial number from the box file go to the loader, the price widget and the
    // page scripts.
    m_account = m_boxStore.value(QStringLiteral("ACCOUNT"));
    m_numeroSerie = m_boxStore.value(QStringLiteral("NUMEROSERIE"));
    m_loader->setSerialNumber(m_numeroSerie);
    m_priceWidget->setSerialNumber(m_numeroSerie);
    m_pageScripts.setAccount(m_account);

    // The player-file loader's results reach the screen and the LAN here.
    connect(m_loader, &PlayerFileLoader::signalPlaylistName, this, &Varnelle::signalPlaylistName);
    // A single-player request from the loader switches the screen to single mode.
    connect(m_loader, &PlayerFileLoader::signalShowSinglePlayeur, this, [this] { showSinglePlayeur(true); });
    // The schedule screen is made before loadQmlScreen, which asks it for the waiting page
    // address.
    m_scheduleScreen = std::make_unique<VarnelleScheduleScreen>(this);
    m_scheduler = new PlaylistScheduler(m_loader, m_scheduleScreen.get(), this);
    connect(m_scheduler, &PlaylistScheduler::signalStatus, this, &Varnelle::signalStatus);
    connect(m_scheduler, &PlaylistScheduler::signalStartEvents, this, &Varnelle::startEventsPoll);

    loadQmlScreen();

    // Nesting: the dialog's grid holds the background label, whose own grid holds an inner grid
    // with the QML container. The container is therefore drawn over the background picture that
    // slotResize sets.
    auto *grid = bareGrid(this);
    m_frameLabel = new QLabel(this);
    grid->addWidget(m_frameLabel, 0, 0);
    auto *labelGrid = bareGrid(m_frameLabel);
    auto *inner = bareGrid();
    labelGrid->addLayout(inner, 0, 0);
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    inner->addWidget(m_container, 0, 0);

    // Sent after loadQmlScreen so a loaded root can receive the weekday.
    slotSendCurrentDayOfWeek();

    const QString logo = m_topStore.value(QStringLiteral("LOGOMARQUE"));
    if (!playertext::isNone(logo))
        setSystemMarque(logo);
    // The fade duration comes from TEMPSTRANSITION as converted by playersettings, and goes to the
    // root as a number.
    setSystemDureeOpacite(playersettings::fadeDuration(m_topStore.value(QStringLiteral("TEMPSTRANSITION"))));
    const QString muted = m_topStore.value(QStringLiteral("MUTED"));
    if (!playertext::isNone(muted))
        setSystemMuted(muted);

    getPathTicket();

    // The synchronisation timer runs only when a period is configured. Otherwise m_synchroPeriod
    // keeps its earlier value, and it goes to the scheduler either way.
    int minutes = 0;
    if (playersettings::synchronisationPeriod(&minutes)) {
        m_timerSynchro->start();
        m_synchroPeriod = minutes;
    }

    // createMediaMachines needs the command, python and media processes and timers made above.
    createMediaMachines();
    m_scheduler->setSynchFrequence(m_synchroPeriod);

    // Made last because its timer starts at construction and its signal runs UpdateVarnelle, which
    // uses m_flames and the scheduler created above.
    m_updateRequest = new UpdateRequestReader(this);
    m_timerUpdateRequest = m_updateRequest->timer();
    connect(m_updateRequest, &UpdateRequestReader::signalUpdatePlayer, this, &Varnelle::UpdateVarnelle);
}

Varnelle::~Varnelle()
{
    // Processes ended and results delivered while the members go must not
    // reach the slots of a half-destroyed player.
    for (QObject *source : std::initializer_list<QObject *>{m_processRadio.get(), m_processMp3.get(),
                                                             m_processPython.get(), m_processFFmpeg,
                                                             m_controller.get()})
        source->disconnect(this);
    // The Controller's destructor quits its thread and waits for it.
    m_controller.reset();
}

// Each timer is a child of this dialog and is returned without being started.
QTimer *Varnelle::newTimer(int interval, bool singleShot)
{
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

void Varnelle::createScreenView()
{
    if (isWindowedPlatform()) {
        m_quickView = new QQuickView;
        m_quickView->setResizeMode(QQuickView::SizeRootObjectToView);
        m_container = QWidget::createWindowContainer(m_quickView);
    } else {
        m_quickWidget = new QQuickWidget;
        m_quickWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_quickWidget->setAttribute(Qt::WA_AcceptTouchEvents);
        m_container = m_quickWidget;
    }
}

void Varnelle::loadQmlScreen()
{
    const QUrl source = screenSource;
    // The QQuickView is given the source every time. The QQuickWidget gets it only when its source
    // differs, so a repeated call does not reload the same screen.
    if (m_quickView) {
        playertext::log(timePrefix() + QStringLiteral("Varnelle source3:") + source.toString());
        m_quickView->setSource(source);
        m_screen.setRoot(m_quickView->rootObject());
    } else if (m_quickWidget->source() != source) {
        playertext::log(timePrefix() + QStringLiteral("Varnelle source3:") + source.toString());
        m_quickWidget->setSource(source);
        m_screen.setRoot(m_quickWidget->rootObject());
    }
    // Without a root the screen calls have no target. The failure is only logged, and the screen
    // signals stay unconnected because checkScreenVersion needs a root.
    if (!m_screen.root())
        playertext::log(QStringLiteral("EcranPrincipal absent: ") + source.toString());
    else
        m_screen.setProperty("urlAttente", m_scheduleScreen->waitingPageUrl());
    checkScreenVersion();
}

void Varnelle::checkScreenVersion()
{
    // VERSION is read again from m_topStore at each call, so after UpdateVarnelle reloads the file
    // the new value is used.
    m_version = playersettings::versionFromText(m_topStore.value(QStringLiteral("VERSION")));
    playertext::log(timePrefix() + QStringLiteral("Varnelle VERSION:") + QString::number(m_version));
    if (m_version != m_previousVersion)
        m_previousVersion = m_version;
    // Screen signals are connected once, when the version is nonzero and the root exists. The flag
    // keeps later calls from UpdateVarnelle from connecting them twice.
    if (m_version != 0 && m_screen.root() && !m_screenSignalsConnected) {
        connectScreenSignals();
        playertext::log(QStringLiteral("VersionChange") + QString(74, QLatin1Char('!')));
    }
}

void Varnelle::connectScreenSignals()
{
    // One row per QML signal of the root: its signature, the receiver, and either a slot of this
    // object or one of its signals. A signal target relays the QML signal unchanged.
    struct Link {
        const char *signal;
        const QObject *receiver;
        const char *method;
    };
    const Link links[] = {
        {SIGNAL(qmlSignalStopExecuteMouse()), this, SLOT(slotStopExecuteMouse())},
        {SIGNAL(qmlSignalExit()), this, SLOT(slotExit())},
        {SIGNAL(qmlSignalPassword()), this, SLOT(slotPassword())},
        {SIGNAL(qmlSignalTimeBoucle()), this, SLOT(slotTempsBoucle())},
        {SIGNAL(qmlSignalSiteWebVisible()), this, SLOT(slotSiteWebVisible())},
        {SIGNAL(qmlSignalDetectionCamera(QString)), this, SLOT(slotDetectionCamera(QString))},
        {SIGNAL(qmlSignalConnexionCameraOK()), this, SIGNAL(signalConnexionCameraOK())},
        {SIGNAL(qmlSignalTicketSolvane()), this, SLOT(slotTicketSolvane())},
        {SIGNAL(qmlIndexEcran1(int)), this, SLOT(slotIndexEcran1(int))},
        {SIGNAL(qmlSignalTempsEcoule(int)), this, SLOT(slotTempsEcouleEcran1(int))},
        {SIGNAL(qmlSignalNomAfficheEnCours(QString)), this, SLOT(slotNomAffiche(QString))},
        {SIGNAL(qmlSignalNomVideoEnCours(QString)), this, SLOT(slotNomVideo(QString))},
        {SIGNAL(qmlSignalUrlTactile(QString)), this, SIGNAL(signalUrlTactile(QString))},
    };
    for (const Link &link : links) {
        // A missing QML signal is logged and skipped. link.signal + 1 drops the type character
        // that the SIGNAL macro puts before the signature.
        if (!connect(m_screen.root(), link.signal, link.receiver, link.method))
            playertext::log(QStringLiteral("Signal QML absent: ") + QLatin1String(link.signal + 1));
    }
    // Set even when some links failed, so a later version check does not try them again.
    m_screenSignalsConnected = true;
}

void Varnelle::emitStatus()
{
    // The first argument is false here; the startup status in startupInitialisation sends true.
    emit signalStatus(false, m_scheduler->numeroPlaylist(), m_NumeroAffiche, m_tempsEcoule,
                      m_scheduler->memCommand(), etat_veille, etat_parfum, m_volume, m_parfum, m_lumino);
}

void Varnelle::slotIndexEcran1(int Index)
{
    playertext::log(QStringLiteral("slotIndexEcran1=") + QString::number(Index));
    m_NumeroAffiche = Index;
    // Zone 1's current slide index is kept for the status and given to the scheduler before the
    // status goes out.
    m_scheduler->followZone1(Index);
    emitStatus();
}

void Varnelle::slotTempsEcouleEcran1(int Index)
{
    m_tempsEcoule = Index;
    // The elapsed time of zone 1 reaches the scheduler, then the status, then the synchro master
    // signal.
    m_scheduler->setTempsEcoule(Index);
    emitStatus();
    emit signalSyncroMaster(Index);
}

// ---- Calls into the screen ----

void Varnelle::qmlInit() { m_screen.call(screencalls::init()); }
void Varnelle::showTouchEcran() { m_screen.call(screencalls::showTouchEcran()); }

void Varnelle::setPlaylistSlide(int indexCmd, int indexSlide, bool nextMedia)
{
    playertext::log(QStringLiteral("----------------------------------setPlaylistSlide=") + QString::number(indexSlide)
            + QStringLiteral("---------------------------------"));
    m_screen.call(screencalls::setPlaylistSlide(indexCmd, indexSlide, nextMedia));
}

void Varnelle::setBacheImage(bool active)
{
    playertext::log(QStringLiteral("----------------------------------setBacheImage---------------------------------"));
    m_screen.call(screencalls::setBacheImage(active));
}

void Varnelle::setBoucleUnique()
{
    playertext::log(QStringLiteral("----------------------------------setBoucleUnique---------------------------------"));
    m_screen.call(screencalls::setBoucleUnique());
}

void Varnelle::showMusique(const QString &File) { m_screen.call(screencalls::showMusique(File)); }
void Varnelle::showCommandPlayeur(int cmd) { m_screen.call(screencalls::showCommandPlayeur(cmd)); }
void Varnelle::showSinglePlayeur(bool cmd) { m_screen.call(screencalls::showSinglePlayeur(cmd)); }
void Varnelle::showCurrentStatus(const QString &status) { m_screen.call(screencalls::showCurrentStatus(status)); }

void Varnelle::showCurrentIndicePlayer(int Indice)
{
    m_screen.call(screencalls::showCurrentIndicePlayer(Indice));
}

void Varnelle::showLocalSizeEcran(const QString &uridegre, const QString &EcranLargeur,
                                  const QString &EcranHauteur, const QStringList &uriListPourcent,
                                  const QString &Marque2, const QString &InTouchManagement2,
                                  const QString &EcranLED)
{
    m_screen.call(screencalls::showLocalSizeEcran(uridegre, EcranLargeur, EcranHauteur, uriListPourcent,
                                                  Marque2, InTouchManagement2, EcranLED));
}

void Varnelle::showLocalSiteWebTactile(const QString &siteWebUrl, const QString &siteWebTimeout)
{
    m_screen.call(screencalls::showLocalSiteWebTactile(siteWebUrl, siteWebTimeout));
}

bool Varnelle::showLocalMediaV2(const QStringList &mediaEnable, const QStringList &mediaType,
                                const QStringList &mediaDelay, const QStringList &mediaListVideo,
                                const QStringList &mediaListImage, const QStringList &mediaOpacity,
                                const QStringList &mediaTxt, const QStringList &nomAffiche,
                                const QStringList &numeroEcran)
{
    // The eight per-slide lists go to the screen as one group together with numeroEcran. The
    // method always returns true.
    m_screen.call(screencalls::media({mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage,
                                      mediaOpacity, mediaTxt, nomAffiche},
                                     numeroEcran));
    return true;
}

bool Varnelle::showDateTime(const QStringList &mediaDateDebut, const QStringList &mediaDateFin,
                            const QStringList &mediaTimeDebut, const QStringList &mediaTimeFin,
                            const QStringList &mediaDateDebut2, const QStringList &mediaDateFin2,
                            const QStringList &mediaTimeDebut2, const QStringList &mediaTimeFin2,
                            const QStringList &mediaDayOfWeek, const QStringList &mediaDayOfWeek2,
                            const QStringList &numeroEcran)
{
    m_screen.call(screencalls::dateTime({mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin,
                                         mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2,
                                         mediaDayOfWeek, mediaDayOfWeek2},
                                        numeroEcran));
    return true;
}

// The widget families take SLIDEDELAY too; it only says which slides exist
// and is not passed on.
bool Varnelle::showLocalMeteo(const QStringList &mediaType, const QStringList &,
                              const QStringList &mediaMeteoCity, const QStringList &mediaMeteoLangue,
                              const QStringList &mediaMeteoZip, const QStringList &numeroEcran)
{
    // A widget family call names its QML function and passes mediaType with the family's own
    // per-slide lists.
    m_screen.call(screencalls::family(QStringLiteral("showLocalMeteoEcran"), mediaType,
                                      {mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip}, numeroEcran));
    return true;
}

bool Varnelle::showLocalText(const QStringList &mediaType, const QStringList &, const QStringList &mediaText,
                             const QStringList &mediaTextColor, const QStringList &mediaTextBackgroundColor,
                             const QStringList &numeroEcran)
{
    m_screen.call(screencalls::family(QStringLiteral("showLocalTextEcran"), mediaType,
                                      {mediaText, mediaTextColor, mediaTextBackgroundColor}, numeroEcran));
    return true;
}

bool Varnelle::showLocalFlashCode(const QStringList &mediaType, const QStringList &, const QStringList &mediaUrl,
                                  const QStringList &numeroEcran)
{
    m_screen.call(screencalls::family(QStringLiteral("showLocalFlashCodeEcran"), mediaType, {mediaUrl},
                                      numeroEcran));
    return true;
}

bool Varnelle::showLocalAvalanches(const QStringList &mediaType, const QStringList &, const QStringList &mediaUrl,
                                   const QStringList &numeroEcran)
{
    m_screen.call(screencalls::family(QStringLiteral("showLocalAvalanchesEcran"), mediaType, {mediaUrl},
                                      numeroEcran));
    return true;
}

bool Varnelle::showLocalTransports(const QStringList &mediaType, const QStringList &, const QStringList &mediaUrl,
                                   const QStringList &numeroEcran)
{
    m_screen.call(screencalls::family(QStringLiteral("showLocalTransportsEcran"), mediaType, {mediaUrl},
                                      numeroEcran));
    return true;
}

bool Varnelle::showLocalAffluence(const QStringList &mediaType, const QStringList &, const QStringList &mediaUrl,
                                  const QStringList &numeroEcran)
{
    m_screen.call(screencalls::family(QStringLiteral("showLocalAffluenceEcran"), mediaType, {mediaUrl},
                                      numeroEcran));
    return true;
}

bool Varnelle::showLocalPageWeb(const QStringList &mediaType, const QStringList &mediaWebAdress,
                                const QStringList &mediaWebRefresh, const QStringList &mediaImage,
                                const QStringList &mediaTxt, const QStringList &numeroEcran)
{
    // One script per slide that has an address, an image and a text entry,
    // made in slide order (the first script program seen is the one started).
    QStringList scripts;
    // Example: with 3 addresses, 2 images and 3 texts, only slides 0 and 1 get script entries.
    // mediaType can shorten this further through the loop condition.
    const int withScript = std::min({mediaWebAdress.size(), mediaImage.size(), mediaTxt.size()});
    for (int i = 0; i < withScript && i < mediaType.size(); ++i) {
        const QString &url = mediaWebAdress.at(i);
        // An empty address keeps an empty entry so that script i still matches slide i.
        scripts.append(url.isEmpty() ? QString() : pathFileScript(url, mediaImage.at(i), mediaTxt.at(i)));
    }
    m_screen.call(screencalls::pageWeb(mediaType, mediaWebAdress, mediaWebRefresh, scripts, numeroEcran));
    return true;
}

bool Varnelle::showLocalFluxRss(const QStringList &mediaType, const QStringList &mediaRssAdress,
                                const QStringList &mediaRssDelay, const QStringList &numeroEcran)
{
    m_screen.call(screencalls::family(QStringLiteral("showLocalFluxRssEcran"), mediaType,
                                      {mediaRssAdress, mediaRssDelay}, numeroEcran));
    return true;
}

// ---- Root properties ----

void Varnelle::setSystemProduct()
{
    playertext::log(QStringLiteral("productType=") + korvo::productType() + QStringLiteral(" System=")
            + classVersion::System());
    m_screen.setProperty("systemProduct", classVersion::System());
}

void Varnelle::setSystemPath()
{
    playertext::log(QStringLiteral("productType=") + korvo::productType() + QStringLiteral(" System=")
            + classVersion::System());
    m_screen.setProperty("systemPath", dataPath(QString()));
}

void Varnelle::setSystemMarque(const QString &marque) { m_screen.setProperty("systemMarque", marque); }

void Varnelle::setSystemDureeOpacite(const QString &duree)
{
    m_screen.setProperty("systemDureeOpacite", playersettings::toInt(duree));
}

void Varnelle::setSystemMuted(const QString &muted)
{
    m_screen.setProperty("systemMuted", playersettings::isMuted(muted));
}

void Varnelle::setUrlSiteWeb(const QString &webAppUrl)
{
    // Only an address beginning with "http" reaches the screen. Values that playertext::isNone
    // treats as none, and any other scheme, give an empty string.
    const bool web = !playertext::isNone(webAppUrl) && webAppUrl.left(4) == QLatin1String("http");
    m_screen.setProperty("urlSiteWeb", web ? webAppUrl : QString());
}

void Varnelle::setJsonPath(const QString &path) { m_screen.setProperty("jsonpath", path); }
void Varnelle::setTicketMode(const QString &mode) { m_screen.setProperty("ticketMode", mode); }
void Varnelle::setTicketVisible(bool visible) { m_screen.setProperty("ticketVisible", visible); }

// ---- Preparation of the calls ----

void Varnelle::removePngFiles()
{
    // Only *.png files directly in VARNELLE/ under the data path are removed; subfolders are not
    // listed.
    QDir folder(dataPath(QStringLiteral("VARNELLE/")));
    const QStringList pictures = folder.entryList(QStringList{QStringLiteral("*.png")}, QDir::Files);
    for (const QString &name : pictures)
        folder.remove(name);
}

QStringList Varnelle::fillMeteoCity(const QStringList &values, const QStringList &types) const
{
    // m_ville and m_codePostal are set by slotInfoPlayer; before it runs they hold their initial
    // values.
    return screencalls::fillMeteo(values, types, m_ville);
}

QStringList Varnelle::fillMeteoZip(const QStringList &values, const QStringList &types) const
{
    return screencalls::fillMeteo(values, types, m_codePostal);
}

QStringList Varnelle::resolveSpecialUrls(const QStringList &urls)
{
    // For the QEXA version the box file is read again at each call. If it cannot be loaded, the
    // agency code from an earlier call stays in place.
    if (classVersion::VersionName() == QLatin1String("QEXA")) {
        // The agency code as the player files last found it in the box file.
        ParamStore box;
        if (box.loadParams(QStringLiteral("DATA/BOX.orvik"), QStringList{QStringLiteral("ALL")}))
            m_specialUrls.agencyCode = box.value(QStringLiteral("CODE AGENCE"));
    }
    // The serial number goes in and comes back out, so any change that resolve makes is kept in
    // m_numeroSerie.
    m_specialUrls.serialNumber = m_numeroSerie;
    const QStringList resolved = m_specialUrls.resolve(urls);
    m_numeroSerie = m_specialUrls.serialNumber;
    return resolved;
}

QString Varnelle::pathFileScript(const QString &url, const QString &imagePath, const QString &textPath)
{
    return m_pageScripts.pathFileScript(url, imagePath, textPath);
}

// The :: prefix calls the free function of the same name rather than this member, which would call
// itself.
QString Varnelle::scriptNameFromUrl(const QString &url) const { return ::scriptNameFromUrl(url); }

// ---- News feeds and price pictures ----

void Varnelle::setRssList(const QStringList &types, const QStringList &zones, const QStringList &addresses,
                          const QStringList &delays, const QString &refreshText, const QString &itemCountText)
{
    m_rssReader->setRssList(types, zones, addresses, delays, refreshText, itemCountText);
}

void Varnelle::clearRssFolder() { m_rssReader->clearRssFolder(); }
bool Varnelle::listWidgetPrix() { return m_priceWidget->listWidgetPrix(); }

// ---- Player files ----

void Varnelle::loadPlayerFile(QString Path) { m_loader->loadPlayerFile(Path); }
void Varnelle::listPlayerFiles() { m_loader->listPlayerFiles(); }

void Varnelle::getPathTicket()
{
    // The loader works out the ticket data first; its results then become the jsonpath and
    // ticketMode root properties.
    m_loader->getPathTicket();
    setJsonPath(m_loader->jsonPath());
    setTicketMode(m_loader->ticketMode());
}

// ---- Slots of this object ----

void Varnelle::slotSendCurrentDayOfWeek()
{
    playertext::log(timePrefix() + QStringLiteral("slotSendCurrentDayOfWeek!!!!!!!!!!!!!!!!!!!!!!!!"));
    m_screen.call(screencalls::showCurrentDateDayOfWeek(korvo::now().date()));
}

void Varnelle::slotPlayerRestart() { m_screen.call(screencalls::restart()); }
void Varnelle::slotPlayerStop() { m_screen.call(screencalls::initStop()); }

void Varnelle::synchroVideo(int position)
{
    playertext::log(QStringLiteral("----------------------------------setVideoSynchro---------------------------------"));
    m_screen.call(screencalls::setVideoSynchro(position));
}

void Varnelle::UpdateVarnelle()
{
    // The steps run in this order: reload the top player file, recheck its version (which may
    // connect the screen signals for the first time), hand the version to the scheduler, clear the
    // flame running state, then let the scheduler update.
    m_topStore.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), QStringList{QStringLiteral("ALL")});
    checkScreenVersion();
    m_scheduler->setVersion(m_version);
    m_flames->forgetRunning();
    m_scheduler->UpdateVarnelle();
}

void Varnelle::slotInfoPlayer(QString codePostal, QString ville)
{
    m_codePostal = codePostal;
    m_ville = ville;
}

// Nothing sends the synchronisation window's quit request.
void Varnelle::slotQuitter() {}

// ---- Rotation, windows, interruptions and slide commands: the scheduler ----

void Varnelle::UpdateVarnelleIndice(int indice) { m_scheduler->UpdateVarnelleIndice(indice); }
void Varnelle::slotTempsBoucle() { m_scheduler->endOfLoop(); }
void Varnelle::slotStopToPlay() { m_scheduler->slotStopToPlay(); }
void Varnelle::slotDetectionCamera(QString ret) { m_scheduler->slotDetectionCamera(ret); }
void Varnelle::slotTicketSolvane() { m_scheduler->slotTicketSolvane(); }
void Varnelle::slotPlaylistSlide(int cmd, int indexPlaylist, int indexSlide)
{
    m_scheduler->slotPlaylistSlide(cmd, indexPlaylist, indexSlide);
}
void Varnelle::slotSetPlaylistSlide() { m_scheduler->slotSetPlaylistSlide(); }
void Varnelle::synchroVisuel() { m_scheduler->synchroVisuel(); }
void Varnelle::slotAffichePlaylistEvent(int active) { m_scheduler->slotAffichePlaylistEvent(active); }
void Varnelle::gotToPlaylistHaute() { m_scheduler->gotToPlaylistHaute(); }
void Varnelle::slotSynchroPlayer() { m_scheduler->slotSynchroPlayer(); }

// ---- Slots whose machines arrive with the media, feed and price code ----

void Varnelle::slotInfoPrice(QString error, QString UrlImage) { m_priceWidget->slotInfoPrice(error, UrlImage); }
void Varnelle::slotRssLocal() { m_rssReader->slotRssLocal(); }
void Varnelle::slotRefreshRss() { m_rssReader->slotRefreshRss(); }
void Varnelle::httpFinished() { m_rssReader->httpFinished(); }
void Varnelle::httpReadyRead() { m_rssReader->httpReadyRead(); }
void Varnelle::updateDataTransferProgress(qlonglong readBytes, qlonglong totalBytes)
{
    m_rssReader->updateDataTransferProgress(readBytes, totalBytes);
}
void Varnelle::readResultCommandFFmpeg() { m_priceWidget->readResultCommandFFmpeg(); }
void Varnelle::finishedFFmeg(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_priceWidget->finishedFFmeg(exitCode, exitStatus);
}
void Varnelle::slotTraitePrice() { m_priceWidget->slotTraitePrice(); }
void Varnelle::slotSetHTTPStatus(QString str, int status) { m_priceWidget->slotSetHTTPStatus(str, status); }

// ---- Media processes, device actions and touch input ----

void Varnelle::createMediaMachines()
{
    // The flame script runs on the first command process, the display alpha
    // on the second; the python process kills running scripts.
    m_deviceCommands = new DeviceCommands(m_processCommand2.get(), this);
    // The luminosity lambda runs later and yields 100 until m_actions, created on the next line,
    // exists.
    m_flames = new FlameScripts(m_processPython.get(), m_processCommand.get(), m_timerPython, m_deviceCommands,
                                [this] { return m_actions ? m_actions->luminosite() : 100; }, this);
    m_actions = new DeviceActions(m_deviceCommands, m_flames, this);
    connect(m_actions, &DeviceActions::signalNewOlfactif, m_controller.get(), &Controller::signalNewOlfactif);
    // Volume changes from the device actions go straight to the screen; scent polling switches
    // m_timerParfum on or off.
    connect(m_actions, &DeviceActions::signalVolume, this,
            [this](int volume) { m_screen.call(screencalls::setVolume(volume)); });
    connect(m_actions, &DeviceActions::signalScentPolling, this, [this](bool run) {
        if (run)
            m_timerParfum->start();
        else
            m_timerParfum->stop();
    });
    m_scentPoll = new ScentStatusPoll(this);
    connect(m_scentPoll, &ScentStatusPoll::signalStatusOlfactif, m_controller.get(),
            &Controller::signalStatusOlfactif);

    m_radio = new RadioMachine(m_processRadio.get(), m_timerRadio, this);
    // The name lambda reads the loader's records at each call, giving one SLIDENAMEVIDEO list per
    // record, so reloaded records are seen.
    m_music = new MusicPlaylist(m_processMp3.get(), m_timerSetPlaylistSlideMusic,
                                [this] {
                                    QList<QStringList> names;
                                    for (const PlayerRecord &record : m_loader->records())
                                        names.append(record.SLIDENAMEVIDEO);
                                    return names;
                                },
                                this);
    m_music->setSoundOutputCode(m_soundOutputCode);
    connect(m_music, &MusicPlaylist::signalStatusMusic, this, &Varnelle::signalStatusMusic);

    // m_timerEvents drives the events poll through checkEvents; startEventsPoll sets the agency
    // and starts that timer.
    m_eventsPoll = new QueueTicketPoll(m_timerEvents, this);
    connect(m_eventsPoll, &QueueTicketPoll::signalInfoEvents, m_controller.get(), &Controller::signalInfoEvents);
    connect(m_eventsPoll, &QueueTicketPoll::signalOpenWebApp, this,
            [this] { m_screen.call(screencalls::startTactile()); });
}

void Varnelle::syncActionState()
{
    // Copies the action machine's values into the status fields and the scheduler. etat_parfum is
    // passed on as this object holds it.
    etat_veille = m_actions->etatVeille();
    m_volume = m_actions->volume();
    m_parfum = m_actions->parfum();
    m_lumino = m_actions->luminosite();
    m_scheduler->setStatusValues({etat_veille, etat_parfum, m_volume, m_parfum, m_lumino});
}

void Varnelle::setUrlRadio(const QString &command) { m_radio->setUrlRadio(command); }

void Varnelle::startEventsPoll(const QString &idAgency)
{
    m_eventsPoll->setAgency(idAgency);
    m_timerEvents->start();
}

void Varnelle::processRADIO() { m_radio->step(); }
void Varnelle::slotNomVideo(QString Nom) { m_radio->onVideoName(Nom); }
void Varnelle::readResultCommandExecuteRadio() { m_radio->output(); }
void Varnelle::finishedExecuteRadio(int, QProcess::ExitStatus) { m_radio->finished(); }

void Varnelle::slotPlaylistSlideMusic(int cmd, int indexPlaylist, int indexSlide)
{
    // The music playlist gets the command along with the current number of loaded records.
    m_music->command(cmd, indexPlaylist, indexSlide, m_loader->records().size());
}

void Varnelle::slotSetPlaylistSlideMusic() { m_music->step(); }
void Varnelle::readResultCommandExecuteMp3() { m_music->output(); }
void Varnelle::finishedExecuteMp3(int, QProcess::ExitStatus) { m_music->finished(); }

void Varnelle::slotNomAffiche(QString Nom)
{
    // The flame machine sees every display name. The startup set-up runs on each name until its
    // one-time flag is set.
    const bool flamme = m_flames->onDisplayName(Nom);
    if (!m_scheduler->isUneFoisAuDemarrage())
        startupInitialisation(Nom, flamme);
}

void Varnelle::startupInitialisation(const QString &name, bool flamme)
{
    const bool lumeo = classVersion::Marque() == QLatin1String("LUMEO");
    // For a flame name on a non-LUMEO box, only command 3 is remembered and the one-time flag
    // stays unset, so a later display name tries again.
    if (flamme && !lumeo) {
        m_scheduler->setMemCommand(3);
        return;
    }
    // A non-flame name while a flame script still runs waits for a later name.
    if (!flamme && m_flames->running())
        return;
    // One flag with the slide commands: the command sent below must not be
    // taken for the first one again.
    m_scheduler->setUneFoisAuDemarrage(true);
    m_tempsEcoule = 0;
    const int indexSlide = 0;
    int command = 3;
    int indexPlaylist = 0;
    // The two cases: a LUMEO flame name sends command 1 on the current playlist at slide 0; any
    // other case sends command 3 on playlist 0 at slide 0.
    if (flamme) {
        playertext::log(QStringLiteral("Initialisation Flamme pour LUMEO au démarrage!!!") + name);
        command = 1;
        indexPlaylist = m_scheduler->numeroPlaylist();
    } else {
        playertext::log(QStringLiteral("Initialisation TALVO au démarrage!!!") + name);
    }
    // Remembered as the target first, the command counts as unchanged: it
    // neither sends the record again nor takes zone 1 back to its first slide.
    m_scheduler->setSlideTarget(indexPlaylist, indexSlide);
    // The LUMEO start values are taken before syncActionState and applied after the status signal
    // through slotActions, which syncs the state again.
    const DeviceActions::Values values = flamme ? m_actions->lumeoStartValues() : DeviceActions::Values{};
    syncActionState();
    slotPlaylistSlide(command, indexPlaylist, indexSlide);
    emit signalStatus(true, indexPlaylist, indexSlide, m_tempsEcoule, command, etat_veille,
                      etat_parfum, m_volume, m_parfum, m_lumino);
    if (flamme) {
        slotActions(etat_veille, etat_parfum, values.volume, values.parfum, values.luminosite);
        // On the flame path the scent status timer starts here; otherwise signalScentPolling from
        // the device actions drives it.
        m_timerParfum->start();
    }
}

void Varnelle::slotExecutePython() { m_flames->step(); }
void Varnelle::readResultCommandExecutePython() { m_flames->killOutput(); }
void Varnelle::finishedExecutePython(int, QProcess::ExitStatus) { m_flames->killFinished(); }

void Varnelle::slotActions(int etat_veille, int etat_parfum, int volume, int parfum, int luminosite)
{
    m_actions->apply(etat_veille, etat_parfum, volume, parfum, luminosite);
    syncActionState();
}

void Varnelle::slotStatusParfum() { m_scentPoll->step(); }
void Varnelle::checkEvents() { m_eventsPoll->step(); }
void Varnelle::slotInfoEventsRetourPost(QString error, QString events) { m_eventsPoll->onAnswer(error, events); }

void Varnelle::slotMouseClick()
{
    playertext::log(QStringLiteral("Mouse click"));
    m_clickCount = touchinput::nextCount(m_clickCount);
    // The value differs at each click, including the wrap from 65001 to 0, so the screen can tell
    // clicks apart. Clicks go as text, touches as a number.
    m_screen.setProperty("mouseClick", QString::number(m_clickCount));
}

void Varnelle::slotTouchEvent()
{
    m_touchCount = touchinput::nextCount(m_touchCount);
    m_screen.setProperty("touchEvent", m_touchCount);
}

void Varnelle::slotMousePosition(int x, int y)
{
    // The pointer position goes to the root as two separate properties.
    m_screen.setProperty("mouseX", x);
    m_screen.setProperty("mouseY", y);
}

// The screen recognises the exit page by its address: it gets the one the
// player sends.
void Varnelle::slotLaunchUrl(QString Url, int tps)
{
    const QString exitPage = touchinput::tabletExitPage();
    m_screen.setProperty("urlExitTablette", exitPage);
    m_screen.call(touchinput::launchUrl(Url, tps, exitPage));
}

void Varnelle::slotExitTablette()
{
    // Closes the touch web app directly with the exit page and a timeout of "0", without the sound
    // that launchUrl adds.
    const QString exitPage = touchinput::tabletExitPage();
    m_screen.setProperty("urlExitTablette", exitPage);
    m_screen.call(screencalls::showLocalSiteWebTactile(exitPage, QStringLiteral("0")));
}

void Varnelle::slotExit()
{
    // The events poll learns the web app closed before the mouse execution signal goes out.
    m_eventsPoll->onWebAppClosed();
    playertext::log(QStringLiteral("--------signalStartExecuteMouse-------"));
    emit signalStartExecuteMouse();
}

void Varnelle::slotStopExecuteMouse()
{
    playertext::log(QStringLiteral("--------slotStopExecuteMouse-------"));
    emit signalStopExecuteMouse();
}

void Varnelle::slotSiteWebVisible()
{
    playertext::log(timePrefix() + QStringLiteral("slotSiteWebVisible"));
    const QString system = classVersion::System();
    // On systems other than raspbian and iOS, the dialog is hidden and shown again when the web
    // site becomes visible.
    if (system != QLatin1String("raspbian") && system != QLatin1String("ios")) {
        hide();
        show();
    }
}

void Varnelle::slotPassword()
{
    playertext::log(timePrefix() + QStringLiteral("################Slot Password Activate###################"));
    // The screen is reset before the keypad opens.
    qmlInit();
    QString typed;
    {
        // The keypad lives only in this block, so it is destroyed before the player reloads.
        NumClavier keypad(false, m_Largeur, m_Hauteur, this);
        keypad.setPrompt(tr("Mot De Passe:"), QString(), QString());
        keypad.setWindowFlags(keypad.windowFlags() | Qt::FramelessWindowHint);
        if (classVersion::System() == QLatin1String("android"))
            keypad.showFullScreen();
        keypad.exec();
        typed = keypad.getText();
    }
    // The player is reloaded whatever was typed. Only a matching code then asks the watchdog to
    // stop and quits the application.
    UpdateVarnelle();
    if (!accesscode::matches(typed))
        return;
    accesscode::requestWatchdogStop();
    QCoreApplication::quit();
}

// The third argument is not used.
void Varnelle::slotResize(int w, int h, int)
{
    m_Largeur = w;
    m_Hauteur = h;
    playertext::log(timePrefix() + QStringLiteral("Varnelle->m_Largeur: ") + QString::number(w));
    playertext::log(timePrefix() + QStringLiteral("Varnelle->m_Hauteur: ") + QString::number(h));
    setMinimumSize(w, h);
    // The background picture is stretched to the exact size, ignoring its aspect ratio; a picture
    // that fails to load leaves the label as it was.
    const QPixmap background(classVersion::Background());
    if (!background.isNull())
        m_frameLabel->setPixmap(background.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The size limit goes to whichever widget holds the QML: the window container or the
    // QQuickWidget.
    if (m_quickView)
        m_container->setMaximumSize(w, h);
    else
        m_quickWidget->setMaximumSize(w, h);
    m_screen.setProperty("width", w);
    m_screen.setProperty("height", h);
    // Before the scheduler has started, a resize only sets sizes; after that, it reloads the
    // player so the new size takes effect.
    if (m_scheduler->started())
        UpdateVarnelle();
}

void Varnelle::slotPowerStatus(int status)
{
    playertext::log(QStringLiteral("PowerStatus=") + QString::number(status));
    // PowerStatus moves the news refresh timer, and the screen gets the matching interval. Standby
    // resets the screen and asks the scheduler to stop playing; waking reloads the player. Any
    // status other than 0 or 1 only updates the stored status.
    switch (m_power.set(status, m_timerRefreshRss)) {
    case PowerStatus::Change::Standby:
        m_screen.setProperty("intervalTimeRefresh", PowerStatus::standbyRefreshMs);
        qmlInit();
        m_scheduler->setStopToPlay(true);
        break;
    case PowerStatus::Change::Awake:
        m_screen.setProperty("intervalTimeRefresh", PowerStatus::awakeRefreshMs);
        UpdateVarnelle();
        break;
    case PowerStatus::Change::None:
        break;
    }
}
