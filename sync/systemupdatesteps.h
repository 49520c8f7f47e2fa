#pragma once

#include "systemupdate.h"
#include "systemupdateinstall.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>

struct TransferFlags;

// The device's own maintenance steps of the update cycle: the system update
// (descriptor of the platform on the update server, entry selection, version
// and brand checks, the entry's files, package check and install, outcomes)
// and the backup restore. The cycle forwards these steps here, one per tick;
// run() answers the step of the next tick.
class SystemUpdateSteps : public QObject
{
    Q_OBJECT
public:
    explicit SystemUpdateSteps(QObject *parent = nullptr);

    // Steps 310 to 345, the outcomes 55, 60 and 65, and the backup steps 70 and 71.
    static bool handles(int step);
    // Steps during which an installer, tar or the backup copy runs: a step
    // asked from outside waits until they have ended.
    static bool isBusyStep(int step);
    int run(int step);

    // The next search time, planned from the current time and the serial.
    void replan();
    QTime nextSearchTime() const { return m_nextSearch; }
    // The daily window also opens here (the idle step reads it).
    void setNextSearchTime(QTime planned) { m_nextSearch = planned; }

    // Collects the outcome of an install that could only end after the
    // step machine had moved on (the detached update script, an Android
    // package): records the version and logs the result. True when a new
    // version was recorded.
    bool collectPendingInstall();

    // What the cycle gives: its transfer status, its transfer-wait counter
    // (which the transfer thread's progress resets) and what only it can do.
    TransferFlags *flags = nullptr;
    int *waitTicks = &m_ownWaitTicks;
    struct Hooks {
        std::function<bool()> webSocketUp;
        std::function<void()> uploadEventLog;
        std::function<void()> showWindow;
        // Hands a checked Android package to the system installer; true when
        // the installer took it. Unset: Android packages are not installed.
        std::function<bool(const QString &apk)> installApk;
    } hooks;

    // Waits; tests shorten them.
    int m_transferLimitTicks = 300;
    int m_startDelayMs = 2000;
    int m_unpackDelayMs = 3000;
    int m_installerLimitTicks = 900;
    int m_unpackLimitTicks = 900;

    // Search state.
    int m_entryFound = 0;
    QString m_serial;
    QString m_version;     // installed (VERSION of the box file)
    QString m_newVersion;  // offered (MVERSION of the entry)
    QString m_packageChecksum;
    QString m_url;
    systemupdate::Entry m_entry;

    static QString descriptorFile() { return QStringLiteral("FENDRA/DOWNLOAD/update.qo"); }
    static QString downloadFolder() { return QStringLiteral("FENDRA/DOWNLOAD/"); }
    static QString updateFolder() { return QStringLiteral("FENDRA/UPDATE/"); }
    static QString backupFolder() { return QStringLiteral("FENDRA/BACKUP/"); }

signals:
    void signalurltodownload(QString url, QString destination, int type);
    void signalcopyFolder(QString Source, QString Destination, bool SourceFileRemove, bool DestinationFileRemove);

private:
    int requestDescriptor();
    int awaitDescriptor();
    int selectEntry();
    int checkVersionAndBrand();
    int requestEntryFile(const QString &url, const char *logText, bool evenWhenEmpty, int next);
    int awaitEntryFile(int step, int next, const char *error, bool optional);
    int checkPackage();
    int awaitInstaller();
    int awaitUnpack();
    int scriptLaunched();
    int failedBeforeInstall();
    int installFailed();
    int checkBackup();
    int restoreBackup();
    void requestDownload(const QString &url, const QString &destination, int type);
    int downloadFlag() const;
    bool webSocketUp() const;
    void recordVersion(const QString &version);

    int m_ownWaitTicks = 0;
    QTime m_nextSearch;
    QDeadlineTimer m_delay;
    systemupdate::PackageProcess m_process;
    QString m_archive;
    bool m_installing = false;
    int m_processTicks = 0;
    bool m_tarStillRunning = false;
    bool m_copyRequested = false;
};
