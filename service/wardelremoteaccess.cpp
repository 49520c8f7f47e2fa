// Remote access: TeamViewer provisioning and restart, and the VPN's stop.

#include "wardel.h"

#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "devicesettings.h"
#include "seams.h"
#include "settingsfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

namespace {

// Drives the TeamViewer daemon through two step machines, each running one step per call and
// keeping its step in an index member. GuideInitTeamViewer re-provisions the daemon: a
// reachability ping, a daemon stop, removal of global.conf, restarts, the licence line, the
// password and the ID read. GuideTeamViewer only restarts the daemon and reads the ID. Both start
// commands through startTeamViewerCommand and poll them on later calls through
// teamViewerCommandEnded, sharing m_processTeamviewer, its output buffer, the finished flag and
// the wait counters. The ID read is saved to a data file, and the VPN stop and timer setters sit
// alongside.
const QString kIdFile = QStringLiteral("DATA/IDTEAMVIEWER.orvik");
const QString kEulaLine = QStringLiteral("[int32] EulaAccepted = 1");
const QString kIdLabel = QStringLiteral("TeamViewer ID:");
const QString kStopDaemon = QStringLiteral("sudo systemctl stop teamviewerd.service");
const QString kStartDaemon = QStringLiteral("sudo systemctl start teamviewerd.service");
const QString kPrefix = QStringLiteral("InitTeamViewer-->");

// Licence-agreement failures after which provisioning waits for a restart of the service.
constexpr int kEulaAttempts = 3;

// The licence check and step 4's removal both go through korvo::systemPath for this file.
QString teamViewerConfig()
{
    return korvo::systemPath(QStringLiteral("/etc/teamviewer/global.conf"));
}

} // namespace

// The default handed to deviceSetting depends on whether classVersion reports the GRAINLY version
// name.
QString WARDEL::remoteAccessPassword()
{
    const bool grainly = classVersion::VersionName() == QLatin1String("GRAINLY");
    return deviceSetting(QStringLiteral("MOT_DE_PASSE_TEAMVIEWER"),
                         grainly ? QStringLiteral("kavenT47qz") : QStringLiteral("ElomK59d"));
}

QString WARDEL::reachabilityHost()
{
    return deviceSetting(QStringLiteral("HOTE_PING_TEAMVIEWER"), QStringLiteral("8.8.8.8"));
}

// Returns true as soon as a line contains the licence entry; otherwise appends it once. Returns
// false when the file cannot be opened, or when the append writes short or fails to flush. Step 12
// counts each false as a failure.
bool WARDEL::acceptTeamViewerEula()
{
    const QString path = teamViewerConfig();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << QStringLiteral("qERROR: Aucun fichier de configuration /etc/teamviewer/global.conf\n");
        return false;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        qDebug().noquote() << QStringLiteral("LigneEula") + line;
        if (line.contains(kEulaLine))
            return true;
    }
    // Reopened in append mode, so the existing settings stay and only the licence line is added at
    // the end.
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qDebug().noquote() << QStringLiteral("qERROR: ") + path + QStringLiteral(" write\n");
        return false;
    }
    const QByteArray line = kEulaLine.toUtf8() + '\n';
    if (file.write(line) != line.size() || !file.flush()) {
        qDebug().noquote() << QStringLiteral("qERROR: ") + path + QStringLiteral(" write\n");
        return false;
    }
    return true;
}

QString WARDEL::parseTeamViewerId(const QString &output)
{
    // The last occurrence is taken, so when the label appears more than once the latest line is
    // used.
    const int label = output.lastIndexOf(kIdLabel);
    if (label < 0)
        return QString();
    // The ID stands right-aligned in the 13 characters before the line end,
    // grouped or not ("1 234 567 890").
    const QString piece = output.mid(label, 65 + label);
    // The ID line ends at the first CR or LF after the label; without one, the whole piece is
    // used.
    int end = piece.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end < 0)
        end = piece.size();
    // A shorter ID with fewer blanks before it never takes in the label.
    const int start = qMax(end - 13, kIdLabel.size());
    // With "TeamViewer ID:   1 234 567 890\n", the label is 14 characters, end is 30 and start is
    // max(17, 14) = 17, giving "1234567890". With "TeamViewer ID: 123456789\n", start is max(11,
    // 14) = 14, and " 123456789" gives "123456789".
    return piece.mid(start, end - start).remove(QLatin1Char(' '));
}

void WARDEL::writeTeamViewerId(const QString &id)
{
    // An empty ID, as parseTeamViewerId returns without the label, leaves the stored file
    // unchanged.
    if (id.isEmpty())
        return;
    const QString path = dataPath(kIdFile);
    if (!korvo::settingsfile::writeFileAtomically(path, id.toUtf8()))
        qDebug().noquote() << QStringLiteral("qERROR: ") + path + QStringLiteral(" write\n");
}

bool WARDEL::vpnTimerActive() const
{
    return m_timerVpn->isActive();
}

int WARDEL::vpnRemainingMs() const
{
    // QTimer gives -1 here when the timer is not active.
    return m_timerVpn->remainingTime();
}

// The two remote-access machines and the link-update machine count their waits in ticks, so they
// share one tick interval; the VPN timer has its own length.
void WARDEL::setRemoteAccessIntervals(int tickMs, int vpnMs)
{
    m_timerTeamViewer->setInterval(tickMs);
    m_timerInitTeamViewer->setInterval(tickMs);
    m_timerMaj->setInterval(tickMs);
    m_timerVpn->setInterval(vpnMs);
}

// Ends the processes named openvpn through a system command and stops the VPN timer, so
// vpnTimerActive turns false.
void WARDEL::setDeconnexionVPN()
{
    SendSystemCommand(QStringLiteral("sudo killall openvpn"));
    m_timerVpn->stop();
}

// Clears the output buffer, the finished flag and the wait counter before each start, so the poll
// sees only this command's result. The command is split on blanks into program and arguments. When
// shown is given, it replaces the command in the log, which keeps step 13's password out of it.
void WARDEL::startTeamViewerCommand(const QString &command, const QString &shown)
{
    qDebug().noquote() << kPrefix + (shown.isEmpty() ? command : shown);
    m_resultTeamviewer.clear();
    m_finishedTeamviewer = false;
    m_commandWait = 0;
    QStringList arguments = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString program = arguments.takeFirst();
    m_processTeamviewer->start(program, arguments);
}

// Polled once per call after a start. Returns true when the finished flag is set, when the program
// failed to start, or after m_waitTicks.command polls without an end. In that last case the
// process is killed and given up to one second to end; with command at 5, the sixth poll kills it.
bool WARDEL::teamViewerCommandEnded()
{
    if (m_finishedTeamviewer)
        return true;
    if (m_processTeamviewer->state() == QProcess::NotRunning && m_processTeamviewer->error() == QProcess::FailedToStart) {
        qDebug().noquote() << kPrefix + QStringLiteral("commande introuvable: ") + m_processTeamviewer->program();
        return true;
    }
    if (++m_commandWait > m_waitTicks.command) {
        qDebug().noquote() << kPrefix + QStringLiteral("commande arrêtée, sans réponse: ")
                + m_processTeamviewer->program();
        m_processTeamviewer->kill();
        m_processTeamviewer->waitForFinished(1000);
        return true;
    }
    return false;
}

// Moves *step only once the command has ended. It goes to found with the parsed ID when the output
// holds the label, or to missing otherwise, in which case m_IdTeamviewer keeps its old value.
void WARDEL::readTeamViewerId(int found, int missing, int *step)
{
    if (!teamViewerCommandEnded())
        return;
    if (m_resultTeamviewer.contains(kIdLabel)) {
        m_IdTeamviewer = parseTeamViewerId(m_resultTeamviewer);
        *step = found;
    } else {
        qDebug().noquote() << kPrefix + QStringLiteral("Problème!!!Information ID");
        *step = missing;
    }
}

void WARDEL::GuideInitTeamViewer()
{
    m_currentTime = korvo::now().time();
    qDebug().noquote() << QStringLiteral("*******************************************Wardel-->Indice_InitTeamviewer=")
            + QString::number(Indice_InitTeamviewer);
    int &step = Indice_InitTeamviewer;
    switch (step) {
    case 0:
        m_teamViewerTicks = 0;
        // Provisioning needs the config folder and an account that is neither empty nor "NULL";
        // otherwise the machine stops at step 0.
        if (QFileInfo(korvo::systemPath(QStringLiteral("/etc/teamviewer/"))).isDir()
            && m_account != QLatin1String("NULL") && !m_account.isEmpty()) {
            const QString host = reachabilityHost();
            qDebug().noquote() << kPrefix + QStringLiteral("ping -c 1 ") + host;
            m_resultTeamviewer.clear();
            m_finishedTeamviewer = false;
            m_commandWait = 0;
            // Started directly rather than through startTeamViewerCommand, but with the same
            // resets, so step 1 polls it the same way.
            m_processTeamviewer->start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), host});
            step = 1;
        } else {
            m_timerInitTeamViewer->stop();
        }
        break;
    case 1:
        if (teamViewerCommandEnded()) {
            // Only a ping that finished normally with exit code 0 counts. A failed start or a
            // timeout also ends step 1, but sends the machine back to step 0, which pings again.
            const bool answered = m_finishedTeamviewer && m_processTeamviewer->exitStatus() == QProcess::NormalExit
                && m_processTeamviewer->exitCode() == 0;
            if (answered)
                qDebug().noquote() << QStringLiteral("Successfully pinged device!");
            step = answered ? 2 : 0;
        }
        break;
    case 2:
        // After three failed licence writes, counted by step 12 and not reset here, the machine
        // stops without touching the daemon.
        if (m_eulaFailures >= kEulaAttempts) {
            m_timerInitTeamViewer->stop();
            step = 0;
            break;
        }
        startTeamViewerCommand(kStopDaemon);
        step = 3;
        break;
    case 3:
        if (teamViewerCommandEnded())
            step = 4;
        break;
    case 4:
        startTeamViewerCommand(QStringLiteral("sudo rm ") + korvo::systemPath(QStringLiteral("/etc/teamviewer/global.conf")));
        step = 5;
        break;
    case 5:
    case 8:
    case 11:
    case 17:
        if (teamViewerCommandEnded()) {
            m_teamViewerTicks = 0;
            // The waiting steps share this code and each moves one on: 5 to 6, 8 to 9, 11 to 12,
            // 17 to 18. The tick counter is reset for the delay that follows.
            step = step == 5 ? 6 : step == 8 ? 9 : step == 11 ? 12 : 18;
        }
        break;
    case 6:
        // Waits two calls after the removal before starting the daemon.
        if (++m_teamViewerTicks >= 2) {
            startTeamViewerCommand(kStartDaemon);
            step = 8;
        }
        break;
    case 9:
        // Four calls after the start, the daemon is stopped again before step 12 edits the config.
        if (++m_teamViewerTicks >= 4) {
            startTeamViewerCommand(kStopDaemon);
            step = 11;
        }
        break;
    case 12:
        if (acceptTeamViewerEula()) {
            step = 13;
        } else {
            // A failed write restarts the whole sequence from the ping, and the counter makes step
            // 2 give up after the third failure.
            ++m_eulaFailures;
            step = 0;
        }
        break;
    case 13:
        // The real password goes to the process, and only the masked text reaches the log.
        startTeamViewerCommand(QStringLiteral("sudo teamviewer passwd ") + remoteAccessPassword(),
                               QStringLiteral("sudo teamviewer passwd \"********\""));
        step = 14;
        break;
    case 14:
        if (teamViewerCommandEnded()) {
            if (m_resultTeamviewer.contains(QLatin1String("ok"))) {
                m_teamViewerTicks = 0;
            } else {
                qDebug().noquote() << kPrefix + QStringLiteral("Problème!!!Initialisation password");
                // A count of ten makes step 15 start the daemon on its next call; after "ok" it
                // waits eleven calls first.
                m_teamViewerTicks = 10;
            }
            step = 15;
        }
        break;
    case 15:
        if (++m_teamViewerTicks > 10) {
            startTeamViewerCommand(kStartDaemon);
            step = 17;
        }
        break;
    case 18:
        if (++m_teamViewerTicks >= 4) {
            startTeamViewerCommand(QStringLiteral("sudo teamviewer info"), QStringLiteral("sudo teamviewer info "));
            step = 20;
        }
        break;
    case 20:
        // With an ID, step 21 stores it; without one, step 22 stops the daemon directly.
        readTeamViewerId(21, 22, &step);
        break;
    case 21:
        qDebug().noquote() << QStringLiteral("InitTeamViewer m_IdTeamviewer-->") + m_IdTeamviewer;
        writeTeamViewerId(m_IdTeamviewer);
        step = 22;
        break;
    case 22:
        startTeamViewerCommand(kStopDaemon);
        step = 23;
        break;
    case 23:
        if (teamViewerCommandEnded())
            step = 24;
        break;
    default:
        // Step 24 and any unlisted step finish the run: the upload flag is set to 6, the timer is
        // stopped and the index is reset for the next run.
        m_NeedUploadEvents = 6;
        m_timerInitTeamViewer->stop();
        step = 0;
        break;
    }
}

// Restarts the daemon, waits four calls, reads the ID, stores it when found, then stops its timer.
// No step 3 exists; step 2 goes straight to 4.
void WARDEL::GuideTeamViewer()
{
    m_currentTime = korvo::now().time();
    qDebug().noquote() << QStringLiteral("Wardel-->Indice_teamviewer=") + QString::number(Indice_teamviewer);
    int &step = Indice_teamviewer;
    switch (step) {
    case 0:
        startTeamViewerCommand(kStartDaemon);
        step = 1;
        break;
    case 1:
        if (teamViewerCommandEnded()) {
            m_teamViewerTicks = 0;
            step = 2;
        }
        break;
    case 2:
        if (++m_teamViewerTicks >= 4) {
            startTeamViewerCommand(QStringLiteral("sudo teamviewer info"));
            step = 4;
        }
        break;
    case 4:
        // Outcome 5 stores the ID; outcome 6 falls to the final step.
        readTeamViewerId(5, 6, &step);
        break;
    case 5:
        qDebug().noquote() << QStringLiteral("InitTeamViewer m_IdTeamviewer-->") + m_IdTeamviewer;
        writeTeamViewerId(m_IdTeamviewer);
        step = 6;
        break;
    default:
        m_NeedUploadEvents = 6;
        m_timerTeamViewer->stop();
        step = 0;
        break;
    }
}
