#pragma once

#include "downloadgate.h"
#include "paramstore.h"
#include "playerwatchdog.h"
#include "remotecommandfile.h"
#include "systemupdate.h"
#include "systemupdateinstall.h"

#include <QProcess>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <memory>

class Controller;
class KorvoRestart;
class QNetworkAccessManager;
class QTimer;
class SystemCommandQueue;
class TimerProcess;

// The companion service: a window that is never shown, driven by its timers.
// It watches the player's heartbeat and starts the player again, runs the
// system commands handed to it, and writes its own heartbeat. Its main
// machine runs the commands of its command file; its remote command machine
// brings the management server's commands into that file.
class WARDEL : public QWidget
{
    Q_OBJECT
public:
    explicit WARDEL(QWidget *parent = nullptr);
    ~WARDEL() override;

    // Runs the command lines of a text joined by ";" one after the other, on
    // Raspbian, Ubuntu and the "dedevuvuz-stft-hawk" display; elsewhere drops them.
    void SendSystemCommand(const QString &text);
    // One line on the system-command process.
    void runNextSystemCommand(const QString &line);
    // Deletes a folder tree (absolute path) without following links out of it.
    static bool deleteDirectory(const QString &path);

    // One read of the player's heartbeat; starts the restart sequence when due.
    void checkPlayerHeartbeat();

    // The command waiting in "#200#" of the command file, if any: marked as
    // handled, then run. A command that cannot be marked is left for later.
    void handleCompanionCommand();
    // Records the system MAC address; true when it is new on this device.
    bool checkMacAddressChange();
    // Asks the management server to delete one of its files (fire and forget).
    void deleteRemoteCommandFile(const QString &path);
    // Uploads "DATA/LOG/ftp-report.orvik" named after the state text.
    void sendReport(const QString &state);

    // Ticks between two fetches of the remote command file (default 60),
    // and how long the backup restore waits for its folder (default 60).
    void setRemoteCommandPeriod(int ticks) { m_remotePeriodTicks = ticks; }
    void setBackupWait(int ticks) { m_backupWaitTicks = ticks; }
    // Ticks an awaited transfer or program may take before it counts as
    // failed. A test that ticks the machines faster than designed raises the
    // ones it awaits, so that they keep their designed time.
    struct WaitTicks
    {
        int download = 300; // without progress
        int unpack = 600;   // the update archive's unpacking
        int chmod = 60;     // the chmod of an update from a link
        int command = 120;  // a TeamViewer command
    };
    void setWaitTicks(const WaitTicks &ticks) { m_waitTicks = ticks; }
    int mainStep() const { return m_indiceGuide; }
    int remoteCommandStep() const { return indice_Command; }
    int uploadRequest() const { return m_NeedUploadEvents; }
    QString uploadArgument() const { return m_command_Upload_Argu; }
    QString updateLink() const { return m_link; }
    QTime plannedSearchTime() const { return m_searchTime; }
    QString systemMacAddress() const { return m_macAddress; }
    DownloadGate &downloadGate() { return m_downloadGate; }

    // Intervals of the main tick (T1), the heartbeat (T2) and the restart
    // sequence (T6); tests shorten them.
    void setTimerIntervals(int mainMs, int heartbeatMs, int restartMs);
    SystemCommandQueue *systemCommands() const { return m_systemCommands; }
    const PlayerWatchdog &playerWatchdog() const { return m_playerWatchdog; }
    QString lastCommandOutput() const { return m_resultCommandLine; }
    QString deviceFolder() const { return m_deviceFolder; }
    QString serverBase() const { return m_serverBase; }

    // Wardel's own setting: the update server, HTTPS, without "zembo/".
    static QString updateServerBase();
    // The remote-access password of this edition (a device setting).
    static QString remoteAccessPassword();
    // Host that must answer a ping before remote access is provisioned.
    static QString reachabilityHost();

    // Remote access.
    static bool acceptTeamViewerEula();
    static QString parseTeamViewerId(const QString &output);
    static void writeTeamViewerId(const QString &id);
    int initTeamViewerStep() const { return Indice_InitTeamviewer; }
    int teamViewerStep() const { return Indice_teamviewer; }
    QString teamViewerId() const { return m_IdTeamviewer; }
    bool vpnTimerActive() const;
    // Milliseconds until the VPN stops; -1 when it is not running.
    int vpnRemainingMs() const;
    // Intervals of the remote-access machines (T4, T5), the VPN stop (T3)
    // and the update from a link (T7); tests shorten them.
    void setRemoteAccessIntervals(int tickMs, int vpnMs);
    int majStep() const { return indice_maj; }
    bool majRunning() const;
    QString installedVersion() const { return m_version; }
    // The pause before the package is looked for (2 s), the pause before an
    // archive is unpacked (3 s) and how long an installer may run (120 s);
    // tests shorten them.
    void setUpdateDelays(int checkMs, int unpackMs, int installerMs);

private slots:
    void GuideUpdate();
    void slotSetHTTPStatus(QString str, int status);
    void slotActivityDownload(int activity);
    void slotGetHttpCommandRemote();
    void readResultCommandDbusInfo();
    void readResultCommandTeamviewer();
    void finishedInfo(int exitCode, QProcess::ExitStatus exitStatus);
    void finishedTeamviewer(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandPass();
    void finishedCommandPass(int exitCode, QProcess::ExitStatus exitStatus);
    void GuideTeamViewer();
    void GuideInitTeamViewer();
    void GuideRestartKorvo();
    void GuideMAJKorvo();
    void setWatchDog();
    void setDeconnexionVPN();
    void httpReadyRead();
    void httpFinished();

private:
    void guideIdle();
    // System update (steps 310 to 345 and outcomes 55, 60, 65).
    bool guideSystemUpdate();
    void replanSearch();
    void requestEntryFile(const QString &url, const char *logText, bool evenWhenEmpty);
    void awaitEntryFile(int next, const QString &error);
    void checkPackage();
    void unpackPackage();
    void runUpdateScript();
    void startInstaller(const QString &path);
    void awaitInstaller();
    void updateSucceeded();
    void updateFailedBeforeInstall();
    void updateScriptFailed();
    void recordInstalledVersion();
    // Remote access.
    void startTeamViewerCommand(const QString &command, const QString &shown = QString());
    bool teamViewerCommandEnded();
    void readTeamViewerId(int found, int missing, int *step);
    void guideBackup();
    void guideBackupCopy();
    void runCompanionCommand(const QString &command);
    void runCommandLine(QString command);
    void writeDebugStart();
    void remoteIdle();
    void remoteReadFile();
    void remotePlaceCommand();
    void remoteRunLine();
    void remoteLineEnded();
    void remoteReport();
    void remoteAwaitUpload();
    // The main machine's return to idle restarts the remote machine, unless
    // that is in the middle of a fetch, a line or a report.
    void restartRemoteCommandMachine();
    bool uploadPending() const { return m_FLAG_FichierEnvoye == 1; }
    void logBanner();
    static QString firstUserFolder();

    // Step members.
    int m_indiceGuide = 0;
    int Indice_InitTeamviewer = 0;
    int Indice_teamviewer = 0;
    int indice_maj = 0;
    int indice_Command = 0;

    // Transfer status flags (1 busy, 2 done, 3 failed) and the wait counter.
    int m_FLAG_FichierEnvoye = 0;
    int m_FLAG_FichierTelecharge = 0;
    int m_FLAG_Copy = 0;
    int m_FLAG_VitesseFichier = 0;
    int m_FLAG_IndicConnect = 0;
    int m_transferWait = 0;

    int m_tickDivider = 0;
    int m_NeedUploadEvents = 0;
    QString m_command_Upload_Argu;
    int m_remotePeriod = 0;
    int m_remotePeriodTicks = 60;
    int m_remoteWait = 0;
    int index_Command = 0;
    RemoteCommandFile m_remoteFile;
    DownloadGate m_downloadGate;

    // Backup restore.
    int m_mainWait = 0;
    int m_backupWaitTicks = 60;
    WaitTicks m_waitTicks;
    QString m_backupReport;

    // Heartbeats.
    int m_ownHeartbeat = 0;
    PlayerWatchdog m_playerWatchdog;

    QTimer *m_timerGuide;         // T1
    QTimer *m_timerWatchDog;      // T2
    QTimer *m_timerVpn;           // T3
    QTimer *m_timerTeamViewer;    // T4
    QTimer *m_timerInitTeamViewer;// T5
    QTimer *m_timerRestartKorvo;  // T6
    QTimer *m_timerMaj;           // T7

    QProcess *m_processInfo;       // P1: system commands
    QProcess *m_processTeamviewer; // P2
    QProcess *m_processPass;       // P3: remote command lines
    systemupdate::PackageProcess *m_processInstall; // P4: installer and tar
    SystemCommandQueue *m_systemCommands;
    SystemCommandQueue *m_remoteLines; // on P3
    KorvoRestart *m_korvoRestart;
    QString m_resultCommandLine;
    QStringList m_ListCommandSys;
    QString m_resultTeamviewer;
    bool m_finishedTeamviewer = false;
    bool m_outputPass = false;
    bool m_finishedPass = false;

    // Identity.
    QString m_account;
    QString m_serial;
    QString m_version;
    QString m_marque;
    QString m_model;
    QString m_versionName;
    QString m_user;

    // Paths.
    QString m_serverBase;
    QString m_dirDownload;
    QString m_dirBackup;
    QString m_dirUpdate;
    QString DirUpdateSyst;
    QString m_dirUsb;
    QString m_dataRoot;
    QString m_deviceFolder;
    QString m_separator;
    QString m_link;
    QString m_majLink;  // the link the update from a link runs
    QString m_majPath;  // where its installer is stored
    int m_majWait = 0;  // ticks its chmod has taken

    // System update.
    systemupdate::Descriptor m_descriptor;
    systemupdate::Entry m_entry;
    int m_entryFound = 0;
    QString m_descriptorUrl;
    QString m_entryUrl;
    QString m_packageChecksum;
    QString m_newVersion;
    QString m_oldVersion;
    QString m_packagePath;
    bool m_noPackage = false;
    bool m_badChecksum = false;
    int m_unpackWait = 0;
    int m_checkDelayMs = 2000;
    int m_unpackDelayMs = 3000;
    int m_installerMs = 120000;

    // Remote access.
    int m_teamViewerTicks = 0;
    int m_eulaFailures = 0;
    int m_commandWait = 0;
    QString m_IdTeamviewer;

    QTime m_currentTime;
    QTime m_searchTime;
    QString m_macAddress;

    std::unique_ptr<Controller> m_controller;
    QNetworkAccessManager *m_network = nullptr;
    TimerProcess *m_timerProcess = nullptr;
    ParamStore m_box;
};
