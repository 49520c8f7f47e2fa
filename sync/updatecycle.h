#pragma once

#include "backgroundjob.h"
#include "contentinstall.h"
#include "systemupdatesteps.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class PacFetcher;
class PowerSteps;
class SyncHttp;
struct TransferFlags;

// The update cycle of the synchronisation window: a step machine advanced
// one step per tick of the window's guide timer. It establishes the device's
// identity, hands over to the provisioning guides, starts the player, then
// idles and, on a counter, a server trigger or a command, checks the content:
// MD5s of the player files on the server, player files, merge, media with MD5
// checks and three tries per file, and a staged install into the player
// folder before the player reloads. Other machines hand work to it through
// setStep(), which takes effect at the next tick.
class UpdateCycle : public QObject
{
    Q_OBJECT
public:
    explicit UpdateCycle(PacFetcher *pac, QObject *parent = nullptr);

    void tick();

    // A step asked from outside (channel, schedule, guides). While the
    // install runs it waits until the install has ended.
    void setStep(int step);
    int pendingStep() const { return m_pendingStep; }
    static bool isInstallStep(int step);

    // What the window gives the cycle: its request object, its transfer
    // status and what only the window can do. Unset hooks do nothing.
    SyncHttp *http = nullptr;
    TransferFlags *flags = nullptr;
    PowerSteps *power = nullptr;               // steps 525 to 537
    struct Hooks {
        std::function<void(int ms)> setGuideInterval;
        std::function<void()> stopTimers;          // guide and remote command timers
        std::function<void()> restartRemoteCommand;
        std::function<void()> startFactorySerialGuide;
        std::function<void()> startPlayerInfoGuide;
        std::function<void()> startPairingGuide;
        std::function<void()> showShortCode;       // the short-code view, once per tick
        std::function<bool()> setupOpen;
        std::function<bool()> verificationInstallation;
        std::function<bool()> checkPowerTime;
        std::function<void()> loadPowerTime;
        std::function<void()> showDeviceInfo;      // information panel of the start screen
        std::function<QString()> resolution;       // the window's size as "widthxheight"
        std::function<void()> showSecondLabel;     // the window's second message label
        std::function<void()> showPowerSchedule;   // the loaded schedule, described
        std::function<void()> idle;                // power schedule and sync command
        std::function<void()> sendStatus;
        std::function<void()> uploadEventLog;
        std::function<void()> heartbeat;
        std::function<void()> stopVideoProcess;
        std::function<void()> startScent;
        std::function<void(const QString &path)> startMd5;  // external md5sum; unset: in process
        std::function<void(const QString &html)> logLine;
        std::function<void()> clearLog;
        std::function<int()> logLength;
        std::function<void(bool)> showLog;
        std::function<void()> showWindow;
        std::function<void()> lowerWindow;
        std::function<void()> playerShown;         // set-up buttons hidden, black cover shown
        std::function<void(const QString &)> rotationMessage;
        std::function<void(const QString &)> sendWebSocketError;
        std::function<void()> startResolutionCheck;
    } hooks;

    // Intervals and waits; tests shorten them.
    int m_tickMs = 1000;
    int m_fastTickMs = 10;
    int m_reloadTickMs = 5000;
    int m_playerStartDelayMs = 3000;
    int m_installPauseMs = 500;
    int m_transferLimitTicks = 300;
    int m_shortCodeTicks = 12;

    // Step state.
    int Indice_guide = 80;
    int previousStep = -1;
    int m_TimerGeneral = 0;
    int m_TimerMAJCheck = 0;
    int m_checkThreshold = 10;
    int m_remoteCommandPeriod = 30;
    int m_attenteRelanceManuel = 100;
    quint8 m_relanceArmed = 0;
    int m_smallScreen = 0;
    int m_boxPowerState = 0;
    quint8 m_fastStart = 0;
    int m_waitTicks = 0;
    int m_indic_Connect_ok = 0;
    int m_PlaylistChecked = 0;
    int m_indicDownloadNamePlaylist = 0;
    int m_downloadPhase = 0;
    int m_checksumRetries = 0;
    int m_NoUpdate_File = 0;
    int m_deleteIndex = 0;
    int m_state = 0;
    QString m_commandText;
    QString m_scenarioReport;

    // Channel and screen state that other machines set.
    int m_webSocketUp = 0;
    quint8 m_checkNow = 0;
    int m_screenOffByServer = 0;

    // The external MD5 process: 0 idle, 1 running, 2 done; its last result.
    int m_md5ProcessState = 0;
    QString m_md5ProcessResult;

    // Identity and paths, set at step 80.
    QString m_brand, m_model, m_account, m_serial, m_shortCode, m_agencyCode, m_deviceType, m_version;
    QString m_serverBase, m_deviceFolder, m_accountFolder;
    QString m_ip, m_mac, m_netmask, m_interface, m_connectionType;
    QString m_deviceCode;
    QString m_qrPicture;
    QString m_installedPlaylistName;

    // Lists of a check.
    QStringList m_CurrentNamePlayList2;
    QStringList m_md5CurrentParam2;
    QStringList m_DownloadNamePlayList;
    QStringList m_ChecksumPlayer;
    QStringList m_localMedia, m_localChecksums;
    QStringList m_neededMedia, m_neededChecksums;
    QStringList m_mediaToDownload, m_checksumsToDownload, m_mediaToDelete;
    QString m_urlDownload, m_md5Folder, m_downloadDestination;

    ContentInstall &install() { return m_install; }
    SystemUpdateSteps &systemUpdate() { return m_systemUpdate; }

    // Names of the local tree.
    static QString downloadFolder() { return QStringLiteral("FENDRA/DOWNLOAD/"); }
    static QString downloadDataFolder() { return QStringLiteral("FENDRA/DOWNLOAD/DATA/"); }
    static QString playerFolder() { return QStringLiteral("VARNELLE/"); }
    static QString playerFile() { return QStringLiteral("VARNELLE/DATA/PLAYER.orvik"); }
    static QString mergedFile() { return QStringLiteral("FENDRA/DOWNLOAD/DATA/PLAYER.orvik"); }

signals:
    void signalStatus(int status);
    void signalButton(int page);
    void signalurltodownload(QString url, QString destination, int type);
    // A download that leaves syncing to the install, which syncs the whole set once.
    void signalurltodownloadDeferred(QString url, QString destination, int type);
    void signalurltoUpload(QString NameFileCloud, QString path, QString State, int type, int typePath);
    void signalInfo(QString serverBase, QString downloadFolder, QString brand, QString model, QString account,
                    QString serial);

private:
    void runStep();
    void identity();
    void networkIdentity();
    void deviceCodeAndGuides();
    void startBanner();
    void selfCheck();
    void shortCodeWait();
    void playerStart();
    void idleTick();
    void startCheck();
    void playlistListUrl();
    void readPlaylistList();
    void prepareFolder();
    void requestFolder();
    void waitFolder();
    void compareChecksums();
    void verifyAndMerge();
    void localChecksumStep();
    void computeLists();
    void requestMedia();
    void waitMedia();
    void checkMedia();
    void endCheck(const QString &why);
    void requestDownload(const QString &url, const QString &destination, bool deferred = false);
    void installStep();
    void startStaging();
    void startMediaChecksum();
    void clearDownloadFolder();
    void setInterval(int ms);
    void event(const QString &tag, const QString &line);
    void log(const QString &html);
    bool hasAccount() const;
    int transferFlag() const;

    PacFetcher *m_pac;
    ContentInstall m_install;
    SystemUpdateSteps m_systemUpdate;
    int m_pendingStep = -1;
    bool m_bannerWritten = false;
    bool m_selfCheckDone = false;
    bool m_guideStarted = false;
    QDeadlineTimer m_delay;
    QElapsedTimer m_md5Clock;
    QStringList m_md5ToDo;
    QString m_currentMedia;
    QString m_currentChecksum;
    QString m_mediaLocalPath;
    BackgroundJob<QString> m_mediaChecksum;
    BackgroundJob<QStringList> m_localChecksumJob;
    BackgroundJob<bool> m_installJob;
};
