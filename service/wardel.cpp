#include "wardel.h"

#include "classversion.h"
#include "clock.h"
#include "controller.h"
#include "datapath.h"
#include "foldertree.h"
#include "korvorestart.h"
#include "seams.h"
#include "settings.h"
#include "settingsfile.h"
#include "systemcommandqueue.h"
#include "timerprocess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>

namespace {

const QString kKorvoHeartbeat = QStringLiteral("TEMP/WATCHDOG_KORVO.orvik");
const QString kOwnHeartbeat = QStringLiteral("TEMP/WATCHDOG_WARDEL.orvik");

QTimer *makeTimer(QObject *parent, int ms, bool singleShot = false)
{
    auto *timer = new QTimer(parent);
    timer->setInterval(ms);
    timer->setSingleShot(singleShot);
    return timer;
}

QProcess *makeProcess(QObject *parent)
{
    auto *process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::MergedChannels);
    return process;
}

} // namespace

WARDEL::WARDEL(QWidget *parent)
    : QWidget(parent)
{
    // 1. The main tick drives both step machines, the main one first.
    m_timerGuide = makeTimer(this, 1000);
    connect(m_timerGuide, &QTimer::timeout, this, &WARDEL::GuideUpdate);
    connect(m_timerGuide, &QTimer::timeout, this, &WARDEL::slotGetHttpCommandRemote);
    m_indiceGuide = 0;

    // 2. Own heartbeat.
    m_timerWatchDog = makeTimer(this, 10000);
    connect(m_timerWatchDog, &QTimer::timeout, this, &WARDEL::setWatchDog);
    m_timerWatchDog->start();
    m_ownHeartbeat = 0;

    // 3. The VPN's ten minutes.
    m_timerVpn = makeTimer(this, 600000, true);
    connect(m_timerVpn, &QTimer::timeout, this, &WARDEL::setDeconnexionVPN);

    // 4. Transfer thread.
    m_controller.reset(new Controller(TransferOptions::service(updateServerBase() + QStringLiteral("/zembo/"))));
    connect(m_controller.get(), &Controller::signalHTTPStatus, this, &WARDEL::slotSetHTTPStatus);
    connect(m_controller.get(), &Controller::signalActivityDownload, this, &WARDEL::slotActivityDownload);

    // 5. Child processes.
    m_processInfo = makeProcess(this);
    connect(m_processInfo, &QProcess::readyReadStandardOutput, this, &WARDEL::readResultCommandDbusInfo);
    connect(m_processInfo, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &WARDEL::finishedInfo);
    m_systemCommands = new SystemCommandQueue(m_processInfo, this);
    m_processTeamviewer = makeProcess(this);
    connect(m_processTeamviewer, &QProcess::readyReadStandardOutput, this, &WARDEL::readResultCommandTeamviewer);
    connect(m_processTeamviewer, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &WARDEL::finishedTeamviewer);
    m_processPass = makeProcess(this);
    connect(m_processPass, &QProcess::readyReadStandardOutput, this, &WARDEL::readResultCommandPass);
    connect(m_processPass, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &WARDEL::finishedCommandPass);
    m_remoteLines = new SystemCommandQueue(m_processPass, this);

    // 6. Machines started on demand.
    m_timerTeamViewer = makeTimer(this, 1000);
    connect(m_timerTeamViewer, &QTimer::timeout, this, &WARDEL::GuideTeamViewer);
    m_timerInitTeamViewer = makeTimer(this, 1000);
    connect(m_timerInitTeamViewer, &QTimer::timeout, this, &WARDEL::GuideInitTeamViewer);
    m_timerRestartKorvo = makeTimer(this, 1000);
    connect(m_timerRestartKorvo, &QTimer::timeout, this, &WARDEL::GuideRestartKorvo);
    m_timerMaj = makeTimer(this, 1000);
    connect(m_timerMaj, &QTimer::timeout, this, &WARDEL::GuideMAJKorvo);
    m_korvoRestart = new KorvoRestart(this);
    m_finishedPass = false;

    // 7. Identity from the box file.
    m_box.loadParams(QStringLiteral("DATA/BOX.orvik"), {QStringLiteral("ALL")});
    m_NeedUploadEvents = 0;
    m_remotePeriod = 0;
    m_marque = classVersion::Marque();
    m_versionName = classVersion::VersionName();
    m_model = classVersion::Model();
    m_account = m_box.value(QStringLiteral("ACCOUNT"));
    m_serial = m_box.value(QStringLiteral("NUMEROSERIE"));
    m_version = m_box.value(QStringLiteral("VERSION"));

    // 8. The device's user.
    m_user = firstUserFolder();

    // 9. The board.
    const QString boardPath = korvo::systemPath(QStringLiteral("/proc/device-tree/model"));
    if (QFile::exists(boardPath)) {
        QFile board(boardPath);
        if (board.open(QIODevice::ReadOnly | QIODevice::Text))
            qDebug().noquote() << QStringLiteral("Board=") + QTextStream(&board).readAll() + QStringLiteral("os=")
                    + QSysInfo::productVersion();
        else
            korvo::settingsfile::logReadError(boardPath);
    }

    // 10.
    logBanner();

    // 11. Paths.
    m_serverBase = classVersion::NomDeDomaine() + QStringLiteral("zembo/");
    m_dirDownload = QStringLiteral("FENDRA/DOWNLOAD/");
    m_dirBackup = QStringLiteral("FENDRA/BACKUP/");
    m_dirUpdate = QStringLiteral("FENDRA/UPDATE/");
    DirUpdateSyst = dataPath(m_dirUpdate);
    m_dirUsb = korvo::systemPath(QStringLiteral("/mnt/ORVIK/"));
    m_dataRoot = dataPath(QString());
    m_deviceFolder = QStringLiteral("qo_") + m_account + QLatin1Char('/') + m_serial;
    m_separator = QStringLiteral("|");

    // 12. The command file's delete request goes through its own manager.
    m_network = new QNetworkAccessManager(this);
    m_link.clear();

    // 13.
    emit m_controller->signalInfo(m_serverBase, m_dirDownload, m_marque, m_model, m_account, m_serial);

    // 14.
    m_timerProcess = new TimerProcess();
    m_timerProcess->setParent(this);
    m_processInstall = new systemupdate::PackageProcess(this);
    m_indiceGuide = Indice_InitTeamviewer = Indice_teamviewer = indice_maj = indice_Command = 0;
    m_NeedUploadEvents = 0;
    m_ownHeartbeat = 0;
    m_finishedTeamviewer = false;

    // 15.
    m_timerGuide->start();
}

WARDEL::~WARDEL()
{
    // A child process that ends while the children are deleted would report
    // to slots of a service that is already gone.
    for (QProcess *process : {m_processInfo, m_processTeamviewer, m_processPass, m_processInstall->process()}) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

QString WARDEL::updateServerBase()
{
    return systemupdate::updateServerBase();
}

QString WARDEL::firstUserFolder()
{
    QStringList users = QDir(korvo::systemPath(QStringLiteral("/home")))
                            .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : qAsConst(users)) {
        if (!name.contains(QLatin1String("ZEMBO")))
            return name;
    }
    return QString();
}

void WARDEL::logBanner()
{
    const QString stars(44, QLatin1Char('*'));
    const QList<QPair<QString, QString>> lines = {
        {QStringLiteral("              LOGICIEL="), classVersion::Version()},
        {QStringLiteral("                MARQUE="), m_marque},
        {QStringLiteral("          VERSION NAME="), m_versionName},
        {QStringLiteral("                   S/N="), m_serial},
        {QStringLiteral("                COMPTE="), m_account},
        {QStringLiteral("               VERSION="), m_version},
        {QStringLiteral("                  USER="), m_user},
        {QStringLiteral("NOM COMPTE ASSOCIATION="), classVersion::NomCompteAssociation()},
    };
    qDebug().noquote() << stars;
    for (const auto &line : lines)
        qDebug().noquote() << line.first + line.second;
    qDebug().noquote() << stars;
}

void WARDEL::setTimerIntervals(int mainMs, int heartbeatMs, int restartMs)
{
    m_timerGuide->setInterval(mainMs);
    m_timerWatchDog->setInterval(heartbeatMs);
    m_timerRestartKorvo->setInterval(restartMs);
}

// ---- player watchdog ----

void WARDEL::checkPlayerHeartbeat()
{
    const QString counter = getParam(QStringLiteral("WATCHDOG"), kKorvoHeartbeat);
    if (m_playerWatchdog.read(counter, PlayerWatchdog::restartsOnThisPlatform()) == PlayerWatchdog::Restart)
        m_timerRestartKorvo->start();
}

void WARDEL::GuideRestartKorvo()
{
    if (m_korvoRestart->step(m_playerWatchdog.restarts())) {
        m_playerWatchdog.resetUnchanged();
        m_timerRestartKorvo->stop();
    }
}

// ---- heartbeat ----

void WARDEL::setWatchDog()
{
    ++m_ownHeartbeat;
    setParam(QStringLiteral("WATCHDOG"), QString::number(m_ownHeartbeat), kOwnHeartbeat, MissingFolder::Keep);
}

// ---- transfer thread ----

void WARDEL::slotSetHTTPStatus(QString str, int status)
{
    qDebug().noquote() << QStringLiteral("slotSetHTTPStatus:%1").arg(str);
    if (str == QLatin1String("m_FLAG_FichierTelecharge"))
        m_FLAG_FichierTelecharge = status;
    else if (str == QLatin1String("m_FLAG_FichierEnvoye"))
        m_FLAG_FichierEnvoye = status;
    else if (str == QLatin1String("m_FLAG_Copy"))
        m_FLAG_Copy = status;
    else if (str == QLatin1String("m_FLAG_VitesseFichier"))
        m_FLAG_VitesseFichier = status;
    else if (str == QLatin1String("m_FLAG_IndicConnect"))
        m_FLAG_IndicConnect = status;
}

void WARDEL::slotActivityDownload(int activity)
{
    m_transferWait = activity;
}

// ---- system commands ----

void WARDEL::SendSystemCommand(const QString &text)
{
    const QString type = korvo::productType();
    if (type != QLatin1String("raspbian") && type != QLatin1String("ubuntu")
        && type != QLatin1String("dedevuvuz-stft-hawk"))
        return;
    m_systemCommands->send(text);
}

void WARDEL::runNextSystemCommand(const QString &line)
{
    m_systemCommands->send(line);
}

void WARDEL::readResultCommandDbusInfo()
{
    m_resultCommandLine = QString::fromLocal8Bit(m_processInfo->readAll());
    qDebug().noquote() << QStringLiteral("CmdLine->readyOut: ") + m_resultCommandLine;
}

void WARDEL::finishedInfo(int exitCode, QProcess::ExitStatus)
{
    qDebug().noquote() << QStringLiteral("CmdLine->FinishedInfo: ") + QString::number(exitCode);
    m_systemCommands->commandEnded();
}

bool WARDEL::deleteDirectory(const QString &path)
{
    return deleteFolderTree(path);
}

// ---- remote access and remote command lines ----

void WARDEL::readResultCommandTeamviewer()
{
    const QString output = QString::fromLocal8Bit(m_processTeamviewer->readAll());
    m_resultTeamviewer += output;
    // A tool that echoes the password must not put it in the log.
    QString shown = output;
    shown.replace(remoteAccessPassword(), QStringLiteral("********"));
    qDebug().noquote() << QStringLiteral("_cmdTeamviewer->readyOut: ") + shown;
}

void WARDEL::finishedTeamviewer(int exitCode, QProcess::ExitStatus)
{
    qDebug().noquote() << QStringLiteral("CmdTeamViewer->FinishedInfo: ") + QString::number(exitCode);
    m_finishedTeamviewer = true;
}

void WARDEL::readResultCommandPass()
{
    qDebug().noquote() << QStringLiteral("CmdPass->readyOut: ") + QString::fromLocal8Bit(m_processPass->readAll());
    m_outputPass = true;
}

void WARDEL::finishedCommandPass(int exitCode, QProcess::ExitStatus)
{
    qDebug().noquote() << QStringLiteral("CmdPass->FinishedInfo: ") + QString::number(exitCode);
    m_finishedPass = true;
    m_remoteLines->commandEnded();
}

