/*
 * Builds the main window and wires its parts together. The constructor creates the tray (Windows
 * only), then the timers with the kiosk launcher and pointer watch, their processes, the two
 * pages, the local command server (on some platforms) and the factory screen, and finally shows
 * page 0. On mobile systems the synchronisation page and the player are direct children shown on
 * their own. Elsewhere they are pages 0 and 1 of a sliding stack. An application-wide event filter
 * turns mouse and touch events into position, click and touch signals. Kiosk applications, tickets
 * and the pointer watch are delegated to their helpers through thin slots.
 */
#include "zembo.h"

#include "animationstackedwidget.h"
#include "classnetwork.h"
#include "classtcpserver.h"
#include "classusine.h"
#include "classversion.h"
#include "devicesettings.h"
#include "fendra.h"
#include "keyboardlook.h"
#include "kiosklauncher.h"
#include "kioskpointer.h"
#include "kioskservices.h"
#include "kioskticket.h"
#include "listnetworkdevices.h"
#include "logs.h"
#include "paramstore.h"
#include "platform.h"
#include "seams.h"
#include "varnelle.h"
#include "windowmode.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <cstdlib>

namespace {

// Relative path of the player file read by playerWebAppUrl.
const QString kPlayerFile = QStringLiteral("VARNELLE/DATA/PLAYER.orvik");

bool isMobile()
{
    return keyboardlook::isMobile(classVersion::System());
}

// The platforms with the network set-up screen and the local command server.
bool hasLocalLink()
{
    // Every Raspberry kind, plus these three names.
    static const QStringList others = {QStringLiteral("ubuntu"), QStringLiteral("android"),
                                       QStringLiteral("windows")};
    const QString system = classVersion::System();
    return isRaspberryKind(system) || others.contains(system);
}

bool trayMode()
{
    return trayModeOn(classVersion::System(), classVersion::SystemTrayTime());
}

// The player file's web application, "NULL" when the file or the key is missing.
QString playerWebAppUrl()
{
    // A fresh store: a failed load must not hand back an older file's values.
    ParamStore store;
    // The web application value is read only after a successful load.
    if (store.loadParams(kPlayerFile, {QStringLiteral("ALL")}))
        return store.value(QStringLiteral("WEBAPPURL"));
    return QStringLiteral("NULL");
}

quint16 localServerPort()
{
    // A value set by tests is used as it is, so 0 asks for a free port.
    if (Zembo::commandPort >= 0)
        return quint16(Zembo::commandPort);
    bool ok = false;
    // A setting of "abc", "0" or "70000" fails these checks and the port falls back to 1234.
    const uint port = deviceSetting(QStringLiteral("PORT_SERVEUR_LOCAL"), QStringLiteral("1234")).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        qDebug() << "PORT_SERVEUR_LOCAL invalide, port 1234";
        return 1234;
    }
    return quint16(port);
}

} // namespace

Zembo::Zembo(QWidget *parent)
    : QWidget(parent)
    , m_exit([] { std::_Exit(0); }) // at once: no event-loop exit, no destructors
{
    qDebug() << "Zembo";
    // These connect the same-named signals declared on this class, so each emitted resize re-lays
    // out the pages and each emitted close quits.
    connect(this, &Zembo::resizeEvent, this, &Zembo::updateScreens);
    connect(this, &Zembo::closeEvent, this, &Zembo::slotCloseEvent);
    setStyleSheet(classVersion::StyleButton());

    // The tray menu, its actions and the icon stay null on other systems.
    if (classVersion::System() == QLatin1String("windows"))
        createTray();
    // Order matters here. createTimers makes m_kiosk and m_pointer, which createProcesses reads.
    // createPages makes m_fendra and m_varnelle, which the three connect steps after it need.
    createTimers();
    createProcesses();
    createPages();
    connectPages();
    // Elsewhere m_network and m_tcpServer stay null; slotButtons and slotSaveConfig check
    // m_network.
    if (hasLocalLink())
        createLocalLink();
    createFactoryScreen();

    const QString system = classVersion::System();
    if (system == QLatin1String("raspbian") || system == QLatin1String("raspberry3"))
        setAttribute(Qt::WA_TranslucentBackground);

    // Starts on the synchronisation page.
    slotButtons(0);
    // The filter sees every event of every object in the application; the destructor removes it.
    qApp->installEventFilter(this);
}

Zembo::~Zembo()
{
    qApp->removeEventFilter(this);
}

void Zembo::createTray()
{
    m_minimizeAction = new QAction(tr("Mi&nimize"), this);
    connect(m_minimizeAction, &QAction::triggered, this, &QWidget::hide);
    m_maximizeAction = new QAction(tr("Ma&ximize"), this);
    connect(m_maximizeAction, &QAction::triggered, this, &Zembo::slotShowMaximize);
    m_timeAction = new QAction(tr("Time(s)"), this);
    connect(m_timeAction, &QAction::triggered, this, &Zembo::slotTimeConfig);
    m_quitAction = new QAction(tr("&Quit"), this);
    connect(m_quitAction, &QAction::triggered, this, &Zembo::slotCloseAllApps);

    m_trayMenu = new QMenu(this);
    // For that association account, the menu holds only Quit.
    if (classVersion::NomCompteAssociation() != QLatin1String("34130_SOLVANE")) {
        m_trayMenu->addAction(m_minimizeAction);
        m_trayMenu->addAction(m_maximizeAction);
        m_trayMenu->addSeparator();
        m_trayMenu->addAction(m_timeAction);
        m_trayMenu->addSeparator();
    }
    m_trayMenu->addAction(m_quitAction);

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/images/Logo-Talvo-SoftPink.png")));
    // iconActivated does nothing, so clicking the icon only opens the context menu.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &Zembo::iconActivated);
    m_trayIcon->setVisible(true);
}

void Zembo::createTimers()
{
    m_timerClick = new QTimer(this);
    // Press, touch begin and touch end each restart this 100 ms single shot, so a burst of them
    // gives one signalMouseClick.
    m_timerClick->setInterval(100);
    m_timerClick->setSingleShot(true);
    connect(m_timerClick, &QTimer::timeout, this, &Zembo::signalMouseClick);

    // The launcher's 50 ms timer runs slotApps' step machine, the pointer
    // watch's 500 ms timer slotMouse's.
    m_kiosk = new KioskLauncher(this);
    // The helpers own these timers; Zembo keeps the pointers only for its accessors.
    m_timerApps = m_kiosk->appsTimer();
    m_pointer = new PointerWatch(this);
    m_timerMouse = m_pointer->pointerTimer();

    m_timerMaximize = new QTimer(this);
    // 3 seconds by default; quietPeriodRestarted restarts the timer with its own interval instead.
    m_timerMaximize->setInterval(3000);
    m_timerMaximize->setSingleShot(true);
    connect(m_timerMaximize, &QTimer::timeout, this, &Zembo::slotShowMaximize);

    // The pointer timer starts here only in tray mode.
    if (trayMode())
        m_timerMouse->start();
}

void Zembo::createProcesses()
{
    // The browser (no parent) and the pointer query belong to their helpers,
    // which read their output and ends.
    m_processExecute = m_kiosk->executeProcess();
    m_processMouse = m_pointer->pointerProcess();
    connect(m_kiosk, &KioskLauncher::signalExitTablette, this, &Zembo::signalExitTablette);
    connect(m_kiosk, &KioskLauncher::cursorWanted, this, [this](Qt::CursorShape shape) { setCursor(shape); });
    connect(m_pointer, &PointerWatch::signalMousePosition, this, &Zembo::signalMousePosition);
    connect(m_pointer, &PointerWatch::signalMouseClick, this, &Zembo::signalMouseClick);
    // Minimising also stops the player; slotShowMaximize restarts it.
    connect(m_pointer, &PointerWatch::minimiseWanted, this, [this] {
        showMinimized();
        emit signalPlayerStop();
    });
    // QTimer::start(int) replaces the interval before starting.
    connect(m_pointer, &PointerWatch::quietPeriodRestarted, m_timerMaximize, qOverload<int>(&QTimer::start));
}

void Zembo::createPages()
{
    if (isMobile()) {
        // No stack here; both pages fill the window, and showPage shows one over the other.
        m_fendra = new FENDRA(this);
        m_varnelle = new Varnelle(this);
        // The player is a dialog: as a page it must be a plain child widget,
        // not a window of its own.
        m_varnelle->setWindowFlags(Qt::Widget);
        m_fendra->hide();
        m_varnelle->hide();
        return;
    }
    m_pages = new AnimationStackedWidget(this);
    m_fendra = new FENDRA(m_pages);
    m_varnelle = new Varnelle(m_pages);
    m_varnelle->setWindowFlags(Qt::Widget);
    // The order of adding gives the indices that slotButtons passes: 0 for synchronisation, 1 for
    // the player.
    m_pages->addWidget(m_fendra);
    m_pages->addWidget(m_varnelle);
}

void Zembo::connectPages()
{
    connect(this, &Zembo::signalResize, m_fendra, &FENDRA::slotResize);
    connect(this, &Zembo::signalFastPass, m_fendra, &FENDRA::slotFastPass);
    connect(this, &Zembo::signalMousePosition, m_fendra, &FENDRA::slotMousePosition);
    // Every page request from the synchronisation page goes through slotButtons.
    connect(m_fendra, &FENDRA::signalButton, this, &Zembo::slotButtons);
    connect(m_fendra, &FENDRA::signalStatus, this, &Zembo::slotStatus);
    connect(this, &Zembo::signalResize, m_varnelle, &Varnelle::slotResize);
    connect(this, &Zembo::signalMousePosition, m_varnelle, &Varnelle::slotMousePosition);
    connect(this, &Zembo::signalPlayerStop, m_varnelle, &Varnelle::slotPlayerStop);
    connect(this, &Zembo::signalPlayerRestart, m_varnelle, &Varnelle::slotPlayerRestart);
    connect(m_fendra, &FENDRA::signalPowerStatus, m_varnelle, &Varnelle::slotPowerStatus);
    connect(m_fendra, &FENDRA::signalInfoPlayer, m_varnelle, &Varnelle::slotInfoPlayer);
    connect(m_fendra, &FENDRA::signalScreenShot, this, &Zembo::slotScreenShot);
    connect(m_varnelle, &Varnelle::signalConnexionCameraOK, m_fendra, &FENDRA::slotCameraConnexionOK);
    connect(m_varnelle, &Varnelle::signalStartExecuteMouse, this, &Zembo::slotStartExecuteMouse);
    connect(m_varnelle, &Varnelle::signalStopExecuteMouse, this, &Zembo::slotStopExecuteMouse);
    connect(this, &Zembo::signalPlayerStop, m_fendra, &FENDRA::slotPlayerStop);
    connect(this, &Zembo::signalPlayerRestart, m_fendra, &FENDRA::slotPlayerRestart);
    connect(this, &Zembo::signalExitTablette, m_varnelle, &Varnelle::slotExitTablette);
    // Nothing emits these three yet; their receivers are in place.
    connect(m_fendra, &FENDRA::signalQuitVarnelle, m_varnelle, &Varnelle::slotQuitter);
    connect(this, &Zembo::signalDefaultBluetoothAddress, m_fendra, &FENDRA::slotDefaultBluetoothAddress);
    connect(this, &Zembo::signalBarCode, m_fendra, &FENDRA::slotBarCode);
}

void Zembo::createLocalLink()
{
    m_network = new ClassNetwork(this);
    m_network->hide();
    // The command server's signals drive the player and the window; the pages' status and
    // Bluetooth, web socket and SSID signals go back to it.
    m_tcpServer = new classTcpServer(this);

    connect(m_network, &ClassNetwork::signalButtonAnnuler, m_fendra, &FENDRA::slotConfigurationAnnuler);
    connect(this, &Zembo::signalResize, m_network, &ClassNetwork::slotResize);
    connect(m_tcpServer, &classTcpServer::signalSaveNetworkConfig, this, &Zembo::slotSaveConfig);
    connect(m_tcpServer, &classTcpServer::signalCloseApps, this, &Zembo::slotCloseApps);
    connect(m_tcpServer, &classTcpServer::signalPlaylistSlide, m_varnelle, &Varnelle::slotPlaylistSlide);
    connect(m_tcpServer, &classTcpServer::signalPlaylistSlideMusic, m_varnelle, &Varnelle::slotPlaylistSlideMusic);
    connect(m_tcpServer, &classTcpServer::signalActions, m_varnelle, &Varnelle::slotActions);
    connect(m_tcpServer, &classTcpServer::signalSynchro, m_varnelle, &Varnelle::synchroVisuel);
    connect(m_tcpServer, &classTcpServer::signalVideoSynchro, m_varnelle, &Varnelle::synchroVideo);
    connect(m_fendra, &FENDRA::signalMessageBluetooth, m_tcpServer, &classTcpServer::slotMessageBluetooth);
    connect(m_fendra, &FENDRA::signalSavToTcpSocket, m_tcpServer, &classTcpServer::slotSavFromWebSocket);
    connect(m_fendra, &FENDRA::signalWebSocket, m_tcpServer, &classTcpServer::slotWebSocket);
    connect(m_varnelle, &Varnelle::signalPlaylistName, m_tcpServer, &classTcpServer::slotPlaylistName);
    connect(m_varnelle, &Varnelle::signalStatus, m_tcpServer, &classTcpServer::slotStatus);
    connect(m_varnelle, &Varnelle::signalStatusMusic, m_tcpServer, &classTcpServer::slotStatusMusic);
    connect(m_varnelle, &Varnelle::signalInfoStatusOlfactif, m_tcpServer, &classTcpServer::slotInfoStatusOlfactif);
    connect(m_fendra, &FENDRA::signalListSsid, m_tcpServer, &classTcpServer::slotListSsid);
    connect(m_fendra, &FENDRA::signalActiveDebug, this, &Zembo::signalActiveDebug);
    connect(m_fendra, &FENDRA::signaldesActiveDebug, this, &Zembo::signaldesActiveDebug);
    connect(m_fendra, &FENDRA::signalActiveDebugLive, this, &Zembo::signalActiveDebugLive);
    connect(m_fendra, &FENDRA::signaldesActiveDebugLive, this, &Zembo::signaldesActiveDebugLive);
    connect(m_fendra, &FENDRA::signalLaunchUrl, m_varnelle, &Varnelle::slotLaunchUrl);
    connect(m_fendra, &FENDRA::signalAffichePlaylistEvent, m_varnelle, &Varnelle::slotAffichePlaylistEvent);
    connect(m_varnelle, &Varnelle::signalUrlTactile, this, &Zembo::slotUrlTactile);

    qDebug().noquote() << "classVersion::Telecommande()=" + classVersion::Telecommande();
    // Listens on the port from localServerPort.
    m_tcpServer->startServer(localServerPort());

    // The LAN device list exists only when Telecommande is "4"; otherwise m_lanDevices stays null.
    if (classVersion::Telecommande() == QLatin1String("4")) {
        m_lanDevices = new ListNetworkDevices(this);
        connect(m_varnelle, &Varnelle::signalSyncroMaster, m_lanDevices, &ListNetworkDevices::slotSynchroTime);
        connect(m_varnelle, &Varnelle::signalTcpMessage, m_lanDevices, &ListNetworkDevices::slotSendMessage);
    }
}

void Zembo::createFactoryScreen()
{
    m_usine = new ClassUsine(this);
    m_usine->hide();
    // The factory screen exists on every platform, so slotButtons case 4 uses it without a check.
    connect(m_usine, &ClassUsine::signalButtonAnnuler, m_fendra, &FENDRA::slotUsineAnnuler);
    connect(this, &Zembo::signalResize, m_usine, &ClassUsine::slotResize);
}

// On mobile, index is unused. Elsewhere mobilePage is unused, and the stack slides to index and
// rises above the set-up screens.
void Zembo::showPage(QWidget *mobilePage, int index)
{
    if (isMobile()) {
        mobilePage->show();
        return;
    }
    m_pages->show();
    m_pages->slideIndex(index);
    m_pages->raise();
}

void Zembo::connectPlayerInput()
{
    // Once: a second connection would run the player's input slots twice.
    if (m_playerInputConnected)
        return;
    connect(this, &Zembo::signalMouseClick, m_varnelle, &Varnelle::slotMouseClick);
    connect(this, &Zembo::signalTouchEvent, m_varnelle, &Varnelle::slotTouchEvent);
    m_playerInputConnected = true;
}

void Zembo::slotButtons(int page)
{
    switch (page) {
    case 0:
        qDebug() << "Lancement Synch";
        showPage(m_fendra, 0);
        break;
    case 1: {
        // "NULL" when the player file or its key is missing.
        const QString url = playerWebAppUrl();
        // An http address without "#RADIO#" ends the kiosk browser and starts the pointer watch,
        // even when checkIfApp then takes the screen.
        if (url.contains(QLatin1String("http")) && !url.contains(QLatin1String("#RADIO#")))
            slotStartExecuteMouse();
        // A command that takes the screen skips everything below, and the player page is not
        // shown.
        if (checkIfApp(url))
            break;
        updateScreens();
        qDebug().noquote() << "Lancement Player: " + url;
        m_varnelle->UpdateVarnelle();
        connectPlayerInput();
        // "NULL" contains no "http", so the touch screen shows only for a web address.
        if (!url.isEmpty() && url != QLatin1String("NULL") && url.contains(QLatin1String("http")))
            m_varnelle->showTouchEcran();
        showPage(m_varnelle, 1);
        break;
    }
    case 3:
        qDebug() << "Lancement Configuration";
        // Null on platforms without the local command server, where case 3 does nothing.
        if (m_network) {
            m_network->LectureParam(true);
            m_network->show();
            m_network->raise();
        }
        break;
    case 4:
        qDebug() << "Lancement Usine";
        m_usine->LectureParam(true);
        m_usine->show();
        m_usine->raise();
        break;
    default:
        break;
    }
}

void Zembo::slotStatus(int status)
{
    switch (status) {
    case 0:
    case 1:
    case 2:
    case 8:
    case 9:
        // The status number is passed to the player as text, such as "8".
        m_varnelle->showCurrentStatus(QString::number(status));
        break;
    case 100:
        // Status 100 refreshes the player unless a kiosk command takes the screen.
        if (!checkIfApp(playerWebAppUrl()))
            m_varnelle->UpdateVarnelle();
        break;
    default:
        break;
    }
}

void Zembo::updateScreens()
{
    const int w = width();
    const int h = height();
    m_Largeur = w;
    m_Hauteur = h;
    if (isMobile()) {
        m_fendra->setGeometry(0, 0, w, h);
        m_varnelle->setGeometry(0, 0, w, h);
    } else {
        m_pages->setGeometry(0, 0, w, h);
    }
    // The rotation argument is always 0.
    emit signalResize(w, h, 0);
    qDebug() << "Largeur de l'écran!" << w;
    qDebug() << "Hauteur de l'écran!" << h;
    // Written on every call, so each resize adds an entry, not only startup.
    writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("Démarrage Logiciel Fendra Résolution largeur:")
                                                   + QString::number(w) + QStringLiteral("hauteur")
                                                   + QString::number(h));
}

bool Zembo::eventFilter(QObject *object, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // pos() is relative to the object that receives the event, so the coordinates depend on
        // which widget was under the pointer.
        emit signalMousePosition(mouse->pos().x(), mouse->pos().y());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        m_timerClick->start();
        break;
    case QEvent::TouchUpdate:
        emit signalTouchEvent();
        break;
    default:
        break;
    }
    Q_UNUSED(object);
    // Returning false lets every event go on to its target.
    return false;
}

void Zembo::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Enter;
    if (key == Qt::Key_Return || enter) {
        // Return or Enter ends a scan: the buffer is logged and cleared.
        qDebug().noquote() << "Code-barres scanné:" + m_keyBuffer;
        m_keyBuffer.clear();
    } else {
        // A keyboard-wedge reader types Latin-1 bytes of a UTF-8 text.
        m_keyBuffer += QString::fromUtf8(event->text().toLatin1());
    }
    // Keypad Enter also presses the synchronisation page's quit button and is consumed; Return
    // goes on to QWidget.
    if (enter) {
        qDebug() << "Touch enter!!!!!!!!!!!!!!!!!!!!";
        m_fendra->slotQuitButton();
        return;
    }
    // Arrow keys are consumed here and never reach QWidget.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
        return;
    QWidget::keyPressEvent(event);
}

void Zembo::slotCloseEvent(QCloseEvent *event)
{
    qDebug() << "Event Fermeture:" << event;
    // Ending the event loop lets main delete the window.
    QCoreApplication::quit();
}

void Zembo::slotCloseApps()
{
    qDebug() << "Fermeture de l'application!!!";
    // The default hook ends the process at once with std::_Exit(0).
    m_exit();
}

void Zembo::slotCloseAllApps()
{
    qDebug() << "Fermeture de toutes les applications!!!";
    // On Windows, one more program is ended by its image name before the exit hook runs.
    if (classVersion::System() == QLatin1String("windows"))
        QProcess::startDetached(QStringLiteral("taskkill"),
                                {QStringLiteral("/f"), QStringLiteral("/im"), QStringLiteral("WARDEL.exe")});
    m_exit();
}

void Zembo::iconActivated(QSystemTrayIcon::ActivationReason) {}

void Zembo::slotShowMaximize()
{
    // Resetting the minimise count before showing gives tray mode a fresh count.
    m_pointer->resetMinimiseCount();
    showMaximized();
    emit signalPlayerRestart();
}

// Kiosk web applications, tickets and the pointer watch live with their own
// helpers; these are the main window's entry points for them.
bool Zembo::checkIfApp(const QString &webAppUrl)
{
    return m_kiosk->checkIfApp(webAppUrl);
}

void Zembo::slotApps()
{
    m_kiosk->slotApps();
}

void Zembo::slotMouse()
{
    m_pointer->slotMouse();
}

void Zembo::slotScreenShot(QString FileName)
{
    // The file name comes from the synchronisation page's signal; the result is ignored.
    kiosk::saveWindowPicture(this, FileName);
}

void Zembo::slotStartExecuteMouse()
{
    // Ending the browser comes before starting the pointer watch.
    m_kiosk->endBrowser();
    m_pointer->startWatch();
}

void Zembo::slotStopExecuteMouse()
{
    // When the browser does not start, the pointer watch is switched off.
    if (!m_kiosk->startBrowser())
        m_pointer->setWatching(false);
}

void Zembo::slotSaveConfig()
{
    qDebug() << "slotSaveConfig()";
    // Only Raspberry kinds save; on other systems the request is only logged.
    if (m_network && isRaspberryKind(classVersion::System())) {
        m_network->LectureParam(true);
        m_network->slotSaveConfig();
    }
}

void Zembo::slotTimeConfig()
{
    // Whether a value was stored is not used.
    kiosk::configureTrayTime();
}

void Zembo::slotUrlTactile(QString url)
{
    // The log shows the address with the visitor's ticket or picture replaced by its size.
    qDebug() << "Zembo::slotUrlTactile=" << maskVisitorData(url);
    m_kiosk->handlePageUrl(url, false);
}
