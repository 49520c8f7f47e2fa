#pragma once

#include "commandchannel.h"
#include "configpush.h"
#include "datatree.h"
#include "idlestep.h"
#include "paramstore.h"
#include "powerschedule.h"
#include "remotecommandpoll.h"
#include "syncwindowlayout.h"
#include "transferflags.h"
#include "updatecycle.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QProcess>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QWebSocket>
#include <QWidget>

#include <functional>
#include <memory>

class API_SCREENSHOT_VIEW;
class API_SENSOR;
class AccessPointHandOff;
class Controller;
class FastRestart;
class GuidePace;
class Heartbeat;
class InstallationCheck;
class PacFetcher;
class PairingGuide;
class PlayerInfoGuide;
class SerialGuide;
class ResolutionRepair;
class ScreenPower;
class SsidScan;
class SyncHttp;
class SystemCommands;
class VideoProcessStop;
class QFrame;
class QLabel;
class QMovie;
class QNetworkAccessManager;
class QProgressBar;
class QPropertyAnimation;
class QQuickItem;
class QQuickWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class TimerProcess;

// The synchronisation window: the first page of the main window and the home
// of the synchronisation engine. As a widget it is the start screen (picture,
// logo, loading animation, information panel, log area, set-up buttons) and
// the pairing view; as an object it owns the engine's timers, processes,
// transfer thread and command channel. The logic of each machine lives in a
// helper object that this window owns; its slots keep their names for the
// main window's connections.
class FENDRA : public QWidget
{
    Q_OBJECT
public:
    explicit FENDRA(QWidget *parent = nullptr);
    ~FENDRA() override;

    // Shows or hides the device label, the serial label and the eight status icons together.
    void afficheBoutons(bool visible);
    // The message panel: a picture with two texts, the log area shown or not.
    void ShowMessage(const QString &picturePath, const QString &firstText, const QString &secondText, bool showLog);

    // Data tree and folder copy.
    bool copyDirectory(const QString &Source, const QString &Destination, bool SourceFileRemove,
                       bool DestinationFileRemove);
    bool keepNewestFiles(const QString &path, int n);

    // System commands, screen power and clock.
    bool SendSystemCommand(const QString &command);
    bool StartHdmi();
    bool StopHdmi();
    void saveDateTime();
    void readDateTime();

    // Requests of the window's own network manager.
    void getMd5Http(const QString &folder);
    void getDateTimeHttp();
    void deleteFileHttp(const QString &path);

    // Power schedule and installation check.
    // Reads the installed player file's schedule; the executor applies it at
    // the idle ticks and answers true when it set the step.
    void loadPowerTime();
    bool checkPowerTime();
    const powerschedule::Schedule &powerSchedule() const { return m_powerSchedule; }
    bool verificationInstallation();
    // Wi-Fi scan and access-point hand-off of the self-check; true once ended.
    bool verificationListSSID();
    bool verificationAccessPoint();

    // Command channel: the logic is the channel's, these keep their names
    // for the machines that call them.
    void initWebSocket();
    void sendWebSocketDebugLive(const QString &text);
    void sendFile(int kind, const QString &path);
    void sendWebSocketDebug(int kind, const QString &imagePath);
    void sendWebSocketError(const QString &text);
    void sendWebSocketHardware();
    void sendWebSocketSystem();
    void sendWebSocketState();

    // The MD5 of a whole file, 32 upper-case hexadecimal digits.
    static QString fileChecksum(const QString &path);

    // What the quit button runs once confirmed; tests replace it.
    void setQuitHook(std::function<void()> hook) { m_quit = std::move(hook); }

    // The engine's parts, for the machines built on this window and for tests.
    UpdateCycle &cycle() { return m_cycle; }
    const TransferFlags &transferFlags() const { return m_flags; }
    PacFetcher *pacFetcher() const { return m_pac; }
    Controller *controller() const { return m_controller.get(); }
    QWebSocket &webSocket() { return m_webSocket; }
    CommandChannel &channel() { return m_channel; }
    QNetworkAccessManager *networkManager() const { return m_network; }
    SyncHttp *syncHttp() const { return m_http; }
    SystemCommands *systemCommands() const { return m_commands; }
    ParamStore &boxStore() { return m_boxStore; }
    ParamStore &playerStore() { return m_playerStore; }
    API_SENSOR *sensor() const { return m_sensor; }
    API_SCREENSHOT_VIEW *screenshotView() const { return m_screenshotView; }
    RemoteCommandPoll &remoteCommands() { return m_remoteCommand; }
    ConfigPush &configPush() { return m_configPush; }
    ResolutionRepair *resolutionRepair() const { return m_resolutionRepair; }
    SsidScan *ssidScan() const { return m_ssidScan; }
    TimerProcess *delay(int index) const;
    const SyncWindowLayout &layoutSizes() const { return m_layout; }
    int m_Largeur = 0;
    int m_Hauteur = 0;

    QTimer *guideTimer() const { return m_timerGuide; }
    QTimer *remoteCommandTimer() const { return m_timerRemoteCommand; }
    QTimer *fastRestartTimer() const { return m_timerFastRestart; }
    FastRestart *fastRestart() const { return m_fastRestart; }
    QTimer *pairingTimer() const { return m_timerAppairage; }
    QTimer *playerInfoTimer() const { return m_timerInfoPlayer; }
    QTimer *factorySerialTimer() const { return m_timerProgSerial; }
    QTimer *watchdogTimer() const { return m_timerWatchDog; }
    QTimer *pingTimer() const { return m_timerPing; }
    QTimer *resolutionTimer() const { return m_timerResolution; }
    QTimer *resolutionRelaunchTimer() const { return m_timerRelanceResolution; }
    QTimer *configurationTimer() const { return m_timerConfig; }
    QTimer *reconnectTimer() const { return m_timerReconnect; }
    QTimer *liveDebugTimer() const { return m_timerDebugLive; }
    PlayerInfoGuide *playerInfoGuide() const { return m_playerInfoGuide; }
    InstallationCheck *installationCheck() const { return m_installationCheck; }

    QToolButton *settingsButton() const { return m_buttonSettings; }
    QToolButton *factoryButton() const { return m_buttonUsine; }
    QToolButton *quitButton() const { return m_buttonQuit; }
    QLabel *dateLabel() const { return m_labelDate; }
    QLabel *coverLabel() const { return m_labelCover; }
    QLabel *powerPictureLabel() const { return m_labelPower; }
    QLabel *firstMessageLabel() const { return m_labelMessage1; }
    QLabel *secondMessageLabel() const { return m_labelMessage2; }
    QLabel *footerLabel() const { return m_labelFooter; }
    QTextEdit *logArea() const { return m_logArea; }
    QQuickWidget *shortCodeView() const { return m_shortCodeView; }
    QQuickItem *shortCodeRoot() const { return m_shortCodeRoot; }

    quint8 setupOpen() const { return m_setupOpen; }
    quint8 cameraOk() const { return m_cameraOk; }
    quint8 errorReports() const { return m_channel.errorReports(); }
    int heartbeatCounter() const;
    QDateTime startDateTime() const { return m_startDateTime; }
    QString defaultBluetoothAddress() const { return m_bluetoothAddress; }

signals:
    void signalResize(int w, int h, int rotation);
    void signalButton(int);
    void signalStatus(int);
    void signalQuitVarnelle();
    void signalPowerStatus(int);
    void signalInfoPlayer(QString codePostale, QString ville);
    void signalScreenShot(QString File);
    void signalMessageBluetooth(QStringList Message);
    void signalListSsid(QStringList List);
    void signalSavToTcpSocket(int sav, QString Url);
    void signalWebSocket(int etat);
    void signalActiveDebug();
    void signaldesActiveDebug();
    void signalActiveDebugLive();
    void signaldesActiveDebugLive();
    void signalLaunchUrl(QString Url, int tps);
    void signalAffichePlaylistEvent(int active);

private slots:
    void GuideUpdate();
    void GuideAppairageV2();
    void GuideInfoPlayer();
    void GuideInfoPlayerShortCode();
    void GuideProgSerialNumber();
    void sendStatus();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void messageClicked();
    void SlotShow();
    void uploadFinishedHttp();
    void scanFinishedHttp();
    void mkDirFinishedHttp();
    void httpReadyScan();
    void slotGetHttpCommandRemote();
    void createFolder();
    void creationDuDossier(QString Path);
    bool checkAndCopyFiles();
    void slotSetHTTPStatus(QString str, int status);
    void slotAssociationRetourPost(bool ok, QString message);
    void slotInfoPlayerRetourPost(QString error, QString Compte, QString CodePostale, QString Ville,
                                  QString NomPlayer, QString Groupe);
    void slotInfoNewSerial(QString error, QString Serial, QString shortCode);
    void slotActivityDownload(int activity);
    void requestmd5();
    void requestDateTime();
    void slotConfigurationButton();
    void setWatchDog();
    void sendWebSoketPing();
    void onPong(quint64 elapsedTime, const QByteArray &payload);
    void readResultCommandChecksum();
    void finishedChecksum(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandXrandr();
    void finishedXrandr(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandCEC();
    void finishedCEC(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandListSSID();
    void finishedListSSID(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandDORLAN();
    void finishedDORLAN(int exitCode, QProcess::ExitStatus exitStatus);
    void slotWorkerMessage(QString message);
    void slotVerificationResolution();

public slots:
    // Returns after ms milliseconds; events keep running meanwhile.
    void wait(int ms);

private slots:
    void slotNewMessage();
    void onConnectedWebSocket();
    void onDisconnectedWebSocket();
    void onTextMessageReceived(const QString &message);
    void onSslErrors(const QList<QSslError> &errors);
    void logWebSocketError(QAbstractSocket::SocketError error);

public slots:
    void slotQuitButton();
    void slotUsineButton();
    void slotResize(int w, int h, int rotation);
    void slotFastPass(int fast);
    // The cancel signals of the network set-up screen and of the factory
    // set-up screen, each re-enabling the button that opened it.
    void slotConfigurationAnnuler();
    void slotUsineAnnuler();
    void slotFastRestartKorvo();
    void slotRelanceResolution();
    void slotPlayerRestart();
    void slotPlayerStop();
    void slotEnvoiFichierConfig();
    void slotCameraConnexionOK();
    void slotDefaultBluetoothAddress(QString BluetoothAddress);
    void connectWebSocket();
    void readDebugFile();
    void slotFileImage(QString pathImage);
    void slotNewTicketFromNFC();
    void stopVideoProcess();
    void slotMousePosition(int x, int y);
    void slotBarCode(QString numero, QString name);

public:
    // Output of a child process and whether it has ended.
    struct CommandOutput {
        QString text;
        bool finished = false;
    };
    const CommandOutput &xrandrOutput() const { return m_xrandrOutput; }
    const CommandOutput &cecOutput() const { return m_cecOutput; }
    const CommandOutput &ssidOutput() const { return m_ssidOutput; }
    const CommandOutput &scentOutput() const { return m_scentOutput; }
    QProcess *xrandrProcess() const { return m_processXrandr; }
    QProcess *cecProcess() const { return m_processCEC; }
    QProcess *ssidProcess() const { return m_processSSID; }
    QProcess *scentProcess() const { return m_processDORLAN; }
    QProcess *checksumProcess() const { return m_processChecksum; }
    QProcess *generalProcess() const { return m_processGeneral; }

private:
    void buildWidgets();
    void buildGrids();
    void createProcesses();
    void buildShortCodeView();
    void createTimers();
    QTimer *newTimer(int interval, bool singleShot, void (FENDRA::*slot)());
    QToolButton *newToolButton(const QString &text, const QString &icon);
    void checkSmallScreen();
    void keepOutput(QProcess *process, CommandOutput *output, const char *logPrefix);
    // Starts a machine's process with its kept output emptied.
    void startKept(QProcess *process, CommandOutput *output, const QString &program, const QStringList &arguments);
    void wireChecks();
    void endOutput(CommandOutput *output, const char *logPrefix, int exitCode, QProcess::ExitStatus exitStatus);
    void startGuide();
    // The device as the command channel reports it.
    AuthInfo channelReport() const;
    // Asks the transfer thread for an upload into the device folder of the
    // box file's current account and serial.
    void requestUpload(const serverexchange::UploadTarget &target);
    void wireCycle();
    void wireProvisioning();
    IdleStep::Actions idleActions();
    void showDeviceInfo();
    QString resolutionText() const;

    // Widgets.
    QLabel *m_labelVersion = nullptr;
    QLabel *m_labelDate = nullptr;
    QLabel *m_labelFooter = nullptr;
    QLabel *m_labelBackground = nullptr;
    QLabel *m_labelCover = nullptr;
    QLabel *m_labelLogo = nullptr;
    QLabel *m_labelPower = nullptr;
    QLabel *m_labelLoading = nullptr;
    QMovie *m_movieLoading = nullptr;
    QLabel *m_labelWelcome = nullptr;
    std::unique_ptr<QProgressBar> m_progressBar;
    QLabel *m_labelMessage1 = nullptr;
    QLabel *m_labelMessage2 = nullptr;
    QTextEdit *m_logArea = nullptr;
    QToolButton *m_buttonSettings = nullptr;
    QToolButton *m_buttonUsine = nullptr;
    QToolButton *m_buttonQuit = nullptr;
    QFrame *m_panel = nullptr;
    QLabel *m_labelDevice = nullptr;
    QLabel *m_labelSerial = nullptr;
    QToolButton *m_buttonAddress = nullptr;
    QToolButton *m_iconAccount = nullptr;
    QToolButton *m_iconResolution = nullptr;
    QToolButton *m_iconPower = nullptr;
    QToolButton *m_iconNetwork = nullptr;
    QToolButton *m_iconInternet = nullptr;
    QToolButton *m_iconSpeed = nullptr;
    QToolButton *m_iconCamera = nullptr;
    QToolButton *m_iconCec = nullptr;
    QPropertyAnimation *m_speedAnimation = nullptr;
    QQuickWidget *m_shortCodeView = nullptr;
    QQuickItem *m_shortCodeRoot = nullptr;
    QPixmap m_messageImage;
    SyncWindowLayout m_layout;

    // Timers.
    QTimer *m_timerGuide = nullptr;
    QTimer *m_timerRemoteCommand = nullptr;
    QTimer *m_timerFastRestart = nullptr;
    QTimer *m_timerAppairage = nullptr;
    QTimer *m_timerInfoPlayer = nullptr;
    QTimer *m_timerProgSerial = nullptr;
    QTimer *m_timerWatchDog = nullptr;
    QTimer *m_timerPing = nullptr;
    QTimer *m_timerResolution = nullptr;
    QTimer *m_timerRelanceResolution = nullptr;
    QTimer *m_timerConfig = nullptr;
    QTimer *m_timerReconnect = nullptr;
    QTimer *m_timerDebugLive = nullptr;

    // Child processes and delays.
    QProcess *m_processGeneral = nullptr;
    QProcess *m_processXrandr = nullptr;
    QProcess *m_processCEC = nullptr;
    QProcess *m_processSSID = nullptr;
    QProcess *m_processDORLAN = nullptr;
    QProcess *m_processChecksum = nullptr;
    CommandOutput m_xrandrOutput;
    CommandOutput m_cecOutput;
    CommandOutput m_ssidOutput;
    CommandOutput m_scentOutput;
    std::unique_ptr<TimerProcess> m_delays[3];
    QElapsedTimer m_elapsed;

    // Transfer thread, network, command channel, settings stores.
    std::unique_ptr<Controller> m_controller;
    QNetworkAccessManager *m_network = nullptr;
    QWebSocket m_webSocket;
    ParamStore m_boxStore;
    ParamStore m_playerStore;
    TransferFlags m_flags;
    PacFetcher *m_pac = nullptr;
    SystemCommands *m_commands = nullptr;
    ScreenPower *m_screenPower = nullptr;
    Heartbeat *m_heartbeat = nullptr;
    FastRestart *m_fastRestart = nullptr;
    VideoProcessStop *m_videoStop = nullptr;
    GuidePace *m_pace = nullptr;
    SyncHttp *m_http = nullptr;
    UpdateCycle m_cycle;
    DataTree m_tree;
    RemoteCommandPoll m_remoteCommand;
    ConfigPush m_configPush;
    API_SENSOR *m_sensor = nullptr;
    API_SCREENSHOT_VIEW *m_screenshotView = nullptr;
    CommandChannel m_channel;
    SerialGuide *m_serialGuide = nullptr;
    PairingGuide *m_pairingGuide = nullptr;
    PlayerInfoGuide *m_playerInfoGuide = nullptr;
    InstallationCheck *m_installationCheck = nullptr;
    ResolutionRepair *m_resolutionRepair = nullptr;
    SsidScan *m_ssidScan = nullptr;
    AccessPointHandOff *m_accessPoint = nullptr;

    // Window state.
    quint8 m_setupOpen = 0;
    quint8 m_cameraOk = 0;
    QDateTime m_startDateTime;
    QString m_bluetoothAddress;
    QStringList m_workerMessages;
    std::function<void()> m_quit;
    powerschedule::Schedule m_powerSchedule;
};
