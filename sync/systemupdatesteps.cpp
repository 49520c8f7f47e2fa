/*
 * Runs the system-update search and install as a step machine: the update cycle calls run with its
 * current step on each tick and gets back the next step, the same number while waiting. A search
 * downloads the descriptor (311–313), picks the entry for this serial (320), checks version and
 * brand (321), fetches the info, text and package files into the update folder (330–338), waits
 * out a delay (340–341), then installs. An archive is unpacked and its script launched, an Android
 * package goes to the system installer, and any other package runs as an installer process. Steps
 * 55, 60 and 65 empty folders and return 100; 70–71 restore the backup folder through a copy
 * request. Transfers report through the shared flags: 1 busy, 2 done, 3 failed.
 */
#include "systemupdatesteps.h"

#include "boxfile.h"
#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "logs.h"
#include "settings.h"
#include "transferflags.h"
#include "updatesearch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString boxValue(const QString &key)
{
    const QString value = getParamCrypt(key, boxfile::fileName);
    // "PB_OPEN" is returned as "NULL", so callers deal with a single marker for a missing value.
    return value == QLatin1String("PB_OPEN") ? QStringLiteral("NULL") : value;
}

QString timeText()
{
    return korvo::now().time().toString(QStringLiteral("hh:mm:ss-->"));
}

} // namespace

SystemUpdateSteps::SystemUpdateSteps(QObject *parent)
    : QObject(parent)
{
}

bool SystemUpdateSteps::handles(int step)
{
    // Steps 310 to 345 plus the five outcome and backup steps belong to this class; the cycle
    // keeps every other number.
    return (step >= 310 && step <= 345) || step == 55 || step == 60 || step == 65 || step == 70 || step == 71;
}

bool SystemUpdateSteps::isBusyStep(int step)
{
    // Steps 343 is both the package check and the installer wait; with 344, 345 and the backup
    // copy these are the steps where a process or copy may be under way.
    return (step >= 343 && step <= 345) || step == 71;
}

void SystemUpdateSteps::replan()
{
    // Plans the next search from the current time as "hhmm", for instance "0930", and the serial;
    // called after every search outcome so a next search is always set.
    m_nextSearch = updatesearch::nextUpdateSearchTime(korvo::now().time().toString(QStringLiteral("hhmm")),
                                                      boxValue(boxfile::NUMEROSERIE));
}

int SystemUpdateSteps::run(int step)
{
    switch (step) {
    case 310:
        // Both process flags are cleared before a pending result is collected, so a new search
        // never starts with state left from the last one.
        m_installing = false;
        m_tarStillRunning = false;
        // A script started by an earlier search may have ended since.
        collectPendingInstall();
        return 311;
    case 311:
        m_url = systemupdate::descriptorUrl(systemupdate::updateServerBase(), classVersion::System());
        // No descriptor address for this system: the cycle gets 101 and nothing is downloaded.
        if (m_url.isEmpty())
            return 101;
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst: téléchargement du ficher link= ") + m_url;
        return 312;
    case 312:
        return requestDescriptor();
    case 313:
        return awaitDescriptor();
    case 314:
        m_entryFound = 0;
        return 320;
    case 320:
        return selectEntry();
    case 321:
        return checkVersionAndBrand();
    case 330:
        return requestEntryFile(m_entry.infoLink, "CheckUpdateSyst:Téléchargement fichier INFO=", false, 331);
    case 331:
        return awaitEntryFile(331, 332, "CheckUpdateSyst:ERROR téléchargement du ficher INFO", true);
    case 332:
        return 333;
    case 333:
        return requestEntryFile(m_entry.textLink, "CheckUpdateSyst:Téléchargement fichier INFOTXT=", false, 334);
    case 334:
        return awaitEntryFile(334, 335, "CheckUpdateSyst:ERROR téléchargement du ficher INFOTXT", true);
    case 335:
        return 336;
    case 336:
        if (!systemupdate::packageLinkAccepted(m_entry.link)) {
            qDebug().noquote() << QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher mise à jour");
            return 90;
        }
        return requestEntryFile(m_entry.link, "CheckUpdateSyst:Téléchargement fichier mise à jour=", true, 337);
    case 337:
        return awaitEntryFile(337, 338, "CheckUpdateSyst:ERROR téléchargement du ficher mise à jour", false);
    case 338:
        return 340;
    case 340:
        // The delay starts here and is polled at 341, which returns 341 until it expires.
        m_delay.setRemainingTime(m_startDelayMs);
        return 341;
    case 341:
        if (!m_delay.hasExpired())
            return 341;
        qDebug().noquote() << QStringLiteral("UpdateSyst: Mise à jour du système en cours...");
        return 342;
    case 342:
        return 343;
    case 343:
        // m_installing chooses between the first pass (check the package) and the later passes
        // (wait for the installer).
        return m_installing ? awaitInstaller() : checkPackage();
    case 344:
        if (!m_delay.hasExpired())
            return 344;
        // The unpack goes into the update folder's absolute path, with a trailing slash.
        m_process.startUnpack(m_archive, QDir(dataPath(updateFolder())).absolutePath() + QLatin1Char('/'));
        m_processTicks = 0;
        return 345;
    case 345:
        return awaitUnpack();
    case 55:
        return scriptLaunched();
    case 60:
        return failedBeforeInstall();
    case 65:
        return installFailed();
    case 70:
        return checkBackup();
    case 71:
        return restoreBackup();
    default:
        // Any step not listed goes to 90.
        return 90;
    }
}

// ---- Descriptor and entry ----

void SystemUpdateSteps::requestDownload(const QString &url, const QString &destination, int type)
{
    *waitTicks = 0;
    // Busy until the transfer thread reports; its queued status comes after this.
    if (flags)
        flags->m_FLAG_FichierTelecharge = 1;
    // The flag is set to 1 and the wait counter reset before the signal, so the status of an
    // earlier transfer cannot pass for this one's.
    emit signalurltodownload(url, destination, type);
}

int SystemUpdateSteps::downloadFlag() const
{
    // Without flags the result is 0, which the await steps treat as still running until the tick
    // limit.
    return flags ? flags->m_FLAG_FichierTelecharge : 0;
}

bool SystemUpdateSteps::webSocketUp() const
{
    return hooks.webSocketUp && hooks.webSocketUp();
}

int SystemUpdateSteps::requestDescriptor()
{
    // A descriptor of an earlier search must not pass for this one.
    QFile::remove(dataPath(descriptorFile()));
    requestDownload(m_url, downloadFolder(), 1);
    return 313;
}

int SystemUpdateSteps::awaitDescriptor()
{
    ++*waitTicks;
    // Done is checked before failure, so a transfer that ends on the same tick as the limit still
    // counts.
    if (downloadFlag() == 2)
        return 314;
    if (downloadFlag() == 3 || *waitTicks > m_transferLimitTicks) {
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher LINK");
        // Planned again before leaving, so a failed descriptor still sets the next search time.
        replan();
        return 90;
    }
    return 313;
}

int SystemUpdateSteps::selectEntry()
{
    m_serial = boxValue(boxfile::NUMEROSERIE);
    const systemupdate::Descriptor descriptor = systemupdate::readDescriptor(descriptorFile());
    // The result is 1-based: entry 1 is entries.at(0). -1 means the serial is not concerned; any
    // other value below 1 means no update.
    m_entryFound = systemupdate::selectEntry(descriptor, m_serial);
    replan();
    if (m_entryFound > 0) {
        m_entry = descriptor.entries.at(m_entryFound - 1);
        return 321;
    }
    qDebug().noquote() << (m_entryFound == -1
                               ? QStringLiteral("CheckUpdateSyst: Aucune mise à jour disponible - Numéro serie pas concerné")
                               : QStringLiteral("CheckUpdateSyst: Aucune mise à jour disponible"));
    return 100;
}

int SystemUpdateSteps::checkVersionAndBrand()
{
    m_version = boxValue(boxfile::VERSION);
    m_newVersion = m_entry.version;
    replan();
    qDebug().noquote() << QStringLiteral("CheckUpdateSyst: CurrentBoxVersion=") + m_version
            + QStringLiteral(" DownloadVersion=") + m_newVersion;
    // An entry not newer than the box file's version ends the search with 100.
    if (!systemupdate::isNewer(m_version, m_newVersion)) {
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst:") + timeText() + tr("Version déjà installée");
        return 100;
    }
    const QString brand = classVersion::Marque();
    qDebug().noquote() << QStringLiteral("CheckUpdateSyst:") + timeText() + QStringLiteral(" Marque=") + brand
            + QStringLiteral(" Modele=") + m_entry.brand;
    if (!systemupdate::brandMatches(brand, m_entry.brand))
        return 100;
    // The checksum is kept for checkPackage; the update folder is made and emptied of files so
    // only this entry's files are found there.
    m_packageChecksum = m_entry.checksum;
    QDir().mkpath(dataPath(updateFolder()));
    systemupdate::emptyFolderOfFiles(dataPath(updateFolder()));
    return 330;
}

int SystemUpdateSteps::requestEntryFile(const QString &url, const char *logText, bool evenWhenEmpty, int next)
{
    m_url = url;
    qDebug().noquote() << QString::fromUtf8(logText) + url;
    *waitTicks = 0;
    // An empty address is downloaded only when evenWhenEmpty is set (the package); the info and
    // text files are then skipped.
    if (!url.isEmpty() || evenWhenEmpty)
        requestDownload(url, updateFolder(), 0);
    return next;
}

int SystemUpdateSteps::awaitEntryFile(int step, int next, const char *error, bool optional)
{
    ++*waitTicks;
    // An optional file with no address passes at once, whatever the flag holds.
    if (optional && m_url.isEmpty())
        return next;
    if (downloadFlag() == 2)
        return next;
    // A failed or overdue entry file goes to 90; the next search was already planned at 320 and
    // 321.
    if (downloadFlag() == 3 || *waitTicks > m_transferLimitTicks) {
        qDebug().noquote() << QString::fromUtf8(error);
        return 90;
    }
    return step;
}

// ---- Package ----

int SystemUpdateSteps::checkPackage()
{
    const QString folder = QDir(dataPath(updateFolder())).absolutePath() + QLatin1Char('/');
    const systemupdate::Package package =
        systemupdate::findPackage(folder, classVersion::System(), m_packageChecksum);
    // No package, or one whose checksum does not match, goes to 60, which empties the download
    // folder.
    if (package.kind == systemupdate::Package::None || !package.checksumMatches)
        return 60;
    // An archive is unpacked only after m_unpackDelayMs, at 344.
    if (package.kind == systemupdate::Package::Archive) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: (*.tar)Copy Source=") + package.path
                + QStringLiteral(" destination=") + package.path;
        m_archive = package.path;
        m_delay.setRemainingTime(m_unpackDelayMs);
        return 344;
    }
    if (classVersion::System() == QLatin1String("android")) {
        // The system installs the package; the version counts once the
        // program runs it (collectPendingInstall at a later start).
        if (!hooks.installApk) {
            qDebug().noquote() << QStringLiteral("UpdateSyst: installation Android indisponible: ") + package.path;
            return 60;
        }
        // The pending record is written before the hand-over; if either step fails the record is
        // removed, so no record stays for an install that was never handed over.
        if (!systemupdate::pending::record(systemupdate::pending::Kind::Android, m_version, m_newVersion)
            || !hooks.installApk(package.path)) {
            qDebug().noquote() << QStringLiteral("UpdateSyst: installation Android refusée: ") + package.path;
            QFile::remove(dataPath(systemupdate::pending::recordFile()));
            return 65;
        }
        qDebug().noquote() << QStringLiteral("UpdateSyst: paquet confié à l'installateur du système: ") + package.path;
        // Returns 100 at once; the new version is counted only when collectPendingInstall sees the
        // result.
        systemupdate::emptyFolderOfFiles(dataPath(downloadFolder()));
        return 100;
    }
    // Any other system runs the package as an installer process, counted in ticks at 343.
    m_process.startInstaller(package.path);
    m_installing = true;
    m_processTicks = 0;
    return 343;
}

int SystemUpdateSteps::awaitInstaller()
{
    const systemupdate::PackageProcess::State state = m_process.state();
    // Past m_installerLimitTicks the installer is stopped; state still holds Running, so the pass
    // falls through to 65.
    if (state == systemupdate::PackageProcess::Running) {
        if (++m_processTicks <= m_installerLimitTicks)
            return 343;
        qDebug().noquote() << QStringLiteral("UpdateSyst: installateur trop long, arrêté");
        m_process.stop();
    }
    m_installing = false;
    if (state != systemupdate::PackageProcess::Succeeded) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: installation en échec, code ")
                + QString::number(m_process.process()->exitCode()) + QStringLiteral(" (")
                + m_process.process()->errorString() + QStringLiteral("): ") + m_process.output();
        return 65;
    }
    qDebug().noquote() << QStringLiteral("UpdateSyst: Mise à jour terminée avec succès!!!");
    // Success writes the new version into the box file and m_version before returning 50.
    recordVersion(m_newVersion);
    return 50;
}

int SystemUpdateSteps::awaitUnpack()
{
    // Cleared on every pass and set only on the timeout path below.
    m_tarStillRunning = false;
    const systemupdate::PackageProcess::State state = m_process.state();
    if (state == systemupdate::PackageProcess::Running) {
        if (++m_processTicks <= m_unpackLimitTicks)
            return 345;
        qDebug().noquote() << QStringLiteral("UpdateSyst: décompression trop longue, arrêtée");
        // A tar that cannot be ended keeps its folder: nothing is emptied under it.
        m_tarStillRunning = !m_process.stop();
        return 65;
    }
    if (state != systemupdate::PackageProcess::Succeeded) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: tar en échec: ") + m_process.output();
        return 65;
    }
    // After unpacking, the script must be a file in the update folder; otherwise 65.
    const QString script = QDir(dataPath(updateFolder())).absoluteFilePath(systemupdate::scriptName());
    if (!QFileInfo(script).isFile()) {
        qDebug().noquote() << QStringLiteral("INSTALLFILESYST + 4b");
        return 65;
    }
    qDebug().noquote() << QStringLiteral("UpdateSyst: Lancement du script Refrano.sh ¡ Process command: ") + script;
    // The pending Script record is written before the start; failure of either goes to 65.
    if (!systemupdate::pending::record(systemupdate::pending::Kind::Script, m_version, m_newVersion)
        || !systemupdate::pending::startScript(script))
        return 65;
    return 55;
}

// ---- Outcomes ----

int SystemUpdateSteps::scriptLaunched()
{
    // The script runs on from the update folder; its outcome is collected
    // once it has written its exit code (next start or next search).
    qDebug().noquote() << QStringLiteral("UpdateSyst: script lancé ") + m_version + QStringLiteral(" --> ") + m_newVersion
            + QStringLiteral(", résultat attendu");
    // Only the download folder is emptied: the script runs on from the update folder.
    systemupdate::emptyFolderOfFiles(dataPath(downloadFolder()));
    replan();
    return 100;
}

int SystemUpdateSteps::failedBeforeInstall()
{
    // Nothing was installed, so only the download folder is emptied.
    systemupdate::emptyFolderOfFiles(dataPath(downloadFolder()));
    return 100;
}

int SystemUpdateSteps::installFailed()
{
    qDebug().noquote() << tr("MAJ SYST BAD!!!!") + m_version + QStringLiteral(" --> ") + m_newVersion;
    writeUiLog(QStringLiteral("Events.orvik"), tr("MAJ SYST BAD!!!!") + m_version + QStringLiteral(" --> ") + m_newVersion);
    systemupdate::emptyFolderOfFiles(dataPath(downloadFolder()));
    // The update folder is emptied unless a tar that could not be stopped is still writing into
    // it.
    if (!m_tarStillRunning)
        systemupdate::emptyFolderOfFiles(dataPath(updateFolder()));
    replan();
    return 100;
}

bool SystemUpdateSteps::collectPendingInstall()
{
    using systemupdate::pending::Verdict;
    // The pending record is judged against the running program's version; Nothing and Waiting
    // return false and change nothing.
    const Verdict verdict = systemupdate::pending::collect(classVersion::Version());
    if (verdict.outcome == Verdict::Nothing)
        return false;
    if (verdict.outcome == Verdict::Waiting) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: mise à jour en attente de son résultat: ") + verdict.newVersion;
        return false;
    }
    const QString line = verdict.oldVersion + QStringLiteral(" --> ") + verdict.newVersion;
    // The update folder is emptied for both a failed and a successful result.
    systemupdate::emptyFolderOfFiles(dataPath(updateFolder()));
    if (verdict.outcome == Verdict::Failed) {
        qDebug().noquote() << tr("MAJ SYST BAD!!!!") + line;
        writeUiLog(QStringLiteral("Events.orvik"), tr("MAJ SYST BAD!!!!") + line);
        return false;
    }
    recordVersion(verdict.newVersion);
    qDebug().noquote() << tr("MAJ SYST OK!!!!") + line;
    writeUiLog(QStringLiteral("Events.orvik"), tr("MAJ SYST OK!!!!") + line);
    // With the channel down, the event log is sent by upload through the hook.
    if (!webSocketUp() && hooks.uploadEventLog)
        hooks.uploadEventLog();
    return true;
}

void SystemUpdateSteps::recordVersion(const QString &version)
{
    // m_version is updated even when writing the box file fails; the failure is only logged.
    if (!writeParamCrypt(boxfile::fileName, boxfile::VERSION, version))
        qDebug().noquote() << QStringLiteral("qERROR: ") + dataPath(boxfile::fileName) + QStringLiteral(" write\n");
    m_version = version;
}

// ---- Backup restore ----

int SystemUpdateSteps::checkBackup()
{
    m_copyRequested = false;
    // Only an existing backup directory leads to the restore at 71; otherwise 100.
    if (QFileInfo(dataPath(backupFolder())).isDir())
        return 71;
    qDebug().noquote() << QStringLiteral("Aucune possibilité de revenir à la version antérieur");
    return 100;
}

int SystemUpdateSteps::restoreBackup()
{
    // First pass: the flag is set to 1 and the backup folder is copied onto the data folder; later
    // passes wait while the flag stays 1.
    if (!m_copyRequested) {
        m_copyRequested = true;
        if (flags)
            flags->m_FLAG_Copy = 1;
        emit signalcopyFolder(dataPath(backupFolder()), dataPath(QString()), false, true);
        return 71;
    }
    // Without flags the value is 0, which ends at once as BackUpBad.
    const int copy = flags ? flags->m_FLAG_Copy : 0;
    if (copy == 1)
        return 71;
    // Cleared so that the next entry to 71 starts a new copy.
    m_copyRequested = false;
    if (copy == 2) {
        // Only a done copy (2) shows the window; any other value logs BackUpBad.
        if (hooks.showWindow)
            hooks.showWindow();
        qDebug().noquote() << QStringLiteral("BackUpOK");
    } else {
        qDebug().noquote() << QStringLiteral("BackUpBad");
    }
    return 100;
}
