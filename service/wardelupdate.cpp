// The companion service's system update: the search in the update server's
// descriptor, the download of the entry's files and the install of its
// package; and the update from a link given by the management server.

#include "wardel.h"

#include "classversion.h"
#include "clock.h"
#include "controller.h"
#include "datapath.h"
#include "logs.h"
#include "seams.h"
#include "servicelog.h"
#include "systemcommandqueue.h"
#include "timerprocess.h"
#include "updatesearch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// Runs the system update as steps of m_indiceGuide in guideSystemUpdate, which returns false for
// steps it does not own. Each call does one step. The descriptor is downloaded and an entry chosen
// for the serial, its version and brand are checked, and its info, text and package files are
// downloaded under a shared download gate. The package is then checked and either run as an
// installer or unpacked with its script launched detached. Each download polls
// m_FLAG_FichierTelecharge against m_waitTicks.download, and outcome steps 55, 60 and 65 report,
// clean folders and replan the next search. GuideMAJKorvo is a separate machine on indice_maj that
// fetches and runs an installer from a server link.
const QString kEvents = QStringLiteral("Events.orvik");
const QString kBox = QStringLiteral("DATA/BOX.orvik");
const QString kDescriptor = QStringLiteral("update.qo");
const QString kUpdateFolder = QStringLiteral("FENDRA/UPDATE/");
// Installers from a server link land here, never over a data file.
const QString kLinkFolder = QStringLiteral("FENDRA/MAJ/");

// Product types on which the link installer is made executable with chmod and run from its folder.
bool linuxDevice()
{
    const QString type = korvo::productType();
    return type == QLatin1String("raspbian") || type == QLatin1String("ubuntu")
        || type == QLatin1String("dedevuvuz-stft-hawk");
}

} // namespace

// Computes the next search time from the current time as hhmm and the serial. It is called at the
// descriptor read, the version check and each outcome.
void WARDEL::replanSearch()
{
    m_searchTime = updatesearch::nextUpdateSearchTime(korvo::now().time().toString(QStringLiteral("hhmm")), m_serial);
}

bool WARDEL::guideSystemUpdate()
{
    // Returns true for each step handled here, waiting ones included. Steps such as 50, 90, 100,
    // 101 and 300, set here but not listed, return false.
    switch (m_indiceGuide) {
    case 310:
        m_indiceGuide = 311;
        return true;
    case 311:
        m_descriptorUrl = systemupdate::descriptorUrl(updateServerBase(), classVersion::System());
        // With no descriptor URL for this system, the search ends at step 101.
        if (m_descriptorUrl.isEmpty()) {
            m_indiceGuide = 101;
            return true;
        }
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst: téléchargement du ficher LINK=") + m_descriptorUrl;
        m_indiceGuide = 312;
        return true;
    case 312:
        // The gate lets one download run at a time; when refused, the step is retried on the next
        // call.
        if (!m_downloadGate.acquire(kDescriptor))
            return true; // the other download ends first
        emit m_controller->signalurltodownload(m_descriptorUrl, m_dirDownload, 1);
        m_FLAG_FichierTelecharge = 1;
        m_transferWait = 0;
        m_indiceGuide = 313;
        return true;
    case 313:
        ++m_transferWait;
        // The code treats 2 as a finished download and 3 as a failed one; a wait past
        // m_waitTicks.download calls also counts as failure. In each case the gate is released.
        if (m_FLAG_FichierTelecharge == 2) {
            m_downloadGate.release(kDescriptor);
            m_indiceGuide = 314;
        } else if (m_FLAG_FichierTelecharge == 3 || m_transferWait > m_waitTicks.download) {
            m_downloadGate.release(kDescriptor);
            qDebug().noquote() << QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher link ")
                    + QString::number(m_indiceGuide);
            replanSearch();
            m_indiceGuide = 90;
        }
        return true;
    case 314:
        m_entryFound = 0;
        m_indiceGuide = 320;
        return true;
    case 320:
        m_descriptor = systemupdate::readDescriptor(m_dirDownload + kDescriptor);
        // selectEntry gives a 1-based index, -1 when no entry covers this serial, and any other
        // value not above zero when none fits. Index 1 reads entries.at(0).
        m_entryFound = systemupdate::selectEntry(m_descriptor, m_serial);
        replanSearch();
        if (m_entryFound > 0) {
            m_entry = m_descriptor.entries.at(m_entryFound - 1);
            m_indiceGuide = 321;
            return true;
        }
        qDebug().noquote() << (m_entryFound == -1
                                   ? QStringLiteral("CheckUpdateSyst: Aucune mise à jour disponible - Numéro serie pas concerné")
                                   : QStringLiteral("CheckUpdateSyst: Aucune mise à jour disponible"));
        m_indiceGuide = 100;
        return true;
    case 321: {
        m_newVersion = m_entry.version;
        m_oldVersion = m_version;
        replanSearch();
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst: CurrentBoxVersion=") + m_version
                + QStringLiteral(" DownloadVersion=") + m_newVersion;
        const QString time = m_currentTime.toString(QStringLiteral("hh:mm:ss-->"));
        // An entry no newer than the running version ends at step 100. m_oldVersion keeps the
        // running version for the outcome logs.
        if (!systemupdate::isNewer(m_version, m_newVersion)) {
            qDebug().noquote() << QStringLiteral("CheckUpdateSyst:") + tr("Version déjà installée");
            m_indiceGuide = 100;
            return true;
        }
        qDebug().noquote() << QStringLiteral("Marque=") + m_marque;
        qDebug().noquote() << QStringLiteral("MBRAND=") + m_entry.brand;
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst:") + time + QStringLiteral(" Marque=") + m_marque
                + QStringLiteral(" Modele=") + m_entry.brand;
        // An entry for another brand also ends at step 100, before any file is fetched.
        if (!systemupdate::brandMatches(m_marque, m_entry.brand)) {
            m_indiceGuide = 100;
            return true;
        }
        m_packageChecksum = m_entry.checksum;
        // The update folder is created and emptied, so checkPackage only finds files of this
        // entry.
        QDir().mkpath(DirUpdateSyst);
        systemupdate::emptyFolderOfFiles(DirUpdateSyst);
        m_indiceGuide = 330;
        return true;
    }
    case 330:
        writeUiLog(kEvents, QStringLiteral("Déclenchement MAJ SYST AUTOMATIQUE"));
        // The info and text files are optional: with an empty link no download starts, and the
        // awaiting step passes on.
        requestEntryFile(m_entry.infoLink, "CheckUpdateSyst:Téléchargement fichier INFO=", false);
        m_indiceGuide = 331;
        return true;
    case 331:
        awaitEntryFile(333, QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher INFO"));
        return true;
    case 332:
        m_indiceGuide = 333;
        return true;
    case 333:
        requestEntryFile(m_entry.textLink, "CheckUpdateSyst:Téléchargement fichier INFOTXT=", false);
        m_indiceGuide = 334;
        return true;
    case 334:
        awaitEntryFile(336, QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher INFOTXT"));
        return true;
    case 335:
        m_indiceGuide = 336;
        return true;
    case 336:
        // A package link refused by packageLinkAccepted ends at step 90 before any download.
        if (!systemupdate::packageLinkAccepted(m_entry.link)) {
            qDebug().noquote() << QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher mise à jour");
            m_indiceGuide = 90;
            return true;
        }
        // The package is requested even with an empty link, since step 337 is the only awaiting
        // step where a missing file is a failure.
        requestEntryFile(m_entry.link, "CheckUpdateSyst:Téléchargement fichier mise à jour=", true);
        m_indiceGuide = 337;
        return true;
    case 337:
        awaitEntryFile(338, QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher mise à jour"));
        return true;
    case 338:
        m_timerProcess->Start(500);
        m_indiceGuide = 340;
        return true;
    case 340:
        // Step 341 moves on once this delay has passed, which the code reads as isValid() == 1.
        m_timerProcess->Start(m_checkDelayMs);
        m_indiceGuide = 341;
        return true;
    case 341:
        if (m_timerProcess->isValid() == 1) {
            qDebug().noquote() << QStringLiteral("UpdateSyst: Mise à jour du système en cours...");
            m_indiceGuide = 342;
        }
        return true;
    case 342:
        m_indiceGuide = 343;
        return true;
    case 343:
        checkPackage();
        return true;
    case 344:
        // The unpacking starts only after the delay set in checkPackage has passed.
        if (m_timerProcess->isValid() == 1)
            unpackPackage();
        return true;
    case 345:
        runUpdateScript();
        return true;
    case 346:
        awaitInstaller();
        return true;
    case 55:
        updateSucceeded();
        return true;
    case 60:
        updateFailedBeforeInstall();
        return true;
    case 65:
        updateScriptFailed();
        return true;
    default:
        return false;
    }
}

// Stores the URL for the awaiting step and resets its wait count. An empty optional URL starts
// nothing. When the gate is busy, the flag is set to 0 and awaitEntryFile asks again.
void WARDEL::requestEntryFile(const QString &url, const char *logText, bool evenWhenEmpty)
{
    m_entryUrl = url;
    qDebug().noquote() << QString::fromUtf8(logText) + url;
    m_transferWait = 0;
    if (url.isEmpty() && !evenWhenEmpty)
        return;
    // Held until the awaiting step ends; the other machines wait their turn.
    if (!m_downloadGate.acquire(kUpdateFolder)) {
        // Asked again by the awaiting step.
        m_FLAG_FichierTelecharge = 0;
        return;
    }
    emit m_controller->signalurltodownload(url, kUpdateFolder, 0);
    m_FLAG_FichierTelecharge = 1;
}

// Polled once per call from steps 331, 334 and 337, of which only 337 is mandatory. With download
// at 100, a file not finished by the 101st poll ends at step 90. A late gate acquisition restarts
// that count.
void WARDEL::awaitEntryFile(int next, const QString &error)
{
    const bool optional = m_indiceGuide != 337;
    ++m_transferWait;
    if (optional && m_entryUrl.isEmpty()) {
        m_indiceGuide = next;
        return;
    }
    if (m_downloadGate.holder() != kUpdateFolder) {
        // The gate was taken when the file was asked for: ask again.
        if (m_downloadGate.acquire(kUpdateFolder)) {
            emit m_controller->signalurltodownload(m_entryUrl, kUpdateFolder, 0);
            m_FLAG_FichierTelecharge = 1;
            m_transferWait = 0;
        } else if (m_transferWait > m_waitTicks.download) {
            qDebug().noquote() << error + QLatin1Char(' ') + QString::number(m_indiceGuide);
            m_indiceGuide = 90;
        }
        return;
    }
    if (m_FLAG_FichierTelecharge == 2) {
        m_downloadGate.release(kUpdateFolder);
        m_indiceGuide = next;
    } else if (m_FLAG_FichierTelecharge == 3 || m_transferWait > m_waitTicks.download) {
        m_downloadGate.release(kUpdateFolder);
        qDebug().noquote() << error + QLatin1Char(' ') + QString::number(m_indiceGuide);
        // For the package, a second log line marks the failure as the package link's.
        if (!optional)
            qDebug().noquote() << QStringLiteral("CheckUpdateSyst:ERROR téléchargement du ficher MLINK");
        m_indiceGuide = 90;
    }
}

// Looks in the update folder for a package of this system carrying the entry's checksum. No
// package, or a wrong checksum, goes to step 60 with the matching flag set. An installer is run,
// or on android only its version is recorded before step 50. An archive waits m_unpackDelayMs
// before step 344 unpacks it.
void WARDEL::checkPackage()
{
    const systemupdate::Package package =
        systemupdate::findPackage(DirUpdateSyst, classVersion::System(), m_packageChecksum);
    if (package.kind == systemupdate::Package::None) {
        m_noPackage = true;
        m_indiceGuide = 60;
        return;
    }
    if (!package.checksumMatches) {
        // Only an archive with a wrong checksum reaches the event log; m_badChecksum makes step 60
        // send a report.
        if (package.kind == systemupdate::Package::Archive)
            writeUiLog(kEvents, QStringLiteral("MAJ SYST MAUVAIS CHK!!!"));
        m_badChecksum = true;
        m_indiceGuide = 60;
        return;
    }
    if (package.kind == systemupdate::Package::Installer) {
        if (classVersion::System() != QLatin1String("android")) {
            startInstaller(package.path);
            return;
        }
        // On android the installer is not started here; its version is recorded and step 50
        // follows.
        recordInstalledVersion();
        m_indiceGuide = 50;
        return;
    }
    m_packagePath = package.path;
    qDebug().noquote() << QStringLiteral("UpdateSyst: (*.tar)Copy Source=") + m_packagePath
            + QStringLiteral(" destination=") + m_packagePath;
    m_timerProcess->Start(m_unpackDelayMs);
    m_indiceGuide = 344;
}

void WARDEL::startInstaller(const QString &path)
{
    // Only the installer is made runnable. It is awaited by step 346, one
    // look a tick, so the service's other timers go on meanwhile.
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    m_processInstall->startInstaller(path);
    // m_installerMs bounds the install: awaitInstaller stops a process still running once this
    // delay has passed.
    m_timerProcess->Start(m_installerMs);
    m_indiceGuide = 346;
}

// Looks at the installer once per call. While it runs within its delay nothing happens; once the
// delay has passed it is stopped and step 65 follows. An ended install goes to step 50 with the
// version recorded only on success, or to step 65 with its exit code logged.
void WARDEL::awaitInstaller()
{
    const systemupdate::PackageProcess::State state = m_processInstall->state();
    if (state == systemupdate::PackageProcess::Running) {
        if (m_timerProcess->isValid() != 1)
            return;
        qDebug().noquote() << QStringLiteral("UpdateSyst: installation trop longue, arrêtée");
        m_processInstall->stop();
        m_indiceGuide = 65;
        return;
    }
    // The version is recorded only for an installer that ended well.
    if (state != systemupdate::PackageProcess::Succeeded) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: installation en échec, code ")
                + QString::number(m_processInstall->process()->exitCode()) + QLatin1Char(' ')
                + m_processInstall->process()->errorString();
        m_indiceGuide = 65;
        return;
    }
    recordInstalledVersion();
    m_indiceGuide = 50;
}

// Sets the delays in milliseconds used by steps 340, 344 and 346.
void WARDEL::setUpdateDelays(int checkMs, int unpackMs, int installerMs)
{
    m_checkDelayMs = checkMs;
    m_unpackDelayMs = unpackMs;
    m_installerMs = installerMs;
}

// Starts unpacking the archive into the update folder and resets the wait that runUpdateScript
// counts.
void WARDEL::unpackPackage()
{
    m_processInstall->startUnpack(m_packagePath, DirUpdateSyst);
    m_unpackWait = 0;
    m_indiceGuide = 345;
}

void WARDEL::runUpdateScript()
{
    // The script is looked for once the unpacking has ended.
    const systemupdate::PackageProcess::State state = m_processInstall->state();
    if (state == systemupdate::PackageProcess::Running) {
        // With unpack at 30, the 31st call that still finds it running stops the unpacking and
        // goes to step 65.
        if (++m_unpackWait <= m_waitTicks.unpack)
            return;
        qDebug().noquote() << QStringLiteral("UpdateSyst: décompression trop longue, arrêtée");
        m_processInstall->stop();
        m_indiceGuide = 65;
        return;
    }
    // The script is looked for at the top of the update folder. A failed unpack or a missing
    // script goes to step 65.
    const QString script = QDir(DirUpdateSyst).absoluteFilePath(systemupdate::scriptName());
    const bool unpacked = state == systemupdate::PackageProcess::Succeeded;
    if (!unpacked)
        qDebug().noquote() << QStringLiteral("UpdateSyst: tar en échec: ") + m_processInstall->output();
    if (!unpacked || !QFileInfo(script).isFile()) {
        m_indiceGuide = 65;
        return;
    }
    qDebug().noquote() << QStringLiteral("UpdateSyst: Lancement du script Refrano.sh ¡ Process command: ") + script;
    QFile file(script);
    // Only the script becomes executable.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser)
        || !QProcess::startDetached(script, QStringList(), DirUpdateSyst)) {
        qDebug().noquote() << QStringLiteral("UpdateSyst: lancement impossible: ") + script;
        m_indiceGuide = 65;
        return;
    }
    recordInstalledVersion();
    writeUiLog(kEvents, QStringLiteral("Version MAJ SYST INSTALLE:") + m_newVersion);
    m_indiceGuide = 55;
}

// Writes VERSION to the box file through m_box. A failed write is only logged, and m_version is
// updated either way.
void WARDEL::recordInstalledVersion()
{
    qDebug().noquote() << QStringLiteral("UpdateSyst: Mise à jour terminée avec succès!!!");
    if (!m_box.setParamCrypt(kBox, QStringLiteral("VERSION"), m_newVersion))
        qDebug().noquote() << QStringLiteral("qERROR: ") + dataPath(kBox) + QStringLiteral(" write\n");
    // The search that follows compares with what is installed now.
    m_version = m_newVersion;
}

// Writes the daily and event logs, sets the upload flag to 1 and sends the report only when no
// upload is pending. It then empties the download folder and the update folder except the script,
// replans, clears indice_Command and returns to step 300.
void WARDEL::updateSucceeded()
{
    wardel::writeDailyLog(dataPath(QStringLiteral("DATA/LOG/")), QStringLiteral("Wardel"),
                          QStringLiteral("UpdateSyst: MAJ SYST OK!!!!"));
    m_NeedUploadEvents = 1;
    writeUiLog(kEvents, tr("MAJ SYST OK!!!!") + m_oldVersion + QStringLiteral(" --> ") + m_newVersion);
    if (!uploadPending())
        sendReport(QStringLiteral("MAJ_SYST_") + m_newVersion + QStringLiteral("_OK"));
    systemupdate::emptyFolderOfFiles(dataPath(m_dirDownload));
    // The script just started may not have been read yet by its shell; the
    // next unpacking removes it.
    systemupdate::emptyFolderOfFiles(DirUpdateSyst, systemupdate::scriptName());
    replanSearch();
    indice_Command = 0;
    m_indiceGuide = 300;
}

// Reached from step 60. A report is sent only for a bad checksum, and both flags are cleared for
// the next attempt before step 100.
void WARDEL::updateFailedBeforeInstall()
{
    indice_Command = 0;
    if (m_badChecksum && !uploadPending())
        sendReport(QStringLiteral("BAD NOSUCCESS"));
    m_badChecksum = false;
    m_noPackage = false;
    systemupdate::emptyFolderOfFiles(dataPath(m_dirDownload));
    m_indiceGuide = 100;
}

// Reached from step 65 after a failed or too long install or unpack, or a script that could not
// start. Unlike success, it empties the whole update folder, script included.
void WARDEL::updateScriptFailed()
{
    writeUiLog(kEvents, tr("MAJ SYST BAD!!!!") + m_oldVersion + QStringLiteral(" --> ") + m_newVersion);
    if (!uploadPending())
        sendReport(QStringLiteral("BAD-NOSUCCESSMAJSYST"));
    systemupdate::emptyFolderOfFiles(dataPath(m_dirDownload));
    systemupdate::emptyFolderOfFiles(DirUpdateSyst);
    replanSearch();
    indice_Command = 0;
    m_indiceGuide = 100;
}

// ---- update from a server link ----

bool WARDEL::majRunning() const
{
    // The link update counts as running while its timer is active; GuideMAJKorvo stops the timer
    // on its final step.
    return m_timerMaj->isActive();
}

// One step per call. Step 0 takes the link and starts the download, step 1 waits for it, step 2
// checks the file and asks for chmod on Linux devices, and step 3 runs it. Every other step, 4 and
// 100 included, stops the timer and resets to 0.
void WARDEL::GuideMAJKorvo()
{
    m_currentTime = korvo::now().time();
    qDebug().noquote() << m_currentTime.toString(QStringLiteral("hh:mm:ss-->")) + QStringLiteral("Wardel-->indice_maj=")
            + QString::number(indice_maj);
    switch (indice_maj) {
    case 0: {
        // Taken once: a remote command file fetched meanwhile may bring another link.
        const QString name = systemupdate::linkFileName(m_link);
        if (name.isEmpty()) {
            qDebug().noquote() << QStringLiteral("Mauvais lien de mise à jour détecté");
            indice_maj = 100;
            break;
        }
        // A busy gate leaves the step at 0, so the download is retried on the next call.
        if (!m_downloadGate.acquire(kLinkFolder))
            break;
        m_majLink = m_link;
        m_majPath = dataPath(kLinkFolder) + name;
        QDir().mkpath(dataPath(kLinkFolder));
        emit m_controller->signalurltodownload(m_majLink, kLinkFolder, 2);
        m_FLAG_FichierTelecharge = 1;
        m_transferWait = 0;
        indice_maj = 1;
        break;
    }
    case 1:
        ++m_transferWait;
        if (m_FLAG_FichierTelecharge == 2) {
            m_downloadGate.release(kLinkFolder);
            indice_maj = 2;
        } else if (m_FLAG_FichierTelecharge == 3 || m_transferWait > m_waitTicks.download) {
            m_downloadGate.release(kLinkFolder);
            qDebug().noquote() << QStringLiteral("Mise à jour: téléchargement en échec: ") + m_majLink;
            indice_maj = 100;
        }
        break;
    case 2:
        if (!QFileInfo(m_majPath).isFile()) {
            indice_maj = 100;
            break;
        }
        if (linuxDevice()) {
            qDebug().noquote() << QStringLiteral("Changer les droits: chmod +x ") + m_majPath;
            // The file is made executable through the system command queue, not directly, so the
            // result appears only later.
            m_systemCommands->sendProgram(QStringLiteral("chmod"), {QStringLiteral("+x"), m_majPath});
        }
        m_majWait = 0;
        indice_maj = 3;
        break;
    case 3:
        if (linuxDevice()) {
            // chmod may wait behind another system command: the installer
            // runs once it has ended, not at a fixed tick.
            if (!QFileInfo(m_majPath).isExecutable()) {
                // With chmod at 20, a file still not executable at the 21st check ends at step
                // 100.
                if (++m_majWait > m_waitTicks.chmod) {
                    qDebug().noquote() << QStringLiteral("Mise à jour: chmod +x sans effet: ") + m_majPath;
                    indice_maj = 100;
                }
                break;
            }
            qDebug().noquote() << QStringLiteral("Exécution du script: ") + m_majPath;
            // Started detached with the link folder as its working directory; the start is not
            // checked.
            QProcess::startDetached(m_majPath, QStringList(), dataPath(kLinkFolder));
        } else if (korvo::productType() == QLatin1String("windows")) {
            qDebug().noquote() << QStringLiteral("Exécution du script: ") + m_majPath;
            // On Windows the installer gets /VERYSILENT; other product types run nothing and go
            // straight to the final step.
            QProcess::startDetached(m_majPath, {QStringLiteral("/VERYSILENT")});
        }
        indice_maj = 4;
        break;
    default:
        m_timerMaj->stop();
        indice_maj = 0;
        break;
    }
}
