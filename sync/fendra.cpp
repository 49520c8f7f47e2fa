/*
 * Builds the player's main window and wires it to helper objects that hold the logic: an update
 * cycle, a remote-command poller, a configuration push, a web-socket command channel, provisioning
 * guides and installation checks. The constructor builds widgets, layouts, processes and timers,
 * then gives each helper lambdas (hooks) that reach back into the window's widgets, timers, flags
 * and cycle members. Most timers tick into one-line slots that forward to a helper's tick. Replies
 * from the transfer thread arrive as Controller signals and are written into the shared flags, the
 * cycle and the guides. Construction order matters: a helper that stores a timer, process or label
 * pointer, or copies another helper's hook, must be built after it.
 */
#include "fendra.h"

#include "api_screenshot_view.h"
#include "api_sensor.h"
#include "boxfile.h"
#include "classbox.h"
#include "classclavier.h"
#include "classversion.h"
#include "clock.h"
#include "companioncommand.h"
#include "controller.h"
#include "datapath.h"
#include "deviceidentity.h"
#include "devicesettings.h"
#include "eventwait.h"
#include "fastrestart.h"
#include "filechecksum.h"
#include "guidepace.h"
#include "heartbeat.h"
#include "installationcheck.h"
#include "logs.h"
#include "makerconfig.h"
#include "pacfetcher.h"
#include "pairingguide.h"
#include "playerinfoguide.h"
#include "platform.h"
#include "resolutionrepair.h"
#include "powersteps.h"
#include "screenpower.h"
#include "seams.h"
#include "serialguide.h"
#include "serverurls.h"
#include "settings.h"
#include "synchttp.h"
#include "syncrequests.h"
#include "systemcommands.h"
#include "timerprocess.h"
#include "videoprocessstop.h"
#include "wifihandoff.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSysInfo>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Compared with the view's current source before loading, so the QML file is set only when it
// differs.
const QUrl shortCodeSource(QStringLiteral("qrc:///qml/ShortCode.qml"));
const QString fallbackBackground = QStringLiteral(":/images/NewBackground.jpg");

// Returns an empty pixmap for a null picture or a zero or negative size, so callers can pass
// layout sizes that are not yet known. Otherwise scales smoothly with the caller's aspect mode.
QPixmap scaledInto(const QPixmap &picture, int w, int h, Qt::AspectRatioMode mode)
{
    if (picture.isNull() || w <= 0 || h <= 0)
        return QPixmap();
    return picture.scaled(w, h, mode, Qt::SmoothTransformation);
}

// Unparented until a widget or parent layout takes it; the same margin is used on all four sides.
QGridLayout *grid(int margin, int spacing)
{
    auto *layout = new QGridLayout;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

FENDRA::FENDRA(QWidget *parent)
    : QWidget(parent)
    , m_webSocket(QString(), QWebSocketProtocol::Version13)
    , m_pac(new PacFetcher(this))
    , m_cycle(m_pac)
    , m_tree([this](int ms) { wait(ms); })
    , m_remoteCommand(m_cycle, m_flags,
                      {[this](const serverexchange::UploadTarget &target) { requestUpload(target); },
                       [this] { sendStatus(); }, [this] { sendWebSocketState(); },
                       [] {
                           // The identity is read on each call, so the command-file address
                           // follows a serial or account written after start-up.
                           const DeviceIdentity id = DeviceIdentity::read();
                           return classVersion::NomDeDomaine() + QStringLiteral("zembo/")
                               + serverurls::deviceFolderPath(id.account, id.serial)
                               + QStringLiteral("/COMMAND.orvik");
                       }})
    , m_configPush(m_flags, {[this](const serverexchange::UploadTarget &target) { requestUpload(target); },
                             [this] {
                                 // Ends the configuration push: its 200 ms timer stops and the
                                 // guide timer starts the update cycle.
                                 m_timerConfig->stop();
                                 startGuide();
                             }})
    , m_channel(m_webSocket, m_cycle)
    , m_quit([] { QCoreApplication::quit(); })
{
    // 1. Base, members and style.
    setStyleSheet(classVersion::StyleButton());
    // 2 and 3. Widgets, then the panel grids.
    buildWidgets();
    // Must run after buildWidgets, whose labels and icons it lays out, and it creates the quit
    // button that the connects below use.
    buildGrids();
    // 4. Processes of the machines and the three buttons.
    createProcesses();
    // The quit button exists only once buildGrids has run, so these three connects cannot move
    // above it.
    connect(m_buttonSettings, &QToolButton::clicked, this, &FENDRA::slotConfigurationButton);
    connect(m_buttonUsine, &QToolButton::clicked, this, &FENDRA::slotUsineButton);
    connect(m_buttonQuit, &QToolButton::clicked, this, &FENDRA::slotQuitButton);
    // 5. Page, buttons and the pairing view.
    buildShortCodeView();
    // 6. Timers.
    createTimers();
    // 7. Command channel.
    initWebSocket();
    // 8. Members that the machines start from.
    checkSmallScreen();
    // Set before the first cycle tick: nothing in the constructor has started the guide timer yet.
    m_cycle.m_checkThreshold = 10;
    m_cycle.m_remoteCommandPeriod = 30;
    // 9. Checksum process, the delays and the monitoring objects.
    m_processChecksum = new QProcess(this);
    m_processChecksum->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_processChecksum, &QProcess::readyReadStandardOutput, this, &FENDRA::readResultCommandChecksum);
    connect(m_processChecksum, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &FENDRA::finishedChecksum);
    // Fills each slot of m_delays; delay() hands them out by index, 0 to 2.
    for (auto &delay : m_delays)
        delay = std::make_unique<TimerProcess>();
    // Read by sendStatus and channelReport; the channel set up in step 7 can ask for a report
    // before this exists.
    m_sensor = new API_SENSOR(this);
    m_screenshotView = new API_SCREENSHOT_VIEW(this);
    connect(m_screenshotView, &API_SCREENSHOT_VIEW::signalScreenShot, this, &FENDRA::signalScreenShot);
    connect(m_screenshotView, &API_SCREENSHOT_VIEW::signalFileImage, this, &FENDRA::slotFileImage);
    // 10. Only the newest logs stay.
    keepNewestFiles(dataPath(QStringLiteral("DATA/LOG/")), 20);
    // 11. Network manager and the helpers the window's slots forward to; the
    // cycle starts at its identity step.
    m_network = new QNetworkAccessManager(this);
    m_commands = new SystemCommands(this);
    // Only the value 1 counts as a connected web socket.
    m_commands->setWebSocketUp([this] { return m_cycle.m_webSocketUp == 1; });
    m_screenPower = new ScreenPower(m_commands, m_processCEC, m_labelCover, this);
    m_heartbeat = new Heartbeat(this);
    // Stores the fast-restart timer pointer, so createTimers must have run; that timer's tick
    // reaches back through slotFastRestartKorvo.
    m_fastRestart = new FastRestart(m_timerFastRestart, this);
    m_videoStop = new VideoProcessStop(m_commands, this);
    // Takes the guide and resolution timers, both made in createTimers.
    m_pace = new GuidePace(m_timerGuide, m_timerResolution, this);
    m_http = new SyncHttp(this, m_network);
    m_http->setServerBase(syncrequests::defaultServerBase());
    // The request object's system commands go through the same SystemCommands helper as the
    // window's own.
    connect(m_http, &SyncHttp::signalSystemCommand, this, [this](const QString &command) {
        SendSystemCommand(command);
    });
    // wireCycle must precede wireChecks and wireProvisioning: both copy m_cycle.hooks.logLine and
    // related hooks by value, and would copy empty functions otherwise.
    wireCycle();
    wireChecks();
    m_cycle.Indice_guide = 80;
    m_cycle.previousStep = -1;
    // 12. Data tree and identity files; the configuration push then starts the
    // cycle. An install cut by a power loss is finished or undone before the
    // player reads its folder.
    m_cycle.install().recover();
    createFolder();
    // When the files cannot be copied, the configuration push is not started, and nothing in the
    // constructor starts the guide timer.
    if (checkAndCopyFiles())
        m_timerConfig->start();
    // 13.
    m_startDateTime = korvo::now();
    // The manual-restart wait is 0 for one brand and 100 for every other.
    m_cycle.m_attenteRelanceManuel = classVersion::Marque() == QLatin1String("LUMEO") ? 0 : 100;
    m_cycle.m_fastStart = 0;
    // 14. Transfer thread.
    m_controller = std::make_unique<Controller>();
    connect(m_controller.get(), &Controller::signalHTTPStatus, this, &FENDRA::slotSetHTTPStatus);
    connect(m_controller.get(), &Controller::signalAssociationStatus, this, &FENDRA::slotAssociationRetourPost);
    connect(m_controller.get(), &Controller::signalInfoPlayerStatus, this, &FENDRA::slotInfoPlayerRetourPost);
    connect(m_controller.get(), &Controller::signalActivityDownload, this, &FENDRA::slotActivityDownload);
    connect(m_controller.get(), &Controller::signalInfoSerial, this, &FENDRA::slotInfoNewSerial);
    // Signal-to-signal connections: the fetcher's and the cycle's download requests are re-emitted
    // by the controller to its transfer thread.
    connect(m_pac, &PacFetcher::signalurltodownload, m_controller.get(), &Controller::signalurltodownload);
    connect(&m_cycle, &UpdateCycle::signalurltodownload, m_controller.get(), &Controller::signalurltodownload);
    connect(&m_cycle, &UpdateCycle::signalurltodownloadDeferred, m_controller.get(),
            &Controller::signalurltodownloadDeferred);
    connect(&m_cycle, &UpdateCycle::signalurltoUpload, m_controller.get(),
            qOverload<QString, QString, QString, int, int>(&Controller::signalurltoUpload));
    connect(&m_cycle, &UpdateCycle::signalInfo, m_controller.get(), &Controller::signalInfo);
    connect(&m_cycle.systemUpdate(), &SystemUpdateSteps::signalcopyFolder, m_controller.get(),
            &Controller::signalcopyFolder);
    // Needs m_controller now, since it connects each guide's requests to it at once.
    wireProvisioning();
    // 15. Server clock.
    getDateTimeHttp();
}

FENDRA::~FENDRA()
{
    // A probe still running is killed when QObject deletes this object's
    // children, after its members are gone: its finished signal must no
    // longer reach this object's slots.
    for (QProcess *process : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly))
        process->disconnect(this);
}

// Parented to the window, so Qt deletes it; an empty icon path leaves the button with text only.
QToolButton *FENDRA::newToolButton(const QString &text, const QString &icon)
{
    auto *button = new QToolButton(this);
    button->setText(text);
    if (!icon.isEmpty())
        button->setIcon(QIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void FENDRA::buildWidgets()
{
    m_labelVersion = new QLabel(classVersion::Version(), this);
    m_labelDate = new QLabel(this);
    m_labelDate->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_labelFooter = new QLabel(deviceSetting(QStringLiteral("PIED_DE_PAGE"),
                                             QStringLiteral("Korvo - affichage dynamique")),
                               this);
    m_processGeneral = new QProcess(this);
    m_labelBackground = new QLabel(this);
    m_labelCover = new QLabel(this);
    // Opaque black cover, stacked over the background; the power and player hooks show it to hide
    // the window's content.
    m_labelCover->setStyleSheet(QStringLiteral("color:rgba(0,0,0,100%);background-color:rgba(0,0,0,100%);"));
    m_labelCover->hide();
    m_labelLogo = new QLabel(this);
    m_labelPower = new QLabel(this);
    // Loaded here so the first slotResize has a picture for the power label; ShowMessage replaces
    // it.
    m_messageImage.load(QStringLiteral(":/images/powerONOFF.png"));
    m_labelPower->hide();
    m_labelLoading = new QLabel(this);
    m_movieLoading = new QMovie(QStringLiteral(":/images/Loading.gif"), QByteArray(), this);
    // 250 by 250 until a resize gives a positive loadingSide.
    m_movieLoading->setScaledSize(QSize(250, 250));
    m_labelLoading->setMovie(m_movieLoading);
    m_movieLoading->start();
    m_labelWelcome = new QLabel(QStringLiteral("Welcome"), this);
    m_progressBar = std::make_unique<QProgressBar>();
    m_progressBar->setOrientation(Qt::Vertical);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    m_labelMessage1 = new QLabel(this);
    m_labelMessage1->setAlignment(Qt::AlignCenter);
    m_labelMessage2 = new QLabel(this);
    m_labelMessage2->setAlignment(Qt::AlignCenter);
    m_logArea = new QTextEdit(this);
    m_logArea->setReadOnly(true);
    m_logArea->setFocusPolicy(Qt::NoFocus);
    m_buttonSettings = newToolButton(tr("Réglages"), QStringLiteral(":/img/Settings.png"));
    m_buttonUsine = newToolButton(QString(), QStringLiteral(":/images/cadena.png"));
    m_panel = new QFrame(this);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_labelDevice = new QLabel(QStringLiteral("Korvo n°"), this);
    m_labelSerial = new QLabel(QStringLiteral("XXXXX"), this);
    m_iconAccount = newToolButton(QString(), QStringLiteral(":/images/account-light.svg"));
    m_iconResolution = newToolButton(QString(), QStringLiteral(":/images/size-light.svg"));
    m_iconPower = newToolButton(QString(), QStringLiteral(":/images/power-light.svg"));
    m_iconNetwork = newToolButton(QString(), QStringLiteral(":/images/lan.svg"));
    m_iconInternet = newToolButton(QString(), QStringLiteral(":/images/earth.svg"));
    m_iconSpeed = newToolButton(QString(), QStringLiteral(":/images/speed.svg"));
    m_iconCamera = newToolButton(QString(), QStringLiteral(":/images/webcam.svg"));
    m_iconCec = newToolButton(QString(), QStringLiteral(":/images/cec.png"));
    // Hidden and disabled; afficheBoutons later toggles only their visibility, so they stay
    // disabled.
    for (QToolButton *icon : {m_iconAccount, m_iconResolution, m_iconPower, m_iconNetwork, m_iconInternet,
                              m_iconSpeed, m_iconCamera, m_iconCec}) {
        icon->hide();
        icon->setEnabled(false);
    }
    // Animates the speed icon's size; the installation check's speedAnimation hook sets its values
    // and starts or stops it.
    m_speedAnimation = new QPropertyAnimation(m_iconSpeed, "iconSize", this);
    m_buttonAddress = newToolButton(tr(""), QString());
    // Shown only by the access-point hand-off's showAddress hook.
    m_buttonAddress->hide();
}

void FENDRA::buildGrids()
{
    auto *top = grid(0, 6);
    top->addWidget(m_labelDevice, 0, 0, Qt::AlignRight);
    top->addWidget(m_labelSerial, 0, 1, Qt::AlignLeft);
    // Spans both columns of the first row, over the device and serial labels, at the right edge.
    top->addWidget(m_buttonAddress, 0, 0, 1, 2, Qt::AlignRight);

    auto *icons = grid(0, 6);
    icons->addWidget(m_iconAccount, 0, 0, Qt::AlignTop);
    icons->addWidget(m_iconResolution, 0, 1, Qt::AlignTop);
    icons->addWidget(m_iconPower, 1, 0, Qt::AlignTop);
    icons->addWidget(m_iconNetwork, 1, 1, Qt::AlignTop);
    icons->addWidget(m_iconInternet, 0, 3, Qt::AlignTop);
    icons->addWidget(m_iconSpeed, 0, 4, Qt::AlignTop);
    icons->addWidget(m_iconCamera, 1, 3, Qt::AlignTop);
    icons->addWidget(m_iconCec, 1, 4, Qt::AlignTop);
    // The loading movie and welcome text share the centre cell across both icon rows; stopLoading
    // hides both.
    icons->addWidget(m_labelLoading, 0, 2, 2, 1, Qt::AlignCenter);
    icons->addWidget(m_labelWelcome, 0, 2, 2, 1, Qt::AlignCenter);

    auto *panel = grid(0, 6);
    panel->addLayout(top, 0, 0);
    panel->addLayout(icons, 1, 0, Qt::AlignCenter);
    // The icon rows get three times the height of the device row.
    panel->setRowStretch(0, 1);
    panel->setRowStretch(1, 3);
    m_panel->setLayout(panel);

    m_buttonQuit = newToolButton(tr("Quitter"), QStringLiteral(":/images/Quit2.png"));
    m_logArea->hide();
    m_panel->show();
    // The device labels and status icons start hidden.
    afficheBoutons(false);
    // The settings button is shown only on systems isRaspberryKind accepts.
    m_buttonSettings->setVisible(isRaspberryKind(classVersion::System()));
}

void FENDRA::createProcesses()
{
    struct Wiring {
        QProcess **process;
        void (FENDRA::*read)();
        void (FENDRA::*finished)(int, QProcess::ExitStatus);
    };
    // Each row names the member to set, its output slot and its end slot; MergedChannels sends
    // error output to the same output slot.
    const Wiring wirings[] = {
        {&m_processXrandr, &FENDRA::readResultCommandXrandr, &FENDRA::finishedXrandr},
        {&m_processCEC, &FENDRA::readResultCommandCEC, &FENDRA::finishedCEC},
        {&m_processSSID, &FENDRA::readResultCommandListSSID, &FENDRA::finishedListSSID},
        {&m_processDORLAN, &FENDRA::readResultCommandDORLAN, &FENDRA::finishedDORLAN},
    };
    for (const Wiring &w : wirings) {
        *w.process = new QProcess(this);
        (*w.process)->setProcessChannelMode(QProcess::MergedChannels);
        connect(*w.process, &QProcess::readyReadStandardOutput, this, w.read);
        connect(*w.process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, w.finished);
    }
}

void FENDRA::buildShortCodeView()
{
    auto *page = grid(10, 20);
    page->addWidget(m_labelLogo, 0, 0, 1, 3, Qt::AlignCenter);
    // Shares the logo's cell, pinned to its top-right corner.
    page->addWidget(m_buttonUsine, 0, 0, 1, 3, Qt::AlignTop | Qt::AlignRight);
    page->addWidget(m_labelDate, 1, 0, 1, 3, Qt::AlignCenter);
    // The log area and the panel share one cell; the showLogArea hook shows the log and hides the
    // panel.
    page->addWidget(m_logArea, 2, 0, 1, 3);
    page->addWidget(m_panel, 2, 0, 1, 3);
    // The two message texts sit at the bottom of the outer columns, leaving the middle column to
    // the power picture and buttons below.
    page->addWidget(m_labelMessage1, 2, 0, Qt::AlignBottom | Qt::AlignHCenter);
    page->addWidget(m_labelMessage2, 2, 2, Qt::AlignBottom | Qt::AlignHCenter);
    page->addWidget(m_labelFooter, 3, 0, Qt::AlignBottom | Qt::AlignLeft);
    page->addWidget(m_labelPower, 3, 1, Qt::AlignCenter);
    page->addWidget(m_labelVersion, 3, 2, Qt::AlignBottom | Qt::AlignRight);
    auto *buttons = grid(10, 50);
    buttons->addWidget(m_buttonSettings, 0, 0);
    buttons->addWidget(m_buttonQuit, 0, 1);
    page->addLayout(buttons, 3, 1, Qt::AlignCenter);
    // The middle row takes 100 of the 103 stretch parts, so the header and footer rows stay at
    // their minimum height.
    const int stretches[] = {1, 1, 100, 1};
    for (int row = 0; row < 4; ++row)
        page->setRowStretch(row, stretches[row]);
    // The whole page is laid out inside the background label, so every widget sits on the
    // background picture.
    m_labelBackground->setLayout(page);

    m_shortCodeView = new QQuickWidget(this);
    m_shortCodeView->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_shortCodeView->setClearColor(Qt::transparent);
    m_shortCodeView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (m_shortCodeView->source() != shortCodeSource)
        m_shortCodeView->setSource(shortCodeSource);
    // Null when the QML failed to load: the errors are logged, and the showShortCode hook then
    // shows the view without setting any property.
    m_shortCodeRoot = m_shortCodeView->rootObject();
    if (m_shortCodeRoot)
        m_shortCodeRoot->setProperty("adresseGestion",
                                     deviceBaseUrl(QStringLiteral("URL_GESTION_WEB"), buildServers::makerLinkHttps()));
    else
        qDebug().noquote() << "ShortCode.qml:" << m_shortCodeView->errors();
    m_shortCodeView->hide();

    // All three share one cell; sibling widgets stack in creation order, so the short-code view
    // lies over the cover, and the cover over the background.
    auto *window = grid(0, 0);
    window->addWidget(m_labelBackground, 0, 0);
    window->addWidget(m_labelCover, 0, 0);
    window->addWidget(m_shortCodeView, 0, 0);
    setLayout(window);
}

// Parented to the window; the timer is created stopped, and each timeout calls the given member
// slot.
QTimer *FENDRA::newTimer(int interval, bool singleShot, void (FENDRA::*slot)())
{
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    connect(timer, &QTimer::timeout, this, slot);
    return timer;
}

void FENDRA::createTimers()
{
    m_timerGuide = newTimer(1000, false, &FENDRA::GuideUpdate);
    m_timerRemoteCommand = newTimer(1000, false, &FENDRA::slotGetHttpCommandRemote);
    m_timerFastRestart = newTimer(1000, false, &FENDRA::slotFastRestartKorvo);
    m_timerAppairage = newTimer(100, false, &FENDRA::GuideAppairageV2);
    m_timerInfoPlayer = newTimer(100, false, &FENDRA::GuideInfoPlayer);
    m_timerProgSerial = newTimer(10, false, &FENDRA::GuideProgSerialNumber);
    // The watchdog is the only timer started here, every 10 seconds.
    m_timerWatchDog = newTimer(10000, false, &FENDRA::setWatchDog);
    m_timerWatchDog->start();
    m_timerPing = newTimer(80000, false, &FENDRA::sendWebSoketPing);
    m_timerResolution = newTimer(1000, false, &FENDRA::slotVerificationResolution);
    // Single-shot, 60 seconds; the resolution repair's startRelaunch hook arms it.
    m_timerRelanceResolution = newTimer(60000, true, &FENDRA::slotRelanceResolution);
    m_timerConfig = newTimer(200, false, &FENDRA::slotEnvoiFichierConfig);
    // Single-shot reconnect after 60 seconds, handed to the command channel in initWebSocket.
    m_timerReconnect = newTimer(60000, true, &FENDRA::connectWebSocket);
    m_timerDebugLive = newTimer(100, false, &FENDRA::readDebugFile);
}

// No window size is known before the first resize: the screen's width
// stands for it. A 640-pixel screen is a low-resolution start that the
// update cycle repairs with a restart.
void FENDRA::checkSmallScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen the width is 0, and qMax keeps both font sizes at 1.
    const int width = screen ? screen->geometry().width() : 0;
    if (width == 640) {
        m_cycle.m_smallScreen = 1;
        m_cycle.m_boxPowerState = 3;
    } else {
        m_cycle.m_smallScreen = 0;
    }
    // Message font is 4 % of the width: 1920 gives 76 points, and the log font 1920 / 100 = 19.
    const QFont message(QStringLiteral("Arial"), qMax(1, width * 4 / 100), QFont::Bold);
    m_labelMessage1->setFont(message);
    m_labelMessage2->setFont(message);
    m_logArea->setFont(QFont(QStringLiteral("Arial"), qMax(1, width / 100), QFont::Bold));
}

TimerProcess *FENDRA::delay(int index) const
{
    // Any index outside 0 to 2 gives nullptr.
    return index >= 0 && index < 3 ? m_delays[index].get() : nullptr;
}

void FENDRA::afficheBoutons(bool visible)
{
    // Only visibility changes; the status icons stay disabled.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_labelDevice, m_labelSerial, m_iconAccount,
                                                            m_iconResolution, m_iconPower, m_iconNetwork,
                                                            m_iconInternet, m_iconSpeed, m_iconCamera, m_iconCec})
        widget->setVisible(visible);
}

void FENDRA::slotResize(int w, int h, int rotation)
{
    Q_UNUSED(rotation)
    m_layout = SyncWindowLayout::forWindow(w, h);
    const SyncWindowLayout &l = m_layout;
    m_Largeur = l.width;
    m_Hauteur = l.height;
    qDebug().noquote() << "Pimsor->m_Largeur: " << m_Largeur;
    qDebug().noquote() << "Pimsor->m_Hauteur: " << m_Hauteur;

    m_labelLogo->setPixmap(scaledInto(QPixmap(classVersion::Logo()), l.pictureWidth, l.pictureHeight,
                                      Qt::KeepAspectRatio));
    // The branded background when its file exists, else the built-in picture.
    const QString background = QFileInfo::exists(classVersion::Background()) ? classVersion::Background()
                                                                              : fallbackBackground;
    // Fills the whole window: the picture is scaled until both sides are covered, so one side may
    // overflow the label.
    m_labelBackground->setPixmap(scaledInto(QPixmap(background), l.width, l.height, Qt::KeepAspectRatioByExpanding));
    m_labelPower->setPixmap(scaledInto(m_messageImage, l.pictureWidth, l.pictureHeight, Qt::KeepAspectRatio));

    m_buttonSettings->setIconSize(QSize(l.settingsIcon, l.settingsIcon));
    m_buttonQuit->setIconSize(QSize(l.settingsIcon, l.settingsIcon));
    m_buttonUsine->setIconSize(QSize(l.factoryIcon, l.factoryIcon));
    m_buttonAddress->setIconSize(QSize(l.addressIcon, l.addressIcon));
    const QFont statusFont(QStringLiteral("Arial"), l.statusFont, QFont::Normal);
    for (QToolButton *icon : {m_iconAccount, m_iconResolution, m_iconPower, m_iconNetwork, m_iconInternet,
                              m_iconSpeed, m_iconCamera, m_iconCec}) {
        icon->setIconSize(QSize(l.statusIcon, l.statusIcon));
        icon->setFont(statusFont);
    }
    m_buttonAddress->setFont(statusFont);
    m_labelVersion->setFont(QFont(QStringLiteral("Arial"), l.versionFont, QFont::Normal));
    m_labelDate->setFont(QFont(QStringLiteral("Arial"), l.versionFont, QFont::Normal));
    m_labelFooter->setFont(statusFont);
    m_logArea->setFont(QFont(QStringLiteral("Arial"), l.logFont, QFont::Normal));
    const QFont message(QStringLiteral("Arial"), l.messageFont, QFont::Normal);
    m_labelMessage1->setFont(message);
    m_labelMessage2->setFont(message);
    m_labelDevice->setFont(QFont(QStringLiteral("Arial"), l.deviceFont, QFont::Bold));
    m_labelSerial->setFont(QFont(QStringLiteral("Arial"), l.serialFont, QFont::Bold));
    // A zero loadingSide keeps the current movie size.
    if (l.loadingSide > 0)
        m_movieLoading->setScaledSize(QSize(l.loadingSide, l.loadingSide));
}

void FENDRA::ShowMessage(const QString &picturePath, const QString &firstText, const QString &secondText,
                         bool showLog)
{
    m_logArea->setVisible(showLog);
    m_messageImage.load(picturePath);
    // Fits the picture in a fifth of the window: 1920 by 1080 gives a 384 by 216 box.
    m_labelPower->setPixmap(scaledInto(m_messageImage, m_Largeur / 5, m_Hauteur / 5, Qt::KeepAspectRatio));
    m_labelPower->show();
    m_labelMessage1->setText(firstText);
    m_labelMessage2->setText(secondText);
    // showNormal and raise bring the window in front of the player.
    showNormal();
    raise();
}

// ---- Set-up buttons, quit and fast start ----

void FENDRA::slotConfigurationButton()
{
    // Stays disabled until slotConfigurationAnnuler; m_setupOpen is what the cycle's setupOpen
    // hook reports.
    m_buttonSettings->setEnabled(false);
    emit signalButton(3);
    m_setupOpen = 1;
}

void FENDRA::slotUsineButton()
{
    // Like the settings button, with its own button code; slotUsineAnnuler undoes it.
    m_buttonUsine->setEnabled(false);
    emit signalButton(4);
    m_setupOpen = 1;
}

void FENDRA::slotConfigurationAnnuler()
{
    m_buttonSettings->setEnabled(true);
    m_setupOpen = 0;
}

void FENDRA::slotUsineAnnuler()
{
    m_buttonUsine->setEnabled(true);
    m_setupOpen = 0;
}

void FENDRA::slotQuitButton()
{
    // Any answer other than 0 cancels the quit.
    if (showMessageBox(tr("Voulez vous quitter l'application?"), 2, width(), height(), QString(), 0, 0, this) != 0)
        return;
    qDebug().noquote() << "Application fermée";
    if (classVersion::System() == QLatin1String("windows")) {
        // Detached: the window's own processes are killed when the program ends.
        QProcess::startDetached(QStringLiteral("taskkill"),
                                {QStringLiteral("/f"), QStringLiteral("/im"), QStringLiteral("WARDEL.exe")});
    } else {
        // On other systems the watchdog is stopped before the program ends.
        m_commands->stopWatchdog();
    }
    m_quit();
}

void FENDRA::slotFastPass(int fast)
{
    // Every value but 2 is ignored.
    if (fast != 2)
        return;
    qDebug().noquote() << "Démarrage rapide!!!!!!!!!!!!";
    m_cycle.m_fastStart = 1;
    // start(10) both sets the interval to 10 ms and starts the timer; startGuide later keeps this
    // pace.
    m_timerGuide->start(10);
}

void FENDRA::wait(int ms)
{
    // Events keep being processed during the wait, so timers, sockets and processes go on running;
    // the data tree waits through this.
    waitProcessingEvents(ms);
}

void FENDRA::slotCameraConnexionOK()
{
    m_cameraOk = 1;
}

void FENDRA::slotDefaultBluetoothAddress(QString BluetoothAddress)
{
    m_bluetoothAddress = BluetoothAddress;
}

// Intentionally empty.
void FENDRA::messageClicked() {}

void FENDRA::SlotShow()
{
    showNormal();
}

// ---- Data tree ----

void FENDRA::createFolder()
{
    m_tree.createFolder();
}

void FENDRA::creationDuDossier(QString Path)
{
    m_tree.creationDuDossier(Path);
}

bool FENDRA::checkAndCopyFiles()
{
    return m_tree.checkAndCopyFiles();
}

bool FENDRA::copyDirectory(const QString &Source, const QString &Destination, bool SourceFileRemove,
                           bool DestinationFileRemove)
{
    // Static helpers: they use no state of the window or the tree.
    return DataTree::copyDirectory(Source, Destination, SourceFileRemove, DestinationFileRemove);
}

bool FENDRA::keepNewestFiles(const QString &path, int n)
{
    return DataTree::keepNewestFiles(path, n);
}

// ---- Update cycle and transfer status ----

void FENDRA::GuideUpdate()
{
    // Each guide tick refreshes the clock label, then advances the cycle by one step.
    m_labelDate->setText(korvo::now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    m_cycle.tick();
}

void FENDRA::wireCycle()
{
    m_cycle.http = m_http;
    m_cycle.flags = &m_flags;
    // The request object writes its results straight into these three cycle lists.
    m_http->bindLists(&m_cycle.m_ChecksumPlayer, &m_cycle.m_md5CurrentParam2, &m_cycle.m_CurrentNamePlayList2);
    connect(&m_cycle, &UpdateCycle::signalStatus, this, &FENDRA::signalStatus);
    connect(&m_cycle, &UpdateCycle::signalButton, this, &FENDRA::signalButton);
    UpdateCycle::Hooks &h = m_cycle.hooks;
    h.setGuideInterval = [this](int ms) { m_timerGuide->setInterval(ms); };
    // Stops only the guide and remote-command timers; the pairing, info and serial guides keep
    // their own.
    h.stopTimers = [this] {
        m_timerGuide->stop();
        m_timerRemoteCommand->stop();
    };
    h.restartRemoteCommand = [this] { m_timerRemoteCommand->start(); };
    h.startFactorySerialGuide = [this] { m_timerProgSerial->start(); };
    h.startPlayerInfoGuide = [this] { m_timerInfoPlayer->start(); };
    // The panel is hidden before the 100 ms pairing guide starts.
    h.startPairingGuide = [this] {
        m_panel->hide();
        m_timerAppairage->start();
    };
    h.showShortCode = [this] {
        if (m_shortCodeRoot) {
            // A Windows path starts with a drive letter and needs the third slash; elsewhere the
            // path's own leading slash completes the URL.
            const QString scheme = classVersion::System() == QLatin1String("windows") ? QStringLiteral("file:///")
                                                                                       : QStringLiteral("file://");
            m_shortCodeRoot->setProperty("code", m_cycle.m_shortCode);
            m_shortCodeRoot->setProperty("urlQrCode", scheme + m_cycle.m_qrPicture);
            m_shortCodeRoot->setProperty("informations", QStringLiteral("ADRESSE IP") + QStringLiteral(": ") + m_cycle.m_ip);
            m_shortCodeRoot->setProperty("serial",
                                         QStringLiteral("NUMERO DE SERIE") + QStringLiteral(": ") + m_cycle.m_serial);
        }
        // Shown even when the QML root is null; the short-code info guide then runs once.
        m_shortCodeView->show();
        GuideInfoPlayerShortCode();
    };
    h.setupOpen = [this] { return m_setupOpen != 0; };
    h.verificationInstallation = [this] { return verificationInstallation(); };
    h.checkPowerTime = [this] { return checkPowerTime(); };
    h.loadPowerTime = [this] { loadPowerTime(); };
    // Power steps get HDMI off and on, system commands, and a cover action that blanks and lowers
    // the window and emits button code 1.
    m_cycle.power = new PowerSteps({[this] { StopHdmi(); }, [this] { StartHdmi(); },
                                    [this](const QString &command) { SendSystemCommand(command); },
                                    [this] {
                                        m_labelCover->show();
                                        emit signalButton(1);
                                        lower();
                                    }},
                                   this);
    connect(m_cycle.power, &PowerSteps::signalPowerStatus, this, &FENDRA::signalPowerStatus);
    // The step lives in a shared pointer captured by the hook, so it outlives this function.
    const auto idle = std::make_shared<IdleStep>(m_cycle, idleActions());
    h.idle = [idle] { idle->run(); };
    h.showDeviceInfo = [this] { showDeviceInfo(); };
    h.resolution = [this] { return resolutionText(); };
    h.showSecondLabel = [this] { m_labelMessage2->show(); };
    h.showPowerSchedule = [this] {
        const powerschedule::Description d = powerschedule::describe(m_powerSchedule);
        m_iconPower->setText(d.button);
        if (!d.text.isEmpty())
            m_logArea->append(d.text);
    };
    h.sendStatus = [this] { sendStatus(); };
    // Sets the request that m_remoteCommand holds for its event-log upload.
    h.uploadEventLog = [this] { m_remoteCommand.m_NeedUploadEvents = serverexchange::EventLog; };
    h.heartbeat = [this] { setWatchDog(); };
    h.stopVideoProcess = [this] { stopVideoProcess(); };
    h.startScent = [this] {
        m_processDORLAN->start(korvo::systemPath(QStringLiteral("/home/ZEMBO/dorlan")), {QStringLiteral("5345")});
    };
    h.startMd5 = [this](const QString &path) {
        // Started with md5sum so readResultCommandChecksum can log how long the sum took.
        m_elapsed.start();
        m_processChecksum->start(QStringLiteral("md5sum"), {path}, QIODevice::ReadWrite | QIODevice::Text);
    };
    h.logLine = [this](const QString &html) { m_logArea->append(html); };
    h.clearLog = [this] { m_logArea->clear(); };
    h.logLength = [this] { return m_logArea->toPlainText().size(); };
    h.showLog = [this](bool shown) { m_logArea->setVisible(shown); };
    h.showWindow = [this] { showNormal(); };
    h.lowerWindow = [this] { lower(); };
    h.playerShown = [this] {
        m_buttonSettings->hide();
        m_buttonUsine->hide();
        m_buttonQuit->hide();
        m_labelCover->show();
    };
    h.rotationMessage = [this](const QString &text) {
        showMessageBox(text, 1, width(), height(), QString(), 0, 0, this);
    };
    h.sendWebSocketError = [this](const QString &text) { m_channel.sendWebSocketError(text); };
    // State 1 is a pending sum. A start failure emits no finished signal, so this moves it to 2
    // and the cycle does not wait for ever.
    connect(m_processChecksum, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        if (m_cycle.m_md5ProcessState == 1)
            m_cycle.m_md5ProcessState = 2;
    });
}

// The provisioning guides: what they need of the window, and their requests
// to the transfer thread.
void FENDRA::wireProvisioning()
{
    ProvisioningWindow w;
    w.serial = [this] { return m_cycle.m_serial; };
    w.account = [this] { return m_cycle.m_account; };
    w.mac = [this] { return m_cycle.m_mac; };
    // The log area as the update cycle writes it.
    w.logLine = m_cycle.hooks.logLine;
    w.clearLog = m_cycle.hooks.clearLog;
    w.showLog = m_cycle.hooks.showLog;
    w.hidePanel = [this] { m_panel->hide(); };
    w.showWindow = [this] {
        showNormal();
        raise();
    };
    w.messageBox = [this](const QString &text, int kind, int seconds) {
        return showMessageBox(text, kind, width(), height(), QString(), 0, seconds, this);
    };
    w.keyboard = [this](const QString &prompt, const QString &start) {
        // Modal: exec blocks until the keyboard closes, then the typed text is returned.
        ClassClavier keyboard(width(), height(), this, true);
        keyboard.setWindowFlags(keyboard.windowFlags() | Qt::FramelessWindowHint);
        keyboard.setPrompt(prompt, start);
        keyboard.exec();
        return keyboard.getText();
    };
    w.systemCommand = [this](const QString &command) { return SendSystemCommand(command); };
    // Puts the cycle at the given step and restarts the guide; the remote-command timer restarts
    // only when asked.
    w.resumeCycle = [this](int step, bool remoteCommand) {
        m_cycle.setStep(step);
        startGuide();
        if (remoteCommand)
            m_timerRemoteCommand->start();
    };
    // Each guide gets a function that stops its own timer, so it can end its ticking.
    m_serialGuide = new SerialGuide(&m_flags, w, [this] { m_timerProgSerial->stop(); }, this);
    m_pairingGuide = new PairingGuide(w, [this] { m_timerAppairage->stop(); }, this);
    m_playerInfoGuide = new PlayerInfoGuide(w, [this] { m_timerInfoPlayer->stop(); }, this);
    Controller *c = m_controller.get();
    connect(m_serialGuide, &SerialGuide::signalurltodownload, c, &Controller::signalurltodownload);
    connect(m_serialGuide, &SerialGuide::signalurltoUpload, c,
            qOverload<QString, QString, QString, int, int>(&Controller::signalurltoUpload));
    connect(m_serialGuide, &SerialGuide::signalNewSerial, c, &Controller::signalNewSerial);
    connect(m_pairingGuide, &PairingGuide::signalAssociationPlayerHttp, c, &Controller::signalAssociationPlayerHttp);
    connect(m_playerInfoGuide, &PlayerInfoGuide::signalInfoPlayerHttp, c, &Controller::signalInfoPlayerHttp);
    connect(m_playerInfoGuide, &PlayerInfoGuide::signalInfoPlayer, this, &FENDRA::signalInfoPlayer);
}

IdleStep::Actions FENDRA::idleActions()
{
    IdleStep::Actions a;
    a.checkPowerTime = [this] { return checkPowerTime(); };
    // Sets the upload request that m_remoteCommand holds.
    a.requestUpload = [this](int request) { m_remoteCommand.m_NeedUploadEvents = request; };
    a.debugOff = [this] { emit signaldesActiveDebug(); };
    a.stopHdmi = [this] { StopHdmi(); };
    a.systemCommand = [this](const QString &command) { SendSystemCommand(command); };
    // Screenshot at the window's current size, in mode 0; the channel's request uses mode 1.
    a.screenshot = [this] {
        m_screenshotView->setScreenSize(width(), height());
        m_screenshotView->startScreenShot(0);
    };
    a.companionInstalled = [] { return companion::installed(); };
    a.onAndroid = [] { return classVersion::System() == QLatin1String("android"); };
    return a;
}

void FENDRA::showDeviceInfo()
{
    const UpdateCycle &c = m_cycle;
    m_labelDevice->setText(QStringLiteral("KORVO N°"));
    m_labelSerial->setText(c.m_serial);
    m_iconAccount->setText(tr("COMPTE") + QStringLiteral(": ") + c.m_account + QLatin1Char('\n') + tr("GROUPE")
                           + QStringLiteral(": ") + c.m_agencyCode + QLatin1Char('\n') + tr("TYPE APPAREIL")
                           + QStringLiteral(": ") + c.m_deviceType);
    m_iconResolution->setText(tr("RESOLUTION:") + QLatin1Char(' ') + resolutionText());
    m_iconNetwork->setText(tr("ADRESSE IP") + QStringLiteral(": ") + c.m_ip);
}

QString FENDRA::resolutionText() const
{
    // Built from the last slotResize, as in 1920x1080.
    return QString::number(m_Largeur) + QLatin1Char('x') + QString::number(m_Hauteur);
}

// At the pace set so far: 1000 ms, or 10 ms during a fast start.
void FENDRA::startGuide()
{
    m_timerGuide->start();
}

void FENDRA::slotSetHTTPStatus(QString str, int status)
{
    qDebug().noquote() << QStringLiteral("slotSetHTTPStatus:%1").arg(str);
    qDebug().noquote() << "Status:" << status;
    // Nothing else happens when m_flags does not take the name.
    if (!m_flags.set(str, status))
        return;
    if (str == QLatin1String("m_FLAG_IndicConnect")) {
        // The connection flag is also mirrored into the cycle.
        m_cycle.m_indic_Connect_ok = status;
        qDebug().noquote() << "m_indic_Connect_ok" << status;
    }
    // The download flag is also passed to the fetcher.
    if (str == QLatin1String("m_FLAG_FichierTelecharge"))
        m_pac->setDownloadStatus(status);
}

void FENDRA::slotWorkerMessage(QString message)
{
    m_workerMessages << message;
}

void FENDRA::slotActivityDownload(int activity)
{
    // The transfer thread's activity becomes the cycle's wait count.
    m_cycle.m_waitTicks = activity;
}

QString FENDRA::fileChecksum(const QString &path)
{
    return ::fileChecksum(path);
}

// ---- Server exchange ----

void FENDRA::requestUpload(const serverexchange::UploadTarget &target)
{
    // The identity is sent first, so the upload request that follows carries the current account
    // and serial.
    DeviceIdentity::read().sendTo(*m_controller);
    emit m_controller->signalurltoUpload(target.nameOnServer, target.path, QString(), 1, target.typePath);
}

void FENDRA::sendStatus()
{
    qDebug().noquote() << "sendStatus:!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
    // Returns at once while a status upload is marked as sent.
    if (m_flags.m_FLAG_FichierEnvoye == 1)
        return;
    const QString playerFile = QStringLiteral("VARNELLE/DATA/PLAYER.orvik");
    serverexchange::StatusValues values;
    values.state = m_cycle.m_state;
    values.empreinte = getParamCrypt(QStringLiteral("EMPREINTE"), playerFile);
    values.playListName = getParamCrypt(QStringLiteral("PLAYLISTNAME"), playerFile);
    values.screen = m_cycle.m_boxPowerState;
    values.temp = m_sensor->temp();
    values.disk = m_sensor->disk();
    values.width = m_Largeur;
    values.height = m_Hauteur;
    values.system = classVersion::System();
    values.systemVersion = QSysInfo::productVersion();
    values.boxVersion = m_labelVersion->text();
    values.usb = m_sensor->usb();
    values.bytesPerSecond = m_flags.m_FLAG_VitesseFichier;
    values.ram = m_sensor->ram();
    values.ip = m_cycle.m_ip;
    values.mac = m_cycle.m_mac;
    const QStringList status = serverexchange::statusList(values);

    // Too many open files arms the fast restart from its first step; its next tick launches the
    // start script.
    if (serverexchange::tooManyOpenFiles(m_sensor->lsof(), classVersion::System())) {
        // The fast restart from idle: its first tick starts the start script.
        m_fastRestart->indice_FastRestart = 0;
        m_timerFastRestart->start();
    }
    // The status file is written even on a device that is not yet provisioned.
    writeFtpStatus(status);
    // Only a provisioned device uploads; the flag then makes later calls return early until it is
    // cleared.
    if (DeviceIdentity::read().isProvisioned() && m_flags.m_FLAG_FichierEnvoye != 1) {
        requestUpload(serverexchange::statusUpload());
        m_flags.m_FLAG_FichierEnvoye = 1;
    }
}

void FENDRA::slotGetHttpCommandRemote()
{
    m_remoteCommand.tick();
}

void FENDRA::slotEnvoiFichierConfig()
{
    m_configPush.tick();
}

void FENDRA::slotBarCode(QString numero, QString name)
{
    qDebug().noquote() << "Code-barres scanné:" << numero << "-" << name;
    // Forwarded to the transfer thread unchanged.
    emit m_controller->signalNewBarCode(numero, name);
}

void FENDRA::slotNewTicketFromNFC()
{
    const DeviceIdentity identity = DeviceIdentity::read();
    // Sends the account and serial read now.
    emit m_controller->signalNewNfcTicket(identity.account, identity.serial);
}

// ---- Process results ----

// The whole output is kept until the process ends: a listing may come in
// several chunks. A chatty long-running process keeps only its last megabyte.
void FENDRA::keepOutput(QProcess *process, CommandOutput *output, const char *logPrefix)
{
    const QString chunk = QString::fromUtf8(process->readAllStandardOutput());
    output->text += chunk;
    // 1,048,576 characters: a text of 1,048,700 after an append loses its first 124.
    constexpr int kept = 1 << 20;
    if (output->text.size() > kept)
        output->text.remove(0, output->text.size() - kept);
    qDebug().noquote() << QLatin1String(logPrefix) << chunk;
}

void FENDRA::startKept(QProcess *process, CommandOutput *output, const QString &program,
                       const QStringList &arguments)
{
    // A previous run is killed and given up to a second to end, so its output does not mix with
    // the new one.
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    // Cleared before the start; endOutput sets finished when the new run ends.
    output->text.clear();
    output->finished = false;
    process->start(program, arguments);
}

void FENDRA::wireChecks()
{
    m_ssidScan = new SsidScan(this);
    connect(m_ssidScan, &SsidScan::signalListSsid, this, &FENDRA::signalListSsid);
    // The scan polls: start runs the listing, done and output read the buffer that the process
    // slots fill.
    m_ssidScan->hooks.start = [this](const QString &program, const QStringList &arguments) {
        startKept(m_processSSID, &m_ssidOutput, program, arguments);
    };
    m_ssidScan->hooks.done = [this] { return m_ssidOutput.finished; };
    m_ssidScan->hooks.output = [this] { return m_ssidOutput.text; };

    const auto logLine = m_cycle.hooks.logLine;
    // Shared by the access-point hand-off and the installation check's failure display.
    const auto showLogArea = [this] {
        m_logArea->show();
        m_panel->hide();
    };
    m_accessPoint = new AccessPointHandOff(this);
    AccessPointHandOff::Hooks &a = m_accessPoint->hooks;
    a.address = [this] { return m_cycle.m_ip; };
    a.showAddress = [this](const QString &icon, const QString &text) {
        m_buttonAddress->setIcon(QIcon(icon));
        m_buttonAddress->setText(text);
        m_buttonAddress->show();
    };
    a.logHtml = [this] { return m_logArea->toHtml(); };
    a.setLogHtml = [this](const QString &html) {
        m_logArea->clear();
        m_logArea->setHtml(html);
    };
    a.logLine = logLine;
    a.showLogArea = showLogArea;
    a.welcomeText = [this](const QString &text) { m_labelWelcome->setText(text); };

    m_installationCheck = new InstallationCheck(this);
    connect(m_installationCheck, &InstallationCheck::signalMessageBluetooth, this, &FENDRA::signalMessageBluetooth);
    InstallationCheck::Hooks &c = m_installationCheck->hooks;
    c.listSsid = [this] { return verificationListSSID(); };
    c.accessPoint = [this] { return verificationAccessPoint(); };
    c.resetAccessPoint = [this] { m_accessPoint->reset(); };
    c.address = [this] { return m_cycle.m_ip; };
    c.logLine = logLine;
    c.failedShown = showLogArea;
    c.networkIcon = [this](const QString &text) { m_iconNetwork->setText(text); };
    c.internetIcon = [this](const QString &text) { m_iconInternet->setText(text); };
    c.speedIcon = [this](const QString &text) {
        m_iconSpeed->setText(text);
        // Icon side is a twelfth of the shorter window side: 1080 gives 90.
        const int side = qMin(width(), height()) / 12;
        m_iconSpeed->setIconSize(QSize(side, side));
    };
    c.speedAnimation = [this](bool run) {
        if (!run) {
            m_speedAnimation->stop();
            return;
        }
        // For a 1080 shorter side the icon pulses from 90 to 72 over one second; a loop count of
        // -1 repeats until stopped.
        const int shorter = qMin(width(), height());
        m_speedAnimation->setStartValue(QSize(shorter / 12, shorter / 12));
        m_speedAnimation->setEndValue(QSize(shorter / 15, shorter / 15));
        m_speedAnimation->setDuration(1000);
        m_speedAnimation->setLoopCount(-1);
        m_speedAnimation->start();
    };
    c.cameraIcon = [this](const QString &text) { m_iconCamera->setText(text); };
    c.cecIcon = [this](const QString &text) { m_iconCec->setText(text); };
    c.download = [this](const QString &url, const QString &destination) {
        // Busy until the transfer thread reports; its queued status comes after this.
        m_flags.m_FLAG_FichierTelecharge = 1;
        if (m_controller)
            emit m_controller->signalurltodownload(url, destination, 0);
    };
    // The check polls this flag and the speed after its download request.
    c.downloadFlag = [this] { return m_flags.m_FLAG_FichierTelecharge; };
    c.downloadSpeed = [this] { return m_flags.m_FLAG_VitesseFichier; };
    c.setNetworkIndicator = [this](int value) { m_cycle.m_indic_Connect_ok = value; };
    c.connectWebSocket = [this] { connectWebSocket(); };
    c.cameraOk = [this] { return m_cameraOk != 0; };
    // Uses the same CEC process and buffer that ScreenPower was given.
    c.startCec = [this](const QString &program, const QStringList &arguments) {
        startKept(m_processCEC, &m_cecOutput, program, arguments);
    };
    c.cecDone = [this] { return m_cecOutput.finished; };
    c.cecOutput = [this] { return m_cecOutput.text; };
    c.stopLoading = [this] {
        m_movieLoading->stop();
        m_labelLoading->hide();
        m_labelWelcome->hide();
    };
    c.windowHeight = [this] { return height(); };
    c.notConnectedBox = [this](const QString &text) {
        showMessageBox(text, 3, width(), height(), QString(), 0, 10, this);
    };
    c.readDateTime = [this] { readDateTime(); };
    c.setCycleStep = [this](int step) { m_cycle.setStep(step); };
    c.systemCommand = [this](const QString &command) { SendSystemCommand(command); };
    c.stopCompanionOnWindows = [this] {
        // Started on the shared general process, unlike the detached kill in slotQuitButton.
        m_processGeneral->start(QStringLiteral("taskkill"),
                                {QStringLiteral("/f"), QStringLiteral("/im"), QStringLiteral("WARDEL.exe")});
    };
    c.quit = [this] { m_quit(); };

    m_resolutionRepair = new ResolutionRepair(this);
    ResolutionRepair::Hooks &r = m_resolutionRepair->hooks;
    // xrandr with no arguments; the repair polls listingDone, then reads the whole listing.
    r.startListing = [this] { startKept(m_processXrandr, &m_xrandrOutput, QStringLiteral("xrandr"), {}); };
    r.listingDone = [this] { return m_xrandrOutput.finished; };
    r.listingText = [this] { return m_xrandrOutput.text; };
    r.systemCommand = [this](const QString &command) { SendSystemCommand(command); };
    r.logLine = logLine;
    r.stopTimer = [this] { m_timerResolution->stop(); };
    r.startRelaunch = [this] { m_timerRelanceResolution->start(); };
    r.cycleStep = [this] { return m_cycle.Indice_guide; };
    r.setCycleStep = [this](int step) { m_cycle.setStep(step); };
    // Set here, not in wireCycle, because the resolution timer's tick drives this repair.
    m_cycle.hooks.startResolutionCheck = [this] { m_timerResolution->start(); };
}

void FENDRA::endOutput(CommandOutput *output, const char *logPrefix, int exitCode, QProcess::ExitStatus exitStatus)
{
    qDebug().noquote() << QLatin1String(logPrefix) << exitCode << exitStatus;
    // The text stays in the buffer for the hooks to read until the next startKept.
    output->finished = true;
}

void FENDRA::readResultCommandChecksum()
{
    const QString output = QString::fromLocal8Bit(m_processChecksum->readAllStandardOutput());
    // The first 32 characters are the hexadecimal sum, upper-cased; what follows is the file name.
    m_cycle.m_md5ProcessResult = output.left(32).toUpper();
    qDebug().noquote() << "_checksum->File=" << output.mid(32).trimmed();
    qDebug().noquote() << "_checksum->checksumMd5=" << m_cycle.m_md5ProcessResult;
    qDebug().noquote() << "_checksum->vitesse=" << (m_elapsed.isValid() ? m_elapsed.elapsed() : 0);
    // Marks the sum as read.
    m_cycle.m_md5ProcessState = 2;
}

void FENDRA::finishedChecksum(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode)
    Q_UNUSED(exitStatus)
    qDebug().noquote() << "_checksum->Finished";
    // Ended without a result (unreadable file): an empty sum, never a wait for ever.
    if (m_cycle.m_md5ProcessState == 1)
        m_cycle.m_md5ProcessState = 2;
    // The process is closed and killed after every end, whatever its exit code.
    m_processChecksum->close();
    m_processChecksum->kill();
}

void FENDRA::readResultCommandXrandr()
{
    // Each process's pair of slots feeds keepOutput and endOutput with its own buffer.
    keepOutput(m_processXrandr, &m_xrandrOutput, "CmdLine->readyOutXrandr: ");
}

void FENDRA::finishedXrandr(int exitCode, QProcess::ExitStatus exitStatus)
{
    endOutput(&m_xrandrOutput, "CmdLine->finishedXrandr: ", exitCode, exitStatus);
}

void FENDRA::readResultCommandCEC()
{
    keepOutput(m_processCEC, &m_cecOutput, "CmdLine->readyOutCEC: ");
}

void FENDRA::finishedCEC(int exitCode, QProcess::ExitStatus exitStatus)
{
    endOutput(&m_cecOutput, "CmdLine->finishedCEC: ", exitCode, exitStatus);
}

void FENDRA::readResultCommandListSSID()
{
    keepOutput(m_processSSID, &m_ssidOutput, "CmdLine->m_messageListSSID: ");
}

void FENDRA::finishedListSSID(int exitCode, QProcess::ExitStatus exitStatus)
{
    endOutput(&m_ssidOutput, "CmdLine->commandListSSIDFinished: ", exitCode, exitStatus);
}

void FENDRA::readResultCommandDORLAN()
{
    keepOutput(m_processDORLAN, &m_scentOutput, "CmdLine->readyOutDORLAN: ");
}

void FENDRA::finishedDORLAN(int exitCode, QProcess::ExitStatus exitStatus)
{
    endOutput(&m_scentOutput, "CmdLine->finishedDORLAN: ", exitCode, exitStatus);
}

// ---- Command channel ----

void FENDRA::initWebSocket()
{
    // Ping, reconnect and debug-live timers, whose ticks reach the channel through this window's
    // forwarding slots; createTimers must have run.
    m_channel.setTimers({m_timerPing, m_timerReconnect, m_timerDebugLive});
    CommandChannel::Device device;
    device.report = [this] { return channelReport(); };
    device.state = [this] { return m_cycle.m_state; };
    // Screenshot at the last resize size, in mode 1.
    device.requestScreenshot = [this] {
        m_screenshotView->setScreenSize(m_Largeur, m_Hauteur);
        m_screenshotView->startScreenShot(1);
    };
    m_channel.setDevice(device);
    connect(&m_channel, &CommandChannel::signalWebSocket, this, &FENDRA::signalWebSocket);
    connect(&m_channel, &CommandChannel::signalSavToTcpSocket, this, &FENDRA::signalSavToTcpSocket);
    connect(&m_channel, &CommandChannel::signalActiveDebug, this, &FENDRA::signalActiveDebug);
    connect(&m_channel, &CommandChannel::signalActiveDebugLive, this, &FENDRA::signalActiveDebugLive);
    connect(&m_channel, &CommandChannel::signaldesActiveDebugLive, this, &FENDRA::signaldesActiveDebugLive);
    connect(&m_channel, &CommandChannel::signalLaunchUrl, this, &FENDRA::signalLaunchUrl);
    connect(&m_channel, &CommandChannel::signalAffichePlaylistEvent, this, &FENDRA::signalAffichePlaylistEvent);
    m_channel.initWebSocket();
}

AuthInfo FENDRA::channelReport() const
{
    AuthInfo info;
    // Read on each report, so a new serial or account appears at once.
    const DeviceIdentity identity = DeviceIdentity::read();
    info.account = identity.account;
    info.serialNumber = identity.serial;
    info.shortCode = getParamCrypt(boxfile::SHORTCODE, boxfile::fileName);
    info.system = classVersion::System();
    info.code = classVersion::Code();
    info.width = m_Largeur;
    info.height = m_Hauteur;
    info.osVersion = QSysInfo::productVersion();
    info.version = m_labelVersion->text();
    info.bytesPerSecond = m_flags.m_FLAG_VitesseFichier;
    // initWebSocket runs before m_sensor is created, so an early report leaves these four fields
    // unset.
    if (m_sensor) {
        info.usb = m_sensor->usb();
        info.temp = m_sensor->temp();
        info.disk = m_sensor->disk();
        info.ram = m_sensor->ram();
    }
    info.ip = m_cycle.m_ip;
    info.mac = m_cycle.m_mac;
    info.connectionType = m_cycle.m_connectionType;
    return info;
}

// The socket's events and the timers' ticks are forwarded to the command channel.
void FENDRA::connectWebSocket() { m_channel.connectWebSocket(); }
void FENDRA::onConnectedWebSocket() { m_channel.onConnectedWebSocket(); }
void FENDRA::onDisconnectedWebSocket() { m_channel.onDisconnectedWebSocket(); }
void FENDRA::onTextMessageReceived(const QString &message) { m_channel.onTextMessageReceived(message); }
void FENDRA::onPong(quint64 elapsedTime, const QByteArray &payload) { m_channel.onPong(elapsedTime, payload); }
void FENDRA::onSslErrors(const QList<QSslError> &errors) { m_channel.onSslErrors(errors); }
void FENDRA::logWebSocketError(QAbstractSocket::SocketError error) { m_channel.logWebSocketError(error); }
void FENDRA::sendWebSoketPing() { m_channel.sendWebSoketPing(); }
void FENDRA::readDebugFile() { m_channel.readDebugFile(); }
void FENDRA::slotFileImage(QString pathImage) { m_channel.sendWebSocketDebug(3, pathImage); }
void FENDRA::sendWebSocketDebugLive(const QString &text) { m_channel.sendWebSocketDebugLive(text); }
void FENDRA::sendFile(int kind, const QString &path) { m_channel.sendFile(kind, path); }
void FENDRA::sendWebSocketDebug(int kind, const QString &imagePath) { m_channel.sendWebSocketDebug(kind, imagePath); }
void FENDRA::sendWebSocketError(const QString &text) { m_channel.sendWebSocketError(text); }
void FENDRA::sendWebSocketHardware() { m_channel.sendWebSocketHardware(); }
void FENDRA::sendWebSocketSystem() { m_channel.sendWebSocketSystem(); }
void FENDRA::sendWebSocketState() { m_channel.sendWebSocketState(); }

// ---- Guides and checks: their helpers hold the logic ----

void FENDRA::GuideAppairageV2() { m_pairingGuide->tick(); }
void FENDRA::GuideInfoPlayer() { m_playerInfoGuide->tick(); }
void FENDRA::GuideProgSerialNumber() { m_serialGuide->tick(); }
void FENDRA::GuideInfoPlayerShortCode() { m_playerInfoGuide->shortCodeTick(); }
bool FENDRA::verificationInstallation() { return m_installationCheck->verificationInstallation(); }
bool FENDRA::verificationListSSID() { return m_ssidScan->verificationListSSID(); }
bool FENDRA::verificationAccessPoint() { return m_accessPoint->verificationAccessPoint(); }
bool FENDRA::checkPowerTime()
{
    powerschedule::Input in;
    in.now = korvo::now();
    in.powerState = m_cycle.m_boxPowerState;
    in.step = m_cycle.Indice_guide;
    // The clock request's own state: answered, or still waiting past its deadline.
    in.clockAnswered = m_http->clockState() == SyncHttp::ClockAnswered;
    // The check sees whether the clock request was answered, and its deadline for a reply.
    in.clockDeadline = m_http->clockDeadline();
    in.lastDailyRestart = powerschedule::lastDailyRestart();
    const powerschedule::Decision d = powerschedule::check(m_powerSchedule, in);
    // No change of state: nothing is logged and the step stays.
    if (!d.changed())
        return false;
    qDebug().noquote() << d.message;
    if (d.clockReboot) {
        // With the web socket up, the reboot goes to the event log; otherwise to the local events
        // file.
        if (m_cycle.m_webSocketUp)
            writeEvent(QStringLiteral("[REBOOT 24H]"));
        else
            writeUiLog(QStringLiteral("Events.orvik"), d.message);
    }
    if (d.dailyRestart)
        powerschedule::rememberDailyRestart(in.now.date());
    // The panel message is never shown when the product type is android.
    if (d.showPanel && korvo::productType() != QLatin1String("android"))
        ShowMessage(QStringLiteral(":/images/Quit.png"), d.message, QString(), false);
    // The decision's step replaces the cycle's current one.
    m_cycle.Indice_guide = d.step;
    return true;
}
// Loads the schedule that applies on today's date.
void FENDRA::loadPowerTime() { m_powerSchedule = powerschedule::loadPlayerFile(korvo::now().date()); }
// The transfer thread's replies go to the guide that made the request.
void FENDRA::slotAssociationRetourPost(bool ok, QString message) { m_pairingGuide->associationAnswer(ok, message); }
void FENDRA::slotInfoPlayerRetourPost(QString error, QString Compte, QString CodePostale, QString Ville,
                                      QString NomPlayer, QString Groupe)
{
    m_playerInfoGuide->infoAnswer(error, Compte, CodePostale, Ville, NomPlayer, Groupe);
}
void FENDRA::slotInfoNewSerial(QString error, QString Serial, QString shortCode)
{
    m_serialGuide->newSerialAnswer(error, Serial, shortCode);
}
// Each resolution timer tick advances the repair.
void FENDRA::slotVerificationResolution() { m_resolutionRepair->tick(); }
void FENDRA::slotNewMessage() { m_accessPoint->slotNewMessage(); }


int FENDRA::heartbeatCounter() const
{
    // Reads the heartbeat's own counter.
    return m_heartbeat->counter();
}

bool FENDRA::SendSystemCommand(const QString &command)
{
    // Returns the helper's result, so callers can tell whether the command ran.
    return m_commands->SendSystemCommand(command);
}
bool FENDRA::StartHdmi()
{
    return m_screenPower->StartHdmi();
}
bool FENDRA::StopHdmi()
{
    return m_screenPower->StopHdmi();
}
// The date, time, watchdog, restart and video slots forward to their helpers.
void FENDRA::saveDateTime() { m_commands->saveDateTime(); }
void FENDRA::readDateTime() { m_commands->readDateTime(); }
void FENDRA::setWatchDog() { m_heartbeat->setWatchDog(); }
void FENDRA::slotFastRestartKorvo() { m_fastRestart->slotFastRestartKorvo(); }
void FENDRA::slotRelanceResolution() { m_pace->slotRelanceResolution(); }
void FENDRA::stopVideoProcess() { m_videoStop->stopVideoProcess(); }
void FENDRA::slotPlayerRestart() { m_pace->slotPlayerRestart(); }
void FENDRA::slotPlayerStop() { m_pace->slotPlayerStop(); }
void FENDRA::slotMousePosition(int x, int y) { m_videoStop->slotMousePosition(x, y); }

// The request object sends these and reads their replies.
void FENDRA::getMd5Http(const QString &folder) { m_http->getMd5Http(folder); }
void FENDRA::getDateTimeHttp() { m_http->getDateTimeHttp(); }
void FENDRA::deleteFileHttp(const QString &path) { m_http->deleteFileHttp(path); }
// The replies are read by the request object itself.
void FENDRA::requestmd5() {}
void FENDRA::requestDateTime() {}

// Declared for the window's own uploads and folder scans; nothing connects them.
void FENDRA::uploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    qDebug().noquote() << "Uploaded " << bytesSent << "of" << bytesTotal;
}
void FENDRA::uploadFinishedHttp() {}
void FENDRA::scanFinishedHttp() {}
void FENDRA::mkDirFinishedHttp() {}
void FENDRA::httpReadyScan() {}
