// The service's two command machines: the main machine, which runs the
// commands of the command file "DATA/WARDEL.txt", and the remote command
// machine, which brings the management server's commands into it.

#include "wardel.h"

#include "classversion.h"
#include "clock.h"
#include "commandvocabulary.h"
#include "companioncommand.h"
#include "controller.h"
#include "datapath.h"
#include "foldertransfer.h"
#include "logs.h"
#include "networksurvey.h"
#include "seams.h"
#include "serverurls.h"
#include "settings.h"
#include "settingsfile.h"
#include "syncrequests.h"
#include "systemcommandqueue.h"
#include "updatesearch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QString kRemoteFile = QStringLiteral("WARDEL.orvik");
const QString kRemoteFolder = QStringLiteral("FENDRA/DOWNLOAD/DATA/");
const QString kEvents = QStringLiteral("Events.orvik");
const QString kReport = QStringLiteral("DATA/LOG/ftp-report.orvik");

// Remote machine: the pause after a cycle, and the wait of a remote command
// for the command file to be free.
constexpr int kPauseTicks = 60;

void logStep(const char *machine, int step)
{
    qDebug().noquote() << korvo::now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("-->Wardel-->")
            + QString::fromLatin1(machine) + QLatin1Char('=') + QString::number(step);
}

} // namespace

// ---- main machine ----

void WARDEL::GuideUpdate()
{
    m_currentTime = korvo::now().time();
    switch (m_indiceGuide) {
    case 0:
        m_tickDivider = 0;
        // The USB updater of the device.
        SendSystemCommand(QStringLiteral("sudo ") + korvo::systemPath(QStringLiteral("/home/ZEMBO/RefranoUsb")));
        m_indiceGuide = 1;
        break;
    case 1: {
        const networksurvey::Result network = networksurvey::survey();
        m_macAddress = network.systemMac;
        m_searchTime = updatesearch::nextUpdateSearchTime(m_currentTime.toString(QStringLiteral("hhmm")), m_serial);
        m_indiceGuide = 90;
        break;
    }
    case 90: {
        const bool newDevice = checkMacAddressChange()
            || !QFileInfo::exists(dataPath(QStringLiteral("DATA/IDTEAMVIEWER.orvik")));
        const QString system = classVersion::System();
        const bool provisions = system == QLatin1String("raspberry4") || system == QLatin1String("raspberry3")
            || system == QLatin1String("ubuntu");
        if (newDevice && provisions && Indice_InitTeamviewer == 0)
            m_timerInitTeamViewer->start();
        m_indiceGuide = 91;
        m_tickDivider = 0;
        restartRemoteCommandMachine();
        break;
    }
    case 91:
        guideIdle();
        break;
    case 70:
        guideBackup();
        break;
    case 71:
        guideBackupCopy();
        break;
    case 72:
        // The report waits for an upload still running: a new upload would end it.
        if (!uploadPending()) {
            sendReport(m_backupReport);
            m_indiceGuide = 100;
        }
        break;
    case 100:
        m_indiceGuide = 101;
        break;
    case 101:
        m_indiceGuide = 90;
        break;
    default:
        if (guideSystemUpdate())
            break;
        // Steps of other machines, 42 (UPDATE), 50 and 300: start again from the first step.
        m_indiceGuide = 0;
        break;
    }
}

void WARDEL::guideIdle()
{
    // The idle body runs every third tick.
    if (m_tickDivider < 2) {
        ++m_tickDivider;
        return;
    }
    checkPlayerHeartbeat();
    if (updatesearch::searchDue(m_currentTime, m_searchTime))
        m_indiceGuide = 310;
    handleCompanionCommand();
    m_tickDivider = 0;
}

void WARDEL::handleCompanionCommand()
{
    const QString command = companion::pendingCommand();
    if (companion::nothingPending(command))
        return;
    // Marked as handled first: a command that could not be marked would run
    // again at every idle tick (a restart over and over).
    if (!companion::setCommand(QStringLiteral("0"))) {
        korvo::settingsfile::logWriteError(companion::commandFile);
        return;
    }
    runCompanionCommand(command);
}

void WARDEL::runCompanionCommand(const QString &command)
{
    const CommandVocabulary::Match match = CommandVocabulary::find(command);
    for (const QString &event : match.events)
        writeUiLog(kEvents, event);

    switch (match.word) {
    case CommandVocabulary::ResearchSyst:
        m_indiceGuide = 310;
        break;
    case CommandVocabulary::BackupSyst:
    case CommandVocabulary::Backup:
        m_mainWait = 0;
        m_indiceGuide = 70;
        break;
    case CommandVocabulary::Update:
        m_indiceGuide = 42;
        break;
    case CommandVocabulary::Reboot:
        SendSystemCommand(QStringLiteral("sudo reboot"));
        m_indiceGuide = 90;
        break;
    case CommandVocabulary::StartVpn:
        SendSystemCommand(korvo::systemPath(QStringLiteral("/home/ZEMBO/DATA/OpenVpnTalvo")));
        m_timerVpn->start();
        break;
    case CommandVocabulary::StartTeamViewer:
        // Both machines use the same process: the provisioning ends first.
        if (m_timerInitTeamViewer->isActive() || Indice_InitTeamviewer != 0) {
            qDebug().noquote() << QStringLiteral("STARTTEAMVIEWER ignoré: initialisation TeamViewer en cours");
            break;
        }
        m_timerTeamViewer->start();
        break;
    case CommandVocabulary::StopTeamViewer:
        SendSystemCommand(QStringLiteral("sudo systemctl stop teamviewerd.service"));
        break;
    case CommandVocabulary::StartScreenshot:
        setParam(companion::commandTag, QStringLiteral("STARTSCREENSHOT"), QStringLiteral("DATA/COMMAND.txt"),
                 MissingFolder::Keep);
        break;
    case CommandVocabulary::ActiveDebug:
        writeDebugStart();
        break;
    case CommandVocabulary::RecupDebug: {
        const QString date = CommandVocabulary::debugDate(command);
        if (date.isEmpty()) {
            qDebug().noquote() << QStringLiteral("RECUPDEBUG: date refusée (attendu yy-MM-dd): ") + command;
            break;
        }
        m_command_Upload_Argu = date;
        m_NeedUploadEvents = 7;
        break;
    }
    case CommandVocabulary::HdmiError:
        SendSystemCommand(QStringLiteral("sudo killall Korvo"));
        break;
    case CommandVocabulary::StartAccessPoint:
    case CommandVocabulary::StopAccessPoint:
        break;
    case CommandVocabulary::Maj:
        qDebug().noquote() << QStringLiteral("Mise à jour avec le lien: ") + m_link;
        // The same check as the update itself makes before it downloads.
        if (!systemupdate::linkFileName(m_link).isEmpty()) {
            qDebug().noquote() << QStringLiteral("Mise à jour en cours...");
            m_timerMaj->start();
        } else {
            qDebug().noquote() << QStringLiteral("Mauvais lien de mise à jour détecté");
        }
        break;
    case CommandVocabulary::CommandLine:
        runCommandLine(command);
        break;
    }
}

void WARDEL::runCommandLine(QString command)
{
    // On a Raspberry Pi a forced restart of the device becomes a restart of
    // the display manager.
    const QString system = classVersion::System();
    if (system == QLatin1String("raspberry4") || system == QLatin1String("raspberry3"))
        command.replace(QStringLiteral("sudo reboot -f"), QStringLiteral("sudo systemctl restart display-manager"));
    SendSystemCommand(command);
}

void WARDEL::writeDebugStart()
{
    // Each program opens its debug window at its next start.
    const QString path = dataPath(QStringLiteral("DebugActif.txt"));
    const QByteArray today = korvo::now().date().toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + '\n';
    if (!korvo::settingsfile::writeFileAtomically(path, today))
        qDebug().noquote() << QStringLiteral("qERROR: DebugActif.txt write\n");
}

bool WARDEL::checkMacAddressChange()
{
    return networksurvey::recordMacAddress(m_macAddress);
}

// ---- backup restore ----

void WARDEL::guideBackup()
{
    if (QFileInfo(dataPath(m_dirBackup)).isDir()) {
        m_indiceGuide = 71;
        return;
    }
    if (m_mainWait == 0)
        qDebug().noquote() << QStringLiteral("Aucune possibilité de revenir à la version antérieur");
    // A backup folder that never comes must not hold the machine for ever.
    if (++m_mainWait > m_backupWaitTicks) {
        m_backupReport = QStringLiteral("BackUpBad");
        m_indiceGuide = 72;
    }
}

void WARDEL::guideBackupCopy()
{
    const bool copied = FolderTransfer::tree(FolderTransfer::Copy, dataPath(m_dirBackup), m_dataRoot, false, true);
    m_backupReport = copied ? QStringLiteral("BackUpOK") : QStringLiteral("BackUpBad");
    qDebug().noquote() << m_backupReport;
    m_indiceGuide = 72;
}

void WARDEL::sendReport(const QString &state)
{
    const QString path = dataPath(kReport);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = (korvo::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" S/N=")
                             + m_serial + QStringLiteral(" STATE=") + state + QStringLiteral("\r\n"))
                                .toUtf8();
    if (!korvo::settingsfile::writeFileAtomically(path, text))
        korvo::settingsfile::logWriteError(path);
    qDebug().noquote() << QStringLiteral("Report: ") + state;
    // Marked at once: the worker ends a running upload when asked for another.
    m_FLAG_FichierEnvoye = 1;
    emit m_controller->signalurltoUpload(QString(), kReport, state, 0, 0);
}

// ---- remote command machine ----

void WARDEL::slotGetHttpCommandRemote()
{
    logStep("indice_Command", indice_Command);
    switch (indice_Command) {
    case 0:
        remoteIdle();
        break;
    case 1:
        ++m_transferWait;
        if (m_FLAG_FichierTelecharge == 2) {
            m_downloadGate.release(kRemoteFile);
            indice_Command = 2;
        } else if (m_FLAG_FichierTelecharge == 3 || m_transferWait > m_waitTicks.download) {
            m_downloadGate.release(kRemoteFile);
            m_remoteWait = 0;
            indice_Command = 5;
        }
        break;
    case 2:
        remoteReadFile();
        break;
    case 20:
        remotePlaceCommand();
        break;
    case 3:
        deleteRemoteCommandFile(m_deviceFolder + QLatin1Char('/') + kRemoteFile);
        m_remoteWait = 0;
        indice_Command = 4;
        break;
    case 4:
        if (++m_remoteWait >= 3) {
            index_Command = 0;
            m_remoteWait = 0;
            indice_Command = m_remoteFile.lines.isEmpty() ? 5 : 10;
        }
        break;
    case 5:
        if (++m_remoteWait > kPauseTicks)
            indice_Command = 0;
        break;
    case 10:
        remoteRunLine();
        break;
    case 11:
        remoteLineEnded();
        break;
    case 12:
        remoteReport();
        break;
    case 100:
        remoteAwaitUpload();
        break;
    default:
        indice_Command = 0;
        break;
    }
}

void WARDEL::remoteIdle()
{
    // Only while the main machine is idle, and never over a running upload.
    if (m_indiceGuide != 91 || uploadPending())
        return;
    qDebug().noquote() << QStringLiteral("INDIC_COMMAND m_NeedUploadEvents:") + QString::number(m_NeedUploadEvents);

    QString cloudName;
    QString localPath;
    switch (m_NeedUploadEvents) {
    case 1:
        cloudName = QStringLiteral("EVENTS.orvik");
        localPath = QStringLiteral("DATA/LOG/") + kEvents;
        break;
    case 6:
        cloudName = QStringLiteral("IDTEAMVIEWER.orvik");
        localPath = QStringLiteral("DATA/IDTEAMVIEWER.orvik");
        break;
    case 7:
        cloudName = QStringLiteral("Qdebug-") + m_command_Upload_Argu + QStringLiteral(".txt");
        localPath = cloudName;
        break;
    default:
        break;
    }
    if (!cloudName.isEmpty()) {
        emit m_controller->signalurltoUpload(cloudName, localPath, QString(), 1, 0);
        m_NeedUploadEvents = 0;
        m_FLAG_FichierEnvoye = 1;
        m_remoteWait = 0;
        // The events upload pauses at once; the others wait for their upload.
        indice_Command = cloudName == QLatin1String("EVENTS.orvik") ? 5 : 100;
        return;
    }

    if (m_remotePeriod <= m_remotePeriodTicks) {
        ++m_remotePeriod;
        return;
    }
    if (!m_downloadGate.acquire(kRemoteFile))
        return; // tried again at the next tick
    const QString url = m_serverBase + serverurls::deviceFolderPath(m_account, m_serial) + QLatin1Char('/') + kRemoteFile;
    emit m_controller->signalurltodownload(url, kRemoteFolder, 2);
    m_FLAG_FichierTelecharge = 1;
    m_transferWait = 0;
    m_remoteWait = 0;
    m_remotePeriod = 0;
    indice_Command = 1;
}

void WARDEL::remoteReadFile()
{
    const QString localCopy = kRemoteFolder + kRemoteFile;
    qDebug().noquote() << QStringLiteral("INDIC_COMMAND + 2:") + dataPath(localCopy);
    m_remoteFile = RemoteCommandFile::read(localCopy);
    // Read once: the next fetch brings a fresh copy, or nothing.
    QFile::remove(dataPath(localCopy));
    m_remoteWait = 0;
    if (!m_remoteFile.opened) {
        m_remoteFile = RemoteCommandFile();
        indice_Command = 5;
        return;
    }
    m_link = m_remoteFile.link;
    indice_Command = m_remoteFile.hasCommand ? 20 : 3;
}

void WARDEL::remotePlaceCommand()
{
    // A command of the device itself still waiting in the command file is
    // never overwritten: the remote one waits its turn. Past the pause, the
    // file stays on the server and comes again at the next fetch.
    if (!companion::nothingPending(companion::pendingCommand())) {
        if (++m_remoteWait > kPauseTicks) {
            qDebug().noquote() << QStringLiteral("Commande locale en attente: commande distante reportée: ")
                    + m_remoteFile.command;
            m_remoteFile = RemoteCommandFile();
            m_remoteWait = 0;
            indice_Command = 5;
        }
        return;
    }
    if (!companion::setCommand(m_remoteFile.command)) {
        // Kept on the server: the next fetch tries again.
        korvo::settingsfile::logWriteError(companion::commandFile);
        m_remoteFile = RemoteCommandFile();
        m_remoteWait = 0;
        indice_Command = 5;
        return;
    }
    // Deleted in the same tick: the main machine may run the command (a
    // restart) from the next tick on, and the file must not come back.
    deleteRemoteCommandFile(m_deviceFolder + QLatin1Char('/') + kRemoteFile);
    m_remoteWait = 0;
    indice_Command = 4;
}

void WARDEL::remoteRunLine()
{
    const QString line = m_remoteFile.lines.value(index_Command);
    qDebug().noquote() << QStringLiteral("m_ListCommandSys:") + m_remoteFile.lines.join(QLatin1Char('|'));
    qDebug().noquote() << QStringLiteral("CommandToSend:") + line;
    qDebug().noquote() << QStringLiteral("index_Command:") + QString::number(index_Command);
    m_outputPass = false;
    m_finishedPass = false;
    m_ListCommandSys = m_remoteFile.lines;
    // Taken whole: the server's line is one command.
    m_remoteLines->sendLines({line});
    indice_Command = 11;
}

void WARDEL::remoteLineEnded()
{
    qDebug().noquote() << QStringLiteral("INDIC_COMMAND + 11 index_Command ") + QString::number(index_Command)
            + QStringLiteral(" m_ListCommandSys.count():") + QString::number(m_remoteFile.lines.size());
    // The next line starts only once this one has ended.
    if (m_remoteLines->busy())
        return;
    if (index_Command + 1 >= m_remoteFile.lines.size()) {
        indice_Command = 12;
        return;
    }
    ++index_Command;
    indice_Command = 10;
}

void WARDEL::remoteReport()
{
    if (uploadPending())
        return;
    sendReport(QStringLiteral("CommandFeedBack"));
    m_remoteFile = RemoteCommandFile();
    indice_Command = 13;
}

void WARDEL::remoteAwaitUpload()
{
    if (m_FLAG_FichierEnvoye == 2 || m_FLAG_FichierEnvoye == 3) {
        qDebug().noquote() << (m_FLAG_FichierEnvoye == 2 ? QStringLiteral("Envoi terminé")
                                                         : QStringLiteral("Envoi en échec"));
        m_remoteWait = 0;
        indice_Command = 5;
    }
}

void WARDEL::restartRemoteCommandMachine()
{
    if (indice_Command == 0 || indice_Command == 5)
        indice_Command = 0;
}

void WARDEL::deleteRemoteCommandFile(const QString &path)
{
    const QUrl url = syncrequests::deleteUrl(m_serverBase, path);
    qDebug().noquote() << QStringLiteral("urlSpec:") + url.toString();
    if (url.isEmpty() || !url.isValid())
        return;
    QNetworkReply *reply = m_network->get(QNetworkRequest(url));
    connect(reply, &QIODevice::readyRead, this, &WARDEL::httpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &WARDEL::httpFinished);
}

void WARDEL::httpReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    qDebug().noquote() << QStringLiteral("ReadyRead:") + QString::number(reply->readAll().size());
}

void WARDEL::httpFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    qDebug().noquote() << QStringLiteral("httpFinished!!!!");
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << QStringLiteral("Delete failed Command: ")
                + reply->errorString().section(QLatin1Char('/'), -1);
    reply->deleteLater();
}
