#include "varnelle.h"

#include "classversion.h"
#include "clock.h"
#include "controller.h"
#include "datapath.h"
#include "playersettings.h"
#include "playertext.h"
#include "qmltypes.h"
#include "screencalls.h"
#include "seams.h"
#include "timerprocess.h"
#include "varnelleschedulescreen.h"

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

QString timePrefix()
{
    return korvo::now().toString(QStringLiteral("hh:mm:ss-->"));
}

QGridLayout *bareGrid(QWidget *owner = nullptr)
{
    auto *grid = owner ? new QGridLayout(owner) : new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

bool isWindowedPlatform()
{
    return classVersion::System() == QLatin1String("android") || classVersion::System() == QLatin1String("ios");
}

} // namespace

QUrl Varnelle::screenSource(QStringLiteral("qrc:///qml/EcranPrincipal.qml"));

Varnelle::Varnelle(QWidget *parent)
    : QDialog(parent)
    , m_loader(new PlayerFileLoader(this))
    , m_pageScripts(this)
{
    registerPlayerQmlTypes();

    connect(m_loader->timerAFFICH(), &QTimer::timeout, this, &Varnelle::gotToPlaylistHaute);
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

    m_controller = std::make_unique<Controller>();
    connect(m_controller.get(), &Controller::signalHTTPStatus, this, &Varnelle::slotSetHTTPStatus);
    connect(m_controller.get(), &Controller::signalInfoEventsStatus, this, &Varnelle::slotInfoEventsRetourPost);
    connect(m_controller.get(), &Controller::signalInfoPrice, this, &Varnelle::slotInfoPrice);
    connect(m_controller.get(), &Controller::signalInfoStatusOlfactif, this, &Varnelle::signalInfoStatusOlfactif);

    m_timerPrice = newTimer(10, false);
    connect(m_timerPrice, &QTimer::timeout, this, &Varnelle::slotTraitePrice);
    // The stop-to-play and slide-command timers are the scheduler's.
    m_timerSynchro = newTimer(1000, false);
    connect(m_timerSynchro, &QTimer::timeout, this, &Varnelle::slotSynchroPlayer);
    m_timerPython = newTimer(50, false);
    connect(m_timerPython, &QTimer::timeout, this, &Varnelle::slotExecutePython);
    m_timerParfum = newTimer(10000, false);
    connect(m_timerParfum, &QTimer::timeout, this, &Varnelle::slotStatusParfum);

    m_processFFmpeg = new QProcess(this);
    m_processFFmpeg->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_processFFmpeg, &QProcess::readyReadStandardOutput, this, &Varnelle::readResultCommandFFmpeg);
    connect(m_processFFmpeg, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Varnelle::finishedFFmeg);
    m_processCommand = std::make_unique<QProcess>();
    m_processCommand2 = std::make_unique<QProcess>();
    m_processPython = std::make_unique<QProcess>();
    connect(m_processPython.get(), &QProcess::readyReadStandardOutput, this,
            &Varnelle::readResultCommandExecutePython);
    connect(m_processPython.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &Varnelle::finishedExecutePython);
    m_rotationClock.invalidate();
    m_timerRssLocal = newTimer(50, false);
    connect(m_timerRssLocal, &QTimer::timeout, this, &Varnelle::slotRssLocal);

    m_soundOutputCode = playersettings::soundOutputCode();
    if (classVersion::Marque() == QLatin1String("LUMEO"))
        playersettings::resetLumeoLuminosity();

    m_timerRefreshRss = newTimer(14400000, true);
    connect(m_timerRefreshRss, &QTimer::timeout, this, &Varnelle::slotRefreshRss);
    m_timerSetPlaylistSlideMusic = newTimer(100, false);
    connect(m_timerSetPlaylistSlideMusic, &QTimer::timeout, this, &Varnelle::slotSetPlaylistSlideMusic);

    m_timerProcess = std::make_unique<TimerProcess>();
    m_network = std::make_unique<QNetworkAccessManager>();

    createScreenView();

    m_topStore.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), QStringList{QStringLiteral("ALL")});
    m_boxStore.loadParams(QStringLiteral("DATA/BOX.orvik"), QStringList{QStringLiteral("ALL")});
    m_account = m_boxStore.value(QStringLiteral("ACCOUNT"));
    m_numeroSerie = m_boxStore.value(QStringLiteral("NUMEROSERIE"));
    m_loader->setSerialNumber(m_numeroSerie);
    m_pageScripts.setAccount(m_account);

    // The player-file loader's results reach the screen and the LAN here.
    connect(m_loader, &PlayerFileLoader::signalPlaylistName, this, &Varnelle::signalPlaylistName);
    connect(m_loader, &PlayerFileLoader::signalShowSinglePlayeur, this, [this] { showSinglePlayeur(true); });
    m_scheduleScreen = std::make_unique<VarnelleScheduleScreen>(this);
    m_scheduler = new PlaylistScheduler(m_loader, m_scheduleScreen.get(), this);
    connect(m_scheduler, &PlaylistScheduler::signalStatus, this, &Varnelle::signalStatus);

    loadQmlScreen();

    auto *grid = bareGrid(this);
    m_frameLabel = new QLabel(this);
    grid->addWidget(m_frameLabel, 0, 0);
    auto *labelGrid = bareGrid(m_frameLabel);
    auto *inner = bareGrid();
    labelGrid->addLayout(inner, 0, 0);
    m_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    inner->addWidget(m_container, 0, 0);

    slotSendCurrentDayOfWeek();

    const QString logo = m_topStore.value(QStringLiteral("LOGOMARQUE"));
    if (!playertext::isNone(logo))
        setSystemMarque(logo);
    setSystemDureeOpacite(playersettings::fadeDuration(m_topStore.value(QStringLiteral("TEMPSTRANSITION"))));
    const QString muted = m_topStore.value(QStringLiteral("MUTED"));
    if (!playertext::isNone(muted))
        setSystemMuted(muted);

    getPathTicket();

    int minutes = 0;
    if (playersettings::synchronisationPeriod(&minutes)) {
        m_timerSynchro->start();
        m_synchroPeriod = minutes;
    }
    m_scheduler->setSynchFrequence(m_synchroPeriod);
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
    if (m_quickView) {
        playertext::log(timePrefix() + QStringLiteral("Varnelle source3:") + source.toString());
        m_quickView->setSource(source);
        m_screen.setRoot(m_quickView->rootObject());
    } else if (m_quickWidget->source() != source) {
        playertext::log(timePrefix() + QStringLiteral("Varnelle source3:") + source.toString());
        m_quickWidget->setSource(source);
        m_screen.setRoot(m_quickWidget->rootObject());
    }
    if (!m_screen.root())
        playertext::log(QStringLiteral("EcranPrincipal absent: ") + source.toString());
    checkScreenVersion();
}

void Varnelle::checkScreenVersion()
{
    m_version = playersettings::versionFromText(m_topStore.value(QStringLiteral("VERSION")));
    playertext::log(timePrefix() + QStringLiteral("Varnelle VERSION:") + QString::number(m_version));
    if (m_version != m_previousVersion)
        m_previousVersion = m_version;
    if (m_version != 0 && m_screen.root() && !m_screenSignalsConnected) {
        connectScreenSignals();
        playertext::log(QStringLiteral("VersionChange") + QString(74, QLatin1Char('!')));
    }
}

void Varnelle::connectScreenSignals()
{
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
        if (!connect(m_screen.root(), link.signal, link.receiver, link.method))
            playertext::log(QStringLiteral("Signal QML absent: ") + QLatin1String(link.signal + 1));
    }
    m_screenSignalsConnected = true;
}

void Varnelle::emitStatus()
{
    emit signalStatus(false, m_scheduler->numeroPlaylist(), m_NumeroAffiche, m_tempsEcoule,
                      m_scheduler->memCommand(), etat_veille, etat_parfum, m_volume, m_parfum, m_lumino);
}

void Varnelle::slotIndexEcran1(int Index)
{
    playertext::log(QStringLiteral("slotIndexEcran1=") + QString::number(Index));
    m_NumeroAffiche = Index;
    m_scheduler->followZone1(Index);
    emitStatus();
}

void Varnelle::slotTempsEcouleEcran1(int Index)
{
    m_tempsEcoule = Index;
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
    const int withScript = std::min({mediaWebAdress.size(), mediaImage.size(), mediaTxt.size()});
    for (int i = 0; i < withScript && i < mediaType.size(); ++i) {
        const QString &url = mediaWebAdress.at(i);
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
    const bool web = !playertext::isNone(webAppUrl) && webAppUrl.left(4) == QLatin1String("http");
    m_screen.setProperty("urlSiteWeb", web ? webAppUrl : QString());
}

void Varnelle::setJsonPath(const QString &path) { m_screen.setProperty("jsonpath", path); }
void Varnelle::setTicketMode(const QString &mode) { m_screen.setProperty("ticketMode", mode); }
void Varnelle::setTicketVisible(bool visible) { m_screen.setProperty("ticketVisible", visible); }

// ---- Preparation of the calls ----

void Varnelle::removePngFiles()
{
    QDir folder(dataPath(QStringLiteral("VARNELLE/")));
    const QStringList pictures = folder.entryList(QStringList{QStringLiteral("*.png")}, QDir::Files);
    for (const QString &name : pictures)
        folder.remove(name);
}

QStringList Varnelle::fillMeteoCity(const QStringList &values, const QStringList &types) const
{
    return screencalls::fillMeteo(values, types, m_ville);
}

QStringList Varnelle::fillMeteoZip(const QStringList &values, const QStringList &types) const
{
    return screencalls::fillMeteo(values, types, m_codePostal);
}

QStringList Varnelle::resolveSpecialUrls(const QStringList &urls)
{
    if (classVersion::VersionName() == QLatin1String("QEXA")) {
        // The agency code as the player files last found it in the box file.
        ParamStore box;
        if (box.loadParams(QStringLiteral("DATA/BOX.orvik"), QStringList{QStringLiteral("ALL")}))
            m_specialUrls.agencyCode = box.value(QStringLiteral("CODE AGENCE"));
    }
    m_specialUrls.serialNumber = m_numeroSerie;
    const QStringList resolved = m_specialUrls.resolve(urls);
    m_numeroSerie = m_specialUrls.serialNumber;
    return resolved;
}

QString Varnelle::pathFileScript(const QString &url, const QString &imagePath, const QString &textPath)
{
    return m_pageScripts.pathFileScript(url, imagePath, textPath);
}

QString Varnelle::scriptNameFromUrl(const QString &url) const { return ::scriptNameFromUrl(url); }

// ---- Player files ----

void Varnelle::loadPlayerFile(QString Path) { m_loader->loadPlayerFile(Path); }
void Varnelle::listPlayerFiles() { m_loader->listPlayerFiles(); }

void Varnelle::getPathTicket()
{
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
    m_topStore.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), QStringList{QStringLiteral("ALL")});
    checkScreenVersion();
    m_scheduler->setVersion(m_version);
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

void Varnelle::slotResize(int, int, int) {}
void Varnelle::slotMouseClick() {}
void Varnelle::slotTouchEvent() {}
void Varnelle::slotPowerStatus(int) {}

void Varnelle::slotNomAffiche(QString) {}
void Varnelle::slotNomVideo(QString) {}
void Varnelle::slotExecutePython() {}
void Varnelle::slotExit() {}
void Varnelle::slotPassword() {}


void Varnelle::slotSiteWebVisible() {}
void Varnelle::slotMousePosition(int, int) {}


void Varnelle::slotStopExecuteMouse() {}

void Varnelle::slotPlaylistSlideMusic(int, int, int) {}

void Varnelle::slotSetPlaylistSlideMusic() {}
void Varnelle::slotInfoPrice(QString, QString) {}
void Varnelle::slotLaunchUrl(QString, int) {}
void Varnelle::slotExitTablette() {}

void Varnelle::slotStatusParfum() {}


void Varnelle::checkEvents() {}
void Varnelle::processRADIO() {}
void Varnelle::slotRssLocal() {}
void Varnelle::slotRefreshRss() {}
void Varnelle::httpFinished() {}
void Varnelle::httpReadyRead() {}
void Varnelle::updateDataTransferProgress(qlonglong, qlonglong) {}
void Varnelle::slotInfoEventsRetourPost(QString, QString) {}
void Varnelle::slotActions(int, int, int, int, int) {}
void Varnelle::readResultCommandExecutePython() {}
void Varnelle::finishedExecutePython(int, QProcess::ExitStatus) {}
void Varnelle::readResultCommandFFmpeg() {}
void Varnelle::finishedFFmeg(int, QProcess::ExitStatus) {}
void Varnelle::readResultCommandExecuteRadio() {}
void Varnelle::finishedExecuteRadio(int, QProcess::ExitStatus) {}
void Varnelle::readResultCommandExecuteMp3() {}
void Varnelle::finishedExecuteMp3(int, QProcess::ExitStatus) {}
void Varnelle::slotTraitePrice() {}
void Varnelle::slotSetHTTPStatus(QString, int) {}

