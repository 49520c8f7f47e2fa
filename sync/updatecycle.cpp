/*
 * Drives the device's content check as a step machine. Each tick() runs the step held in
 * Indice_guide, and that step sets the next one, so a step that must wait (for a download, a
 * checksum job or a hook) leaves the index unchanged until it is done. Steps 80 to 86 read the box
 * file, derive the device code and start the guides; steps 0 to 3 start the player; step 91 idles
 * until a check is due. A check fetches the playlist list (600–604), asks each folder's MD5 and
 * then downloads its player file (10–14), compares and merges (20–24), downloads and verifies
 * media (30–35), installs (40–44) and reloads (50, 300, 100, 101). Power steps and system update
 * steps go to PowerSteps and SystemUpdateSteps, which share the transfer flags and the m_waitTicks
 * counter; endCheck brings any failed or finished check back to step 90.
 */
#include "updatecycle.h"

#include "boxfile.h"
#include "classversion.h"
#include "clock.h"
#include "contentsets.h"
#include "datapath.h"
#include "devicesettings.h"
#include "filechecksum.h"
#include "logs.h"
#include "pacfetcher.h"
#include "paramstore.h"
#include "platform.h"
#include "powersteps.h"
#include "provisioning.h"
#include "serverurls.h"
#include "settings.h"
#include "settingsfile.h"
#include "synchttp.h"
#include "systemupdateinstall.h"
#include "syncrequests.h"
#include "transferflags.h"
#include "versionnumber.h"

#include "api_flash.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QSslSocket>
#include <QSysInfo>
#include <QUrl>

namespace {

// A name from a server file as one URL path segment.
QString segment(const QString &name)
{
    // Used for the account, playlist and media names, so that each one joins a URL as a single
    // path part.
    return serverurls::pathSegment(name);
}

// Keeps the media kind before the first slash as it is and turns the rest into one segment. For
// example, "VIDEO/clip 1.mp4" becomes "VIDEO/" followed by segment("clip 1.mp4").
QString mediaPath(const QString &media)
{
    const int slash = media.indexOf(QLatin1Char('/'));
    return media.left(slash) + QLatin1Char('/') + segment(media.mid(slash + 1));
}

// Optional hooks can be left unset; an unset hook makes the call do nothing.
void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

} // namespace

// Ties the system update steps into this cycle. Their download requests leave through this
// object's signal, so one transfer connection serves both. They count on this cycle's m_waitTicks,
// so the transfer thread's progress resets also reach them.
UpdateCycle::UpdateCycle(PacFetcher *pac, QObject *parent)
    : QObject(parent)
    , m_pac(pac)
{
    connect(&m_systemUpdate, &SystemUpdateSteps::signalurltodownload, this, &UpdateCycle::signalurltodownload);
    // Both machines count wait ticks in the same counter; requestDownload and the transfer thread
    // reset it.
    m_systemUpdate.waitTicks = &m_waitTicks;
    // The lambdas read m_webSocketUp and hooks when they are called, not when they are built, so
    // hooks assigned after construction still take effect.
    m_systemUpdate.hooks.webSocketUp = [this] { return m_webSocketUp == 1; };
    m_systemUpdate.hooks.uploadEventLog = [this] { call(hooks.uploadEventLog); };
    m_systemUpdate.hooks.showWindow = [this] { call(hooks.showWindow); };
}

// These are the install steps 40 to 50, the reload steps 300, 100 and 101, and the system update
// steps that run an installer, tar or a backup copy. Jumping away from any of them would leave a
// half-made install.
bool UpdateCycle::isInstallStep(int step)
{
    return (step >= 40 && step <= 50) || step == 300 || step == 100 || step == 101
        || SystemUpdateSteps::isBusyStep(step);
}

// Requests from outside go through here. During an install step the request is parked in
// m_pendingStep, and step 90 picks it up. Only one request is parked, so a later request replaces
// an earlier one.
void UpdateCycle::setStep(int step)
{
    if (isInstallStep(Indice_guide)) {
        qDebug().noquote() << "Indice_guide" << step << "attend la fin de l'installation";
        m_pendingStep = step;
        return;
    }
    Indice_guide = step;
}

// m_TimerGeneral counts every tick, and download requests reset it. A step change is logged once,
// on the tick it is first seen.
void UpdateCycle::tick()
{
    ++m_TimerGeneral;
    if (Indice_guide != previousStep) {
        qDebug().noquote() << korvo::now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("-->")
                           << "Indice_guide:" << Indice_guide << "m_TimerGeneral:" << m_TimerGeneral
                           << "m_TimerMAJCheck:" << m_TimerMAJCheck << "m_indic_Connect_ok" << m_indic_Connect_ok;
        previousStep = Indice_guide;
    }
    runStep();
}

void UpdateCycle::log(const QString &html)
{
    if (hooks.logLine)
        hooks.logLine(html);
}

// With the web socket up, the tag is sent as an event; otherwise the line goes to Events.orvik.
// Whichever of the two is empty is skipped.
void UpdateCycle::event(const QString &tag, const QString &line)
{
    if (m_webSocketUp == 1) {
        if (!tag.isEmpty())
            writeEvent(tag);
    } else if (!line.isEmpty()) {
        writeUiLog(QStringLiteral("Events.orvik"), line);
    }
}

void UpdateCycle::setInterval(int ms)
{
    if (hooks.setGuideInterval)
        hooks.setGuideInterval(ms);
}

bool UpdateCycle::hasAccount() const
{
    return !provisioning::isUnset(m_account);
}

// Without flags this reads 0. The wait steps that look for 2 or 3 then run until their tick limit,
// while step 31 passes at once because 0 is not busy.
int UpdateCycle::transferFlag() const
{
    return flags ? flags->m_FLAG_FichierTelecharge : 0;
}

// Resets both counters so the wait that follows gets its full limit. The deferred form uses the
// other signal; both pass type 0.
void UpdateCycle::requestDownload(const QString &url, const QString &destination, bool deferred)
{
    m_urlDownload = url;
    m_downloadDestination = destination;
    m_TimerGeneral = 0;
    m_waitTicks = 0;
    // Busy until the transfer thread reports; its queued status comes after this.
    if (flags)
        flags->m_FLAG_FichierTelecharge = 1;
    // The flag is set to busy before the signal is sent, so the next wait step never reads the 2
    // or 3 left by the previous download.
    if (deferred)
        emit signalurltodownloadDeferred(url, destination, 0);
    else
        emit signalurltodownload(url, destination, 0);
}

// Empties the download folder, the data download folder and each media kind's download folder. The
// subfolders of the data folder, which hold the per-playlist player files from prepareFolder, are
// removed as a whole.
void UpdateCycle::clearDownloadFolder()
{
    systemupdate::emptyFolderOfFiles(dataPath(downloadFolder()));
    systemupdate::emptyFolderOfFiles(dataPath(downloadDataFolder()));
    QDir data(dataPath(downloadDataFolder()));
    for (const QString &name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(data.filePath(name)).removeRecursively();
    for (const QString &kind : contentsets::mediaKinds()) {
        // DATA is skipped in this loop; the data download folder was emptied above.
        if (kind == QLatin1String("DATA"))
            continue;
        systemupdate::emptyFolderOfFiles(dataPath(downloadFolder() + kind + QLatin1Char('/')));
    }
}

// Every check ends here, on success or failure. It restores the normal tick, which verifyAndMerge
// may have made faster, and goes to step 90, where a parked step runs before idling again.
void UpdateCycle::endCheck(const QString &why)
{
    if (!why.isEmpty())
        qDebug().noquote() << why;
    setInterval(m_tickMs);
    Indice_guide = 90;
}

void UpdateCycle::runStep()
{
    // Power steps come first whenever a PowerSteps object is set. It gets the values it needs by
    // copy and returns the next step.
    if (power && PowerSteps::handles(Indice_guide)) {
        Indice_guide = power->run(Indice_guide, {m_boxPowerState, m_screenOffByServer, m_checkThreshold,
                                                 m_remoteCommandPeriod, m_TimerGeneral});
        return;
    }
    switch (Indice_guide) {
    case 80:
        identity();
        Indice_guide = 81;
        break;
    case 81:
        // The step repeats every tick until the proxy PAC is obtained.
        if (m_pac && !m_pac->getProxyPacFromRegistry())
            break;
        if (m_brand != QLatin1String("LUMEO"))
            call(hooks.stopVideoProcess);
        Indice_guide = 82;
        break;
    case 82:
        deviceCodeAndGuides();
        break;
    case 83:
        // A QR code for choosing a group is made only for a device without an account. The old
        // picture is cleared first, so a paired device shows none.
        if (!hasAccount()) {
            m_qrPicture.clear();
            const QString url = classVersion::UrlChoixGroupe(m_deviceCode, m_serial);
            if (!url.isEmpty()) {
                API_FLASH qr;
                qr.setUrlFlash(url);
                m_qrPicture = qr.Qrcode();
            }
        }
        Indice_guide = 84;
        break;
    case 84:
        selfCheck();
        break;
    case 85:
        shortCodeWait();
        break;
    case 86:
        if (m_brand == QLatin1String("LUMEO"))
            call(hooks.startScent);
        Indice_guide = 0;
        break;
    case 0:
        // The flags pointer is handed over again before each use, since it can be set after
        // construction. An install that ended while the machine had moved on is collected here,
        // and a newly recorded version replaces m_version.
        m_systemUpdate.flags = flags;
        if (m_systemUpdate.collectPendingInstall())
            m_version = m_systemUpdate.m_version;
        m_systemUpdate.replan();
        call(hooks.showSecondLabel);
        Indice_guide = 1;
        break;
    case 1:
        Indice_guide = 2;
        break;
    case 2:
        playerStart();
        Indice_guide = 3;
        break;
    case 3:
        // Waits for the delay that playerStart set.
        if (!m_delay.hasExpired())
            break;
        if (m_brand == QLatin1String("LUMEO"))
            call(hooks.stopVideoProcess);
        Indice_guide = 90;
        break;
    case 90:
        // A step parked by setStep during an install runs before idling resumes.
        if (m_pendingStep >= 0) {
            Indice_guide = m_pendingStep;
            m_pendingStep = -1;
            break;
        }
        Indice_guide = 91;
        break;
    case 91:
        idleTick();
        break;
    case 600:
        playlistListUrl();
        Indice_guide = 601;
        break;
    case 601:
        Indice_guide = 602;
        break;
    case 602:
        requestDownload(m_urlDownload, downloadDataFolder());
        Indice_guide = 603;
        break;
    // Waits for the playlist list. For example, with a limit of 300, the 301st tick without an
    // answer moves on. On failure or timeout step 10 still runs, with whatever
    // m_DownloadNamePlayList held before, since only readPlaylistList sets it.
    case 603:
        ++m_waitTicks;
        if (transferFlag() == 2)
            Indice_guide = 604;
        else if (transferFlag() == 3 || m_waitTicks > m_transferLimitTicks)
            Indice_guide = 10;
        break;
    case 604:
        readPlaylistList();
        break;
    case 10:
        prepareFolder();
        break;
    case 11:
        Indice_guide = 12;
        break;
    case 12:
        requestFolder();
        Indice_guide = 13;
        break;
    case 13:
        waitFolder();
        break;
    case 14:
        // Index 0 is the device folder and indexes 1 to n are the playlists, so n playlists give
        // n+1 folders. For example, two playlists run indexes 0, 1 and 2. The index then equals
        // the list size, and the phase decides between comparing (20) and merging (21).
        if (m_indicDownloadNamePlaylist < m_DownloadNamePlayList.size()) {
            ++m_indicDownloadNamePlaylist;
            Indice_guide = 10;
        } else {
            Indice_guide = m_downloadPhase == 0 ? 20 : 21;
        }
        break;
    case 20:
        compareChecksums();
        break;
    case 21:
        verifyAndMerge();
        break;
    case 22:
    case 23:
        localChecksumStep();
        break;
    case 24:
        computeLists();
        break;
    case 30:
        // Status 1 is reported. Without the web socket, the status is also sent through the hook.
        emit signalStatus(1);
        if (m_webSocketUp != 1)
            call(hooks.sendStatus);
        m_waitTicks = 0;
        Indice_guide = 31;
        break;
    case 31:
        ++m_waitTicks;
        // The first media download waits until the transfer flag is no longer busy, or until the
        // limit runs out, so it does not start over a running transfer.
        if (transferFlag() != 1 || m_waitTicks > m_transferLimitTicks)
            Indice_guide = 32;
        break;
    case 32:
        requestMedia();
        break;
    case 33:
        waitMedia();
        break;
    case 34:
        checkMedia();
        break;
    case 35:
        // Starts the pause that step 40 waits for before the install begins.
        m_delay.setRemainingTime(m_installPauseMs);
        Indice_guide = 40;
        break;
    case 40:
        // The pause that step 35 started; from step 24 it has long passed.
        if (!m_delay.hasExpired())
            break;
        // Any leftover job result is dropped before staging starts again from the first deletion.
        m_deleteIndex = 0;
        m_installJob.discard();
        startStaging();
        Indice_guide = 41;
        break;
    case 41:
    case 42:
    case 43:
        installStep();
        break;
    case 44:
        Indice_guide = 50;
        break;
    case 50:
        // State 2 and status 2 mark the new content as installed. Without the web socket, the
        // event log is uploaded.
        m_state = 2;
        emit signalStatus(2);
        if (m_webSocketUp != 1)
            call(hooks.uploadEventLog);
        Indice_guide = 300;
        break;
    case 300:
        // Step 300 follows an install: it reloads at the slower reload tick and reports status 100
        // with the DONE command text. Step 100 reloads without that report.
        setInterval(m_reloadTickMs);
        emit signalStatus(100);
        m_commandText = QStringLiteral("DONE");
        Indice_guide = 101;
        break;
    case 100:
        setInterval(m_reloadTickMs);
        Indice_guide = 101;
        break;
    case 101:
        // Reloads the power times, shows the log, restores the normal tick and restarts remote
        // commands before idling.
        call(hooks.loadPowerTime);
        if (hooks.showLog)
            hooks.showLog(true);
        setInterval(m_tickMs);
        call(hooks.restartRemoteCommand);
        Indice_guide = 90;
        break;
    default:
        // Steps that are not listed above go to the system update steps when they claim them. Any
        // other step is logged as an error and sent back to step 90.
        if (SystemUpdateSteps::handles(Indice_guide)) {
            m_systemUpdate.flags = flags;
            Indice_guide = m_systemUpdate.run(Indice_guide);
            break;
        }
        qDebug().noquote() << "Erreur: Le programme va sur la case default!!! indice_guide=" + QString::number(Indice_guide);
        Indice_guide = 90;
        break;
    }
}

// ---- Start-up ----

void UpdateCycle::identity()
{
    // Reads or creates the box file, then copies the device's identity from it into members. It
    // also sets the server paths, logs the identity and writes it to INFO.txt.
    call(hooks.clearLog);
    const QString box = boxfile::fileName;
    m_brand = classVersion::Marque();
    m_model = classVersion::Model();
    // A new box file starts with this program's brand, model and version.
    if (!QFile::exists(dataPath(box))) {
        // A missing box file is made before its first keys are written.
        writeParamFileCrypt({{boxfile::MARQUE, boxfile::MODELE, boxfile::VERSION},
                             {m_brand, m_model, classVersion::Version()}},
                            box);
    }
    ParamStore store;
    store.loadParams(box, {QStringLiteral("ALL")});
    // Brand and model always follow the program. The version is written only when it is unset or
    // when the program's version compares higher, so an older program keeps the recorded version.
    if (store.value(boxfile::MARQUE) != m_brand)
        writeParamCrypt(box, boxfile::MARQUE, m_brand);
    if (store.value(boxfile::MODELE) != m_model)
        writeParamCrypt(box, boxfile::MODELE, m_model);
    const QString boxVersion = store.value(boxfile::VERSION);
    if (provisioning::isUnset(boxVersion) || calculVersion(classVersion::Version(), 2) > calculVersion(boxVersion, 2))
        writeParamCrypt(box, boxfile::VERSION, classVersion::Version());
    // Reloaded so that the values read below include the writes just made.
    store.loadParams(box, {QStringLiteral("ALL")});
    m_agencyCode = store.value(boxfile::CODE_AGENCE);
    m_deviceType = store.value(boxfile::TYPE_APPAREIL);
    // A device type stored as "NULL" is kept as empty.
    if (m_deviceType == QLatin1String("NULL"))
        m_deviceType.clear();
    m_account = store.value(boxfile::ACCOUNT);
    m_shortCode = store.value(boxfile::SHORTCODE);
    m_serial = store.value(boxfile::NUMEROSERIE);
    m_version = store.value(boxfile::VERSION);

    m_serverBase = classVersion::NomDeDomaine() + QStringLiteral("zembo/");
    // The device folder is the account folder followed by the serial; both are server paths used
    // by the MD5 requests.
    m_deviceFolder = QStringLiteral("qo_") + m_account + QLatin1Char('/') + m_serial;
    m_accountFolder = QStringLiteral("qo_") + m_account;
    if (http)
        http->setServerBase(m_serverBase);

    const QString rule(68, QLatin1Char('-'));
    const QStringList lines{
        rule,
        QStringLiteral("----------->Account:") + m_account,
        QStringLiteral("----->Serial Number:") + m_serial,
        QStringLiteral("--------->ShortCode:") + m_shortCode,
        QStringLiteral("------>Program name:") + classVersion::VersionName(),
        QStringLiteral("------------>Marque:") + m_brand,
        QStringLiteral("------------->Model:") + m_model,
        QStringLiteral("-->Software Version:") + classVersion::Version(),
        QStringLiteral("---->System Version:") + classVersion::System(),
        QStringLiteral("---------->TV Model:") + classVersion::TvModel(),
        QStringLiteral("------>Default path:") + dataPath(QString()),
        QStringLiteral("------->Agence Code:") + m_agencyCode,
        QStringLiteral("----->SystemProduct:") + QSysInfo::productType(),
        QStringLiteral("->prettyProductName:") + QSysInfo::prettyProductName(),
        QStringLiteral("---->productVersion:") + QSysInfo::productVersion(),
        QStringLiteral("-------->kernelType:") + QSysInfo::kernelType(),
        QStringLiteral("----->kernelVersion:") + QSysInfo::kernelVersion(),
        QStringLiteral("---------->buildAbi:") + QSysInfo::buildAbi(),
        QSslSocket::sslLibraryBuildVersionString(),
        QSslSocket::sslLibraryVersionString(),
        QString::number(QSslSocket::sslLibraryVersionNumber()),
        rule,
    };
    for (const QString &line : lines)
        qDebug().noquote() << line;
    const QString info = dataPath(QStringLiteral("INFO.txt"));
    // Written as a whole with CRLF line ends; a failed write is only logged.
    if (!korvo::settingsfile::writeFileAtomically(info, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()))
        qDebug().noquote() << "qERROR: " + info + " write\n";

    emit signalInfo(m_serverBase, downloadFolder(), m_brand, m_model, m_account, m_serial);
    networkIdentity();
    emit signalInfo(m_serverBase, downloadFolder(), m_brand, m_model, m_account, m_serial);
}

void UpdateCycle::networkIdentity()
{
    // Picks the first running, non-loopback interface that has an IPv4 address outside
    // 169.254.x.x. That interface gives the IP, MAC, netmask and name. The wired and wireless
    // addresses are collected for the log only.
    m_ip.clear();
    m_mac.clear();
    m_netmask.clear();
    m_interface.clear();
    QString wired;
    QString wireless;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto interfaceFlags = iface.flags();
        // The loopback and interfaces that are not running give no address a server can reach.
        if (interfaceFlags.testFlag(QNetworkInterface::IsLoopBack) || !interfaceFlags.testFlag(QNetworkInterface::IsRunning))
            continue;
        const QString hardware = iface.hardwareAddress();
        // An all-zero or empty hardware address is not recorded as wired or wireless. The first
        // address of each kind is kept.
        if (hardware != QLatin1String("00:00:00:00:00:00") && !hardware.isEmpty()) {
            // An interface whose name contains 'w' counts as wireless, here and for the connection
            // type below.
            if (iface.name().contains(QLatin1Char('w')))
                wireless = wireless.isEmpty() ? hardware : wireless;
            else
                wired = wired.isEmpty() ? hardware : wired;
        }
        // Once an address has been found, later interfaces only add to the wired and wireless
        // addresses.
        if (!m_ip.isEmpty())
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol
                || address.toString().startsWith(QLatin1String("169.254.")))
                continue;
            m_ip = address.toString();
            m_mac = hardware;
            m_netmask = entry.netmask().toString();
            m_interface = iface.name();
            break;
        }
    }
    qDebug().noquote() << "Interface: " << m_interface;
    qDebug().noquote() << "Localhost name: " << QSysInfo::machineHostName();
    qDebug().noquote() << "IP = " << m_ip;
    qDebug().noquote() << "MAC = " << m_mac;
    qDebug().noquote() << "Netmask = " << m_netmask;
    // iOS always reports Wi-Fi, whatever the interface name.
    m_connectionType = m_interface.contains(QLatin1Char('w')) || classVersion::System() == QLatin1String("ios")
        ? QStringLiteral("CONNEXION WIFI")
        : QStringLiteral("CONNEXION FILAIRE");
    qDebug().noquote() << "RESEARCH TYPE CONNEXION:" << m_connectionType;
    qDebug().noquote() << "RESEARCH ETHERNET:" << wired;
    qDebug().noquote() << "RESEARCH WIFI:" << wireless;
}

void UpdateCycle::deviceCodeAndGuides()
{
    qDebug().noquote() << "m_MacAdress=" << m_mac;
    qDebug().noquote() << "m_Serial=" << m_serial;
    qDebug().noquote() << "m_Account=" << m_account;
    call(hooks.startResolutionCheck);
    m_installedPlaylistName = getParamCrypt(QStringLiteral("PLAYLISTNAME"), playerFile());

    // The device code is the MAC without colons, encrypted with the key from the settings. Without
    // a MAC, the default code from the settings is used instead.
    QString mac = m_mac;
    mac.remove(QLatin1Char(':'));
    m_deviceCode = mac.isEmpty() ? QString()
                                 : encryptWithKey(deviceSetting(QStringLiteral("CLEF_CODE_APPAREIL"),
                                                                QStringLiteral("5A17C3E90B")),
                                                  mac);
    if (m_deviceCode.isEmpty())
        m_deviceCode = deviceSetting(QStringLiteral("CODE_APPAREIL_DEFAUT"), QStringLiteral("0000000000"));
    classVersion::setCode(m_deviceCode);
    // The start banner is written once per run, even when this step runs again.
    if (!m_bannerWritten) {
        startBanner();
        m_bannerWritten = true;
    }

    call(hooks.showDeviceInfo);

    call(hooks.stopTimers);
    // The first matching case decides. A device with no serial gets the factory serial guide. A
    // device without an account hides the log and gets the player info guide. A provisioned device
    // logs its serial and IP, stores the device code as PRODUCTKEY, and also gets the player info
    // guide.
    bool guide = false;
    if (provisioning::isUnset(m_serial)) {
        if (hooks.startFactorySerialGuide) {
            hooks.startFactorySerialGuide();
            guide = true; // the guide sets the next step
        }
    } else if (!hasAccount()) {
        if (hooks.showLog)
            hooks.showLog(false);
        if (hooks.startPlayerInfoGuide) {
            hooks.startPlayerInfoGuide();
            guide = true;
        }
    } else {
        log(QStringLiteral("KORVO N° ") + m_serial);
        log(m_ip);
        writeParamCrypt(boxfile::fileName, boxfile::PRODUCTKEY, m_deviceCode);
        if (hooks.startPlayerInfoGuide) {
            hooks.startPlayerInfoGuide();
            guide = true;
        }
    }
    log(m_connectionType);
    log(QStringLiteral("Playlist:") + m_installedPlaylistName);
    call(hooks.loadPowerTime);
    call(hooks.showPowerSchedule);
    // A guide that has started sets the next step itself. Only when none started does the machine
    // go on to step 83.
    if (!guide)
        Indice_guide = 83;
}

void UpdateCycle::startBanner()
{
    const QList<QPair<const char *, QString>> rows{
        {"        BRAND: ", m_brand},
        {"       MODEL: ", m_model},
        {"        NAME: ", classVersion::VersionName()},
        {"      SYSTEM: ", classVersion::System()},
        {" ASSOCIATION: ", classVersion::NomCompteAssociation()},
        {"      DOMAIN: ", classVersion::NomDeDomaine()},
        {"  PRODUCTION: ", classVersion::NomDeDomaineProduction()},
        {"   WEBSOCKET: ", classVersion::WebSocket()},
        {"        CODE: ", m_deviceCode},
        {"      REMOTE: ", classVersion::Telecommande()},
        {"   TRAY TIME: ", classVersion::SystemTrayTime()},
        {"      MOVE X: ", classVersion::MoveX()},
        {"      MOVE Y: ", classVersion::MoveY()},
        {"    SCREEN H: ", classVersion::ScreenH()},
        {"    SCREEN W: ", classVersion::ScreenW()},
        {"    KORVO n°: ", m_serial},
        {"     VERSION: ", classVersion::Version()},
        {"    TV MODEL: ", classVersion::TvModel()},
        {"  RESOLUTION: ", hooks.resolution ? hooks.resolution() : QString()},
        {"  CONNECTION: ", m_connectionType},
    };
    // One event carrying the device's identity, one "label: value" row per line.
    QString banner = QStringLiteral("[START KORVO]\n");
    for (const auto &row : rows)
        banner += QLatin1String(row.first) + row.second + QLatin1Char('\n');
    writeEvent(banner);
}

void UpdateCycle::selfCheck()
{
    // A fast start skips the installation check and the pairing.
    if (m_fastStart) {
        Indice_guide = 85;
        return;
    }
    if (!m_selfCheckDone) {
        // The installation check is called every tick until it answers true, and then not again,
        // unless the offline branch below clears the mark.
        if (hooks.verificationInstallation && !hooks.verificationInstallation())
            return;
        m_selfCheckDone = true;
    }
    // Pairing is needed only when the agency code is "NULL", the serial holds no "NULL", an
    // association account is named and the device has no account.
    const bool needsPairing = m_agencyCode == QLatin1String("NULL") && !m_serial.contains(QLatin1String("NULL"))
        && !classVersion::NomCompteAssociation().isEmpty() && !hasAccount();
    if (!needsPairing) {
        Indice_guide = 85;
        return;
    }
    // Connected: the pairing guide starts and the step stays at 84. Offline: the installation
    // check runs again on the next tick.
    if (m_indic_Connect_ok == 2) {
        call(hooks.stopTimers);
        if (hooks.showLog)
            hooks.showLog(true);
        call(hooks.startPairingGuide);
        return;
    }
    // Offline: the connection test runs again rather than the whole start.
    call(hooks.clearLog);
    m_selfCheckDone = false;
}

void UpdateCycle::shortCodeWait()
{
    ++m_TimerMAJCheck;
    // Unless fast start is set, the step waits m_shortCodeTicks ticks and stays while the setup
    // window is open. Without an account, the short code is shown on each later tick and the step
    // remains 85.
    const bool setupOpen = hooks.setupOpen && hooks.setupOpen();
    if (!m_fastStart && (m_TimerMAJCheck <= m_shortCodeTicks || setupOpen))
        return;
    if (hasAccount()) {
        m_TimerMAJCheck = 0;
        Indice_guide = 86;
        return;
    }
    call(hooks.showShortCode);
}

void UpdateCycle::playerStart()
{
    m_installedPlaylistName = getParamCrypt(QStringLiteral("PLAYLISTNAME"), playerFile());
    m_state = 0;
    call(hooks.lowerWindow);
    // On Raspbian, the values 1, 2 and 3 of this screen setting stop the start with a message and
    // button 3. Any other value or system starts the player with button 1.
    const QString rotation = getParam(QStringLiteral("#300#"), QStringLiteral("DATA/SCREEN.txt"));
    if (classVersion::System() == QLatin1String("raspbian")
        && (rotation == QLatin1String("1") || rotation == QLatin1String("2") || rotation == QLatin1String("3"))) {
        if (hooks.rotationMessage)
            hooks.rotationMessage(QStringLiteral("Mettez la rotation sur Automatique pour terminer"));
        emit signalButton(3);
    } else {
        setInterval(m_tickMs);
        emit signalButton(1);
        call(hooks.playerShown);
    }
    // Step 3 waits for this delay before going idle.
    m_delay.setRemainingTime(m_playerStartDelayMs);
}

// ---- Idle and the check's start ----

void UpdateCycle::idleTick()
{
    // With the web socket up the counter stays at 0, so only m_checkNow starts a check. Otherwise,
    // with a threshold of 150, a check starts on the idle tick after the counter has passed 150.
    if (m_webSocketUp == 1)
        m_TimerMAJCheck = 0;
    if (m_TimerMAJCheck > m_checkThreshold || m_checkNow) {
        startCheck();
        return;
    }
    call(hooks.idle);
    ++m_TimerMAJCheck;
}

void UpdateCycle::startCheck()
{
    // These values are set again at every check, overriding whatever the power steps left.
    m_checkThreshold = 150;
    m_remoteCommandPeriod = 250;
    // A requested check also clears m_PlaylistChecked, so the playlist list is fetched again.
    if (m_checkNow) {
        m_checkNow = 0;
        m_PlaylistChecked = 0;
    }
    // While the power-time hook answers true, the machine stays at step 91, and with the counter
    // still over the threshold it tries again on each tick. A screen turned off by the server
    // skips this test.
    if (!m_screenOffByServer && hooks.checkPowerTime && hooks.checkPowerTime())
        return;
    m_state = 0;
    m_downloadDestination = downloadDataFolder();
    m_localMedia.clear();
    m_localChecksums.clear();
    clearDownloadFolder();
    m_ChecksumPlayer.clear();
    m_md5CurrentParam2.clear();
    m_CurrentNamePlayList2.clear();
    m_downloadPhase = 0;
    m_currentMedia.clear();
    m_currentChecksum.clear();
    // Serial and account become folder names, so anything refused as a folder name ends the check
    // before any path is built.
    if (!contentsets::isValidFolderName(m_serial) || !contentsets::isValidFolderName(m_account)) {
        endCheck(QStringLiteral("Numéro de série ou compte refusé comme nom de dossier"));
        return;
    }

    const QString names = getParamCrypt(QStringLiteral("PLAYLISTNAME"), playerFile());
    if (!provisioning::isUnset(names))
        m_CurrentNamePlayList2 = names.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    qDebug().noquote() << "m_CurrentNamePlayList2:" << m_CurrentNamePlayList2;
    qDebug().noquote() << "m_CurrentNamePlayList2.count:" << m_CurrentNamePlayList2.size();
    // One checksum for each installed playlist, in the same order. A refused name or a missing
    // file gives an empty entry, which keeps the positions aligned with the names.
    for (const QString &name : qAsConst(m_CurrentNamePlayList2)) {
        const QString path = dataPath(playerFolder() + QStringLiteral("DATA/") + name + QStringLiteral("/PLAYER.orvik"));
        m_md5CurrentParam2 << (contentsets::isValidFolderName(name) && QFile::exists(path) ? fileChecksum(path)
                                                                                            : QString());
    }
    qDebug().noquote() << "m_md5CurrentParam2.:" << m_md5CurrentParam2;
    m_checksumRetries = 0;
    m_indicDownloadNamePlaylist = 0;
    // The list is fetched on every other check. The first check goes 0 to 1 and fetches it through
    // step 600. The next goes 1 to 2, starts at step 10 with the known list and resets to 0; on a
    // small screen that check goes to step 535 instead.
    if (m_PlaylistChecked == 0) {
        m_PlaylistChecked = 1;
        Indice_guide = 600;
    } else {
        ++m_PlaylistChecked;
        Indice_guide = 10;
        if (m_PlaylistChecked >= 2) {
            m_PlaylistChecked = 0;
            if (m_smallScreen)
                Indice_guide = 535;
        }
    }
    qDebug().noquote() << "m_PlaylistChecked:" << m_PlaylistChecked;
}

// ---- Playlist list ----

void UpdateCycle::playlistListUrl()
{
    const int length = hooks.logLength ? hooks.logLength() : 0;
    qDebug().noquote() << "Log length:" << length;
    // A log longer than 20000 characters is cleared before the check goes on.
    if (length > 20000)
        call(hooks.clearLog);
    m_TimerMAJCheck = 0;
    clearDownloadFolder();
    m_urlDownload = m_serverBase + serverurls::deviceFolderPath(m_account, m_serial)
        + QStringLiteral("/PLAYLIST.orvik");
}

void UpdateCycle::readPlaylistList()
{
    qDebug().noquote() << "DOWNLOADPLAYLIST+4";
    const QString name = downloadDataFolder() + QStringLiteral("PLAYLIST.orvik");
    const QString value = getParamCrypt(QStringLiteral("PLAYLIST"), name);
    // A file that cannot be opened keeps the previous list and goes on to the folder steps.
    if (value == QLatin1String("PB_OPEN")) {
        qDebug().noquote() << "qERROR: " + name + " read\n";
        Indice_guide = 10;
        return;
    }
    // An empty list ends the check and clears m_PlaylistChecked, so the next check fetches the
    // list again.
    if (value == QLatin1String("NULL")) {
        if (m_webSocketUp == 1 && hooks.sendWebSocketError)
            hooks.sendWebSocketError(QStringLiteral("[ERROR PLAYliST]: Problem download!!!"));
        else if (m_webSocketUp != 1)
            writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("PB Download Playlist"));
        m_PlaylistChecked = 0;
        endCheck(QString());
        return;
    }
    const QStringList names = value.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // A single refused playlist name ends the check, and the list is not kept.
    for (const QString &playlist : names) {
        if (!contentsets::isValidFolderName(playlist)) {
            m_PlaylistChecked = 0;
            endCheck(QStringLiteral("Nom de playlist refusé: ") + playlist);
            return;
        }
    }
    m_DownloadNamePlayList = names;
    qDebug().noquote() << "m_DownloadNamePlayList: " << m_DownloadNamePlayList;
    Indice_guide = 10;
}

// ---- Per-folder MD5 and player file ----

void UpdateCycle::prepareFolder()
{
    qDebug().noquote() << "DOWNLOADPARAM m_DownloadNamePlayList:" << m_DownloadNamePlayList.size();
    qDebug().noquote() << "m_indicDownloadNamePlaylist:" << m_indicDownloadNamePlaylist;
    qDebug().noquote() << "m_boxPowerState:" << m_boxPowerState;
    const bool playlists = !m_DownloadNamePlayList.isEmpty();
    // Index 0 is the device's own player file. When playlists exist, it goes into a subfolder
    // named after the serial, so it does not take the place of the merged file.
    if (m_indicDownloadNamePlaylist == 0) {
        m_urlDownload = m_serverBase + serverurls::deviceFolderPath(m_account, m_serial)
            + QStringLiteral("/PLAYER.orvik");
        m_md5Folder = m_deviceFolder + QLatin1Char('/');
        m_downloadDestination = playlists ? downloadDataFolder() + m_serial + QLatin1Char('/') : downloadDataFolder();
    } else {
        // Indexes from 1 on take playlist index-1 from the account folder and store it in a folder
        // of that name.
        const QString name = m_DownloadNamePlayList.value(m_indicDownloadNamePlaylist - 1);
        m_urlDownload = m_serverBase + QStringLiteral("qo_") + segment(m_account) + QLatin1Char('/') + segment(name)
            + QStringLiteral("/PLAYER.orvik");
        m_md5Folder = m_accountFolder + QLatin1Char('/') + name + QLatin1Char('/');
        m_downloadDestination = downloadDataFolder() + name + QLatin1Char('/');
    }
    m_TimerMAJCheck = 0;
    Indice_guide = 11;
}

void UpdateCycle::requestFolder()
{
    m_TimerGeneral = 0;
    m_waitTicks = 0;
    // Phase 0 only asks for the folder's MD5 over HTTP; phase 1 downloads the player file itself.
    if (m_downloadPhase == 0) {
        if (http)
            http->getMd5Http(m_md5Folder);
        return;
    }
    qDebug().noquote() << "urltodownload=" << m_urlDownload;
    qDebug().noquote() << "     filepath=" << m_downloadDestination;
    requestDownload(m_urlDownload, m_downloadDestination);
}

void UpdateCycle::waitFolder()
{
    ++m_waitTicks;
    if (m_downloadPhase == 0) {
        // The answers must line up with the folders. At index 2 there must be exactly three
        // answers, and the last must not be a placeholder, or the check stops.
        if (http && !http->md5Pending()) {
            // A failed answer ends the check: answers must keep their positions.
            if (syncrequests::isMd5Placeholder(m_ChecksumPlayer.value(m_ChecksumPlayer.size() - 1))
                || m_ChecksumPlayer.size() != m_indicDownloadNamePlaylist + 1) {
                endCheck(QStringLiteral("Réponse MD5 manquante pour ") + m_md5Folder + QStringLiteral(": vérification arrêtée"));
                return;
            }
            Indice_guide = 14;
            return;
        }
    } else {
        if (transferFlag() == 2) {
            Indice_guide = 14;
            return;
        }
        if (transferFlag() == 3) {
            endCheck(QStringLiteral("Téléchargement impossible de ") + m_urlDownload + QStringLiteral(": vérification arrêtée"));
            return;
        }
    }
    // Either phase stops the check when no answer comes within the tick limit.
    if (m_waitTicks > m_transferLimitTicks)
        endCheck(QStringLiteral("Pas de réponse pour ") + m_md5Folder + QStringLiteral(": vérification arrêtée"));
}

// ---- Comparison, merge and lists ----

void UpdateCycle::compareChecksums()
{
    qDebug().noquote() << "CHECKUPDATE:";
    m_neededMedia.clear();
    m_neededChecksums.clear();
    m_scenarioReport.clear();
    bool differs = false;
    // Without playlists, the only answer is compared with the checksum of the installed player
    // file. An empty answer list ends the check.
    if (m_DownloadNamePlayList.isEmpty()) {
        if (m_ChecksumPlayer.isEmpty()) {
            endCheck(QString());
            return;
        }
        // m_relanceArmed is set by a failed download, checksum or install. While it is set,
        // m_attenteRelanceManuel grows, which forces the downloads below even when every checksum
        // matches.
        if (m_relanceArmed) {
            ++m_attenteRelanceManuel;
            qDebug().noquote() << "m_attenteRelanceManuel=" << m_attenteRelanceManuel;
        }
        const QString installed = QFile::exists(dataPath(playerFile())) ? fileChecksum(dataPath(playerFile())) : QString();
        differs = m_ChecksumPlayer.value(0) != installed;
    } else {
        qDebug().noquote() << "m_ChecksumPlayer.count()=" << m_ChecksumPlayer.size() << " m_md5CurrentParam2.count()="
                           << m_md5CurrentParam2.size();
        QStringList answers = m_ChecksumPlayer;
        QStringList installed = m_md5CurrentParam2;
        // Only one blank is added to the answers, and the installed list is then padded up to the
        // answers' size. For example, answers [a, b] against installed [a, b, c] become [a, b, "
        // "]; position 2 then differs.
        if (answers.size() < installed.size())
            answers << QStringLiteral(" ");
        for (int i = 0; i < answers.size(); ++i) {
            while (installed.size() <= i)
                installed << QStringLiteral(" ");
            qDebug().noquote() << "m_md5CurrentParam2:" << installed.at(i) << " m_ChecksumPlayer:" << answers.at(i);
            if (m_relanceArmed) {
                ++m_attenteRelanceManuel;
                qDebug().noquote() << "m_attenteRelanceManuel=" << m_attenteRelanceManuel;
            }
            if (answers.at(i) != installed.at(i))
                differs = true;
        }
        // Lists of different lengths always count as a change.
        if (answers.size() != installed.size())
            differs = true;
    }
    if (!differs && m_attenteRelanceManuel <= 0) {
        qDebug().noquote() << "FILE PLAYER.orvik IDENTIQUE";
        endCheck(QString());
        return;
    }
    // The scenario report describes what changed between the installed and downloaded playlists.
    // It is sent as an event and then cleared.
    if (!m_DownloadNamePlayList.isEmpty()) {
        m_scenarioReport = contentsets::comparePlaylists(m_CurrentNamePlayList2, m_DownloadNamePlayList,
                                                         m_ChecksumPlayer, m_md5CurrentParam2);
        qDebug().noquote() << (m_scenarioReport.isEmpty() ? QStringLiteral("No update needed") : m_scenarioReport);
        event(QStringLiteral("[NEW SCENARIO]\n") + m_scenarioReport, m_scenarioReport);
        m_scenarioReport.clear();
    }
    // Phase 1 goes through the same folder steps again, this time downloading each player file.
    m_relanceArmed = 0;
    m_attenteRelanceManuel = 0;
    m_downloadPhase = 1;
    m_indicDownloadNamePlaylist = 0;
    Indice_guide = 10;
}

void UpdateCycle::verifyAndMerge()
{
    qDebug().noquote() << "CHECKUPDATE + 1: m_indicDownloadNamePlaylist:" << m_indicDownloadNamePlaylist;
    const bool wsUp = m_webSocketUp == 1;
    if (m_DownloadNamePlayList.isEmpty()) {
        const QString computed = fileChecksum(dataPath(mergedFile()));
        qDebug().noquote() << "md5 JSON:" << m_ChecksumPlayer.value(0) << "Md5 Download:" << computed;
        // The downloaded merged file must match the only MD5 answer, or the check ends.
        if (computed != m_ChecksumPlayer.value(0)) {
            if (wsUp && hooks.sendWebSocketError)
                hooks.sendWebSocketError(QStringLiteral("[ERROR CHECKSUM]Player.orvik"));
            else if (!wsUp)
                writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("PBCHK DOWNLOAD PLAYER.orvik md5 JSON:")
                               + m_ChecksumPlayer.value(0) + QStringLiteral("Md5 Download:") + computed);
            endCheck(QString());
            return;
        }
    } else {
        const QString own = downloadDataFolder() + m_serial + QStringLiteral("/PLAYER.orvik");
        const QString computed = fileChecksum(dataPath(own));
        qDebug().noquote() << "md5 Playlist Local JSON:" << m_ChecksumPlayer.value(0) << "Md5 Download:" << computed;
        // The device's own file is checked against the first answer and must hold an EMPREINTE
        // value. Playlist h is checked against answer h+1.
        if (!m_ChecksumPlayer.isEmpty() && computed != m_ChecksumPlayer.value(0)) {
            writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("PBCHK DOWNLOAD PLAYLIST LOCAL PLAYER.orvik md5 JSON:")
                           + m_ChecksumPlayer.value(0) + QStringLiteral("Md5 Download:") + computed);
            endCheck(QString());
            return;
        }
        if (getParamCrypt(QStringLiteral("EMPREINTE"), own) == QLatin1String("NULL")) {
            writeUiLog(QStringLiteral("Events.orvik"),
                       QStringLiteral("Aucune mise à jour disponible PB DOWNLOAD PLAYER.ORVIK DETECTED"));
            endCheck(QString());
            return;
        }
        ParamStore device;
        device.loadParams(own, {QStringLiteral("ALL")});
        QList<contentsets::PlaylistFile> playlists;
        for (int h = 0; h < m_DownloadNamePlayList.size(); ++h) {
            const QString name = m_DownloadNamePlayList.at(h);
            const QString file = downloadDataFolder() + name + QStringLiteral("/PLAYER.orvik");
            const QString sum = fileChecksum(dataPath(file));
            QString error;
            if (h + 1 >= m_ChecksumPlayer.size())
                error = QStringLiteral("PBCHK DOWNLOAD PLAYLIST  PLAYER.orvik Md5 Download:") + sum;
            else if (m_ChecksumPlayer.at(h + 1) != sum)
                error = QStringLiteral("PBCHK DOWNLOAD PLAYLIST  PLAYER.orvik md5 JSON:") + m_ChecksumPlayer.at(h + 1)
                    + QStringLiteral("Md5 Download:") + sum;
            else if (getParamCrypt(QStringLiteral("EMPREINTE"), file) == QLatin1String("NULL"))
                error = QStringLiteral("Aucune mise à jour disponible PB DOWNLOAD PLAYER.ORVIK DETECTED");
            if (!error.isEmpty()) {
                writeUiLog(QStringLiteral("Events.orvik"), error);
                writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("Aucune mise à jour disponible PB PLAYER GENERAL"));
                endCheck(QString());
                return;
            }
            ParamStore store;
            store.loadParams(file, {QStringLiteral("ALL")});
            playlists << contentsets::PlaylistFile{name, store.table()};
        }
        // The device's table and each playlist's table are merged into one file. A write failure
        // ends the check.
        const contentsets::Table merged = contentsets::mergePlayerFiles(device.table(), m_serial, playlists);
        if (!writeParamFileCrypt(merged, mergedFile())) {
            endCheck(QStringLiteral("qERROR: ") + mergedFile() + QStringLiteral(" write\n"));
            return;
        }
    }
    // A merged file without an EMPREINTE value ends the check, whichever branch built it.
    if (getParamCrypt(QStringLiteral("EMPREINTE"), mergedFile()) == QLatin1String("NULL")) {
        writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("Aucune mise à jour disponible PB PLAYER GENERAL"));
        endCheck(QString());
        return;
    }
    m_localMedia = contentsets::localMedia(dataPath(playerFolder()));
    m_state = 1;
    if (wsUp)
        writeEvent(QStringLiteral("[NEW FILE]"));
    ParamStore merged;
    if (!merged.loadParams(mergedFile(), {QStringLiteral("ALL")})) {
        endCheck(QStringLiteral("qERROR: ") + mergedFile() + QStringLiteral(" read\n"));
        return;
    }
    m_neededMedia.clear();
    m_neededChecksums.clear();
    // Every media name wanted by the merged file must pass the name check, since each one becomes
    // a local path and part of a URL.
    contentsets::neededMedia(merged.table(), &m_neededMedia, &m_neededChecksums);
    for (const QString &media : qAsConst(m_neededMedia)) {
        if (!contentsets::isValidMediaName(media)) {
            endCheck(QStringLiteral("Nom de média refusé: ") + media);
            return;
        }
    }
    // The local checksums are computed in the same order as m_localMedia, so mediaLists can pair
    // them by position.
    m_md5ToDo = m_localMedia;
    m_localChecksumJob.discard();
    m_localChecksums.clear();
    m_md5ProcessState = 0;
    // A faster tick while checksums are computed; endCheck and computeLists restore the normal
    // one.
    setInterval(m_fastTickMs);
    Indice_guide = 22;
}

void UpdateCycle::localChecksumStep()
{
    // Without an MD5 hook, or on a system that is not of the Linux kind, all files are hashed on a
    // worker thread, and the step repeats until the whole list is ready.
    if (!hooks.startMd5 || !isLinuxKind(classVersion::System())) {
        // In process, on a worker thread: the step waits for the whole list.
        if (!m_localChecksumJob.started()) {
            QStringList paths;
            for (const QString &name : qAsConst(m_md5ToDo))
                paths << dataPath(playerFolder() + name);
            m_localChecksumJob.start([paths] {
                QStringList sums;
                for (const QString &path : paths)
                    sums << fileChecksum(path);
                return sums;
            });
            return;
        }
        if (!m_localChecksumJob.ready())
            return;
        m_localChecksums << m_localChecksumJob.take();
        m_md5ToDo.clear();
        Indice_guide = 24;
        return;
    }
    // Step 23 takes the result for the first file, drops that file from the to-do list and goes
    // back to 22 for the next one.
    if (Indice_guide == 23) {
        m_localChecksums << m_md5ProcessResult;
        m_md5ToDo.removeFirst();
        Indice_guide = 22;
        return;
    }
    if (m_md5ToDo.isEmpty()) {
        Indice_guide = 24;
        return;
    }
    // State 0 starts the hook for the first file and sets state 1. When the state reaches 2, step
    // 23 takes the result. An empty list goes on to 24.
    if (m_md5ProcessState == 0) {
        m_md5ProcessState = 1;
        m_md5ProcessResult.clear();
        m_md5Clock.start();
        hooks.startMd5(dataPath(playerFolder() + m_md5ToDo.first()));
    } else if (m_md5ProcessState == 2) {
        m_md5ProcessState = 0;
        Indice_guide = 23;
    }
}

void UpdateCycle::computeLists()
{
    const contentsets::MediaLists lists =
        contentsets::mediaLists(m_localMedia, m_localChecksums, m_neededMedia, m_neededChecksums);
    m_mediaToDownload = lists.download;
    m_checksumsToDownload = lists.downloadChecksums;
    m_mediaToDelete = lists.remove;
    if (!lists.report.isEmpty())
        event(QStringLiteral("[FILE]") + lists.report, lists.report);
    setInterval(m_tickMs);
    m_NoUpdate_File = 0;
    // With nothing to download, the install starts at once; the pause from step 35 never starts.
    Indice_guide = m_mediaToDownload.isEmpty() ? 40 : 30;
}

// ---- Media ----

void UpdateCycle::requestMedia()
{
    qDebug().noquote() << "m_NoUpdate_File: " << m_NoUpdate_File;
    const QString media = m_mediaToDownload.at(m_NoUpdate_File);
    // A new file or checksum resets the tries. A retry comes back with the same pair and keeps its
    // count.
    if (media != m_currentMedia || m_checksumsToDownload.at(m_NoUpdate_File) != m_currentChecksum) {
        // Each file has its own three tries.
        m_checksumRetries = 0;
        m_currentMedia = media;
        m_currentChecksum = m_checksumsToDownload.at(m_NoUpdate_File);
    }
    // The index moves on before the download. A failed check moves it back, so the same file is
    // asked again.
    ++m_NoUpdate_File;
    const QString path = QLatin1Char('/') + media;
    qDebug().noquote() << "FilePathDownload: " << path;
    const QString kind = media.section(QLatin1Char('/'), 0, 0);
    // DATA media come from the device folder. Other kinds come from the account folder under their
    // kind. For example, "DATA/x.orvik" is fetched as the device path followed by "/" and
    // segment("x.orvik").
    const QString url = kind == QLatin1String("DATA")
        ? m_serverBase + serverurls::deviceFolderPath(m_account, m_serial) + QLatin1Char('/')
            + segment(media.section(QLatin1Char('/'), 1))
        : m_serverBase + QStringLiteral("qo_") + segment(m_account) + QLatin1Char('/') + mediaPath(media);
    m_mediaLocalPath = downloadFolder() + media;
    m_mediaChecksum.discard();
    // The old local copy is removed first, so a stale file cannot pass the checksum if the
    // download fails.
    QFile::remove(dataPath(m_mediaLocalPath));
    requestDownload(url, downloadFolder() + kind + QLatin1Char('/'), true);
    Indice_guide = 33;
}

void UpdateCycle::waitMedia()
{
    ++m_waitTicks;
    // The heartbeat is sent on every system except Android.
    if (classVersion::System() != QLatin1String("android"))
        call(hooks.heartbeat);
    if (transferFlag() == 2) {
        startMediaChecksum();
        Indice_guide = 34;
        return;
    }
    // A failed or timed-out download still goes through the checksum step. The file is then
    // missing or incomplete, fails the comparison and is retried there; the retry mark is also
    // armed.
    if (transferFlag() == 3 || m_waitTicks > m_transferLimitTicks) {
        m_relanceArmed = 1;
        event(QStringLiteral("[FILE PROBLEM DOWNLOAD]") + m_currentMedia,
              QStringLiteral("Problème Téléchargement Terminé du fichier") + QLatin1Char(' ') + m_currentMedia);
        startMediaChecksum();
        Indice_guide = 34;
    }
}

void UpdateCycle::startMediaChecksum()
{
    event(QStringLiteral("[FILE]") + QStringLiteral("Téléchargement Terminé du fichier: ") + QLatin1Char(' ')
              + m_mediaLocalPath,
          QStringLiteral("Téléchargement Terminé du fichier: ") + QLatin1Char(' ') + m_mediaLocalPath);
    // Large videos are hashed on a worker thread, started as soon as the
    // download ends so that step 34 usually finds the result at its first tick.
    const QString local = dataPath(m_mediaLocalPath);
    // A missing file gives an empty checksum, which then fails the comparison.
    m_mediaChecksum.start([local] { return QFile::exists(local) ? fileChecksum(local) : QString(); });
}

void UpdateCycle::checkMedia()
{
    const QString local = dataPath(m_mediaLocalPath);
    // The job may not have been started when step 34 is reached by another path.
    if (!m_mediaChecksum.started())
        startMediaChecksum();
    if (!m_mediaChecksum.ready())
        return;
    const QString computed = m_mediaChecksum.take();
    // The index has already moved past the current file, so reaching the list size means this was
    // the last file.
    const bool last = m_NoUpdate_File >= m_mediaToDownload.size();
    if (computed == m_currentChecksum) {
        event(QStringLiteral("[FILE CHK] OK"), QStringLiteral(" CHK OK!!!!"));
        Indice_guide = last ? 35 : 32;
        return;
    }
    if (m_webSocketUp == 1)
        writeEvent(QStringLiteral("[FILE PROBLEM CHK]        Fichier:") + m_mediaLocalPath + QStringLiteral("<BR>")
                   + QStringLiteral("CheksumCalculé:") + computed + QStringLiteral("   CheksumReçu:") + m_currentChecksum);
    qDebug().noquote() << "Checksum:" << m_mediaLocalPath << computed << m_currentChecksum;
    // m_checksumRetries at 0 or 1 allows a retry, so a file is tried three times: the retries at
    // counts 0 and 1, then failure at 2.
    if (m_checksumRetries <= 1) {
        ++m_checksumRetries;
        --m_NoUpdate_File;
        Indice_guide = 32;
        return;
    }
    // After the third failure the file is removed, the next check is armed to download again, and
    // the failure is reported. Without the web socket, the status file upload is sent only while
    // no upload is marked busy.
    m_relanceArmed = 1;
    QFile::remove(local);
    if (m_webSocketUp == 1) {
        if (hooks.sendWebSocketError)
            hooks.sendWebSocketError(QStringLiteral("[ERROR CHECKSUM] Fichier=") + m_currentMedia + QStringLiteral(" Calculé=")
                                     + computed + QStringLiteral(" Reçu=") + m_currentChecksum);
    } else {
        writeUiLog(QStringLiteral("Events.orvik"), QStringLiteral("PB CHK STOP AFTER 3 RETRY!!!!"));
        if (!flags || flags->m_FLAG_FichierEnvoye != 1) {
            if (flags)
                flags->m_FLAG_FichierEnvoye = 1;
            emit signalurltoUpload(QString(), QStringLiteral("DATA/LOG/") + QStringLiteral("ftp-status.orvik"),
                                   QStringLiteral("BAD_CHK_"), 0, 0);
        }
    }
    // Clearing the current media makes the next file start with fresh tries.
    m_currentMedia.clear();
    m_currentChecksum.clear();
    // Failure does not stop the list: the remaining files are still fetched, or the pause before
    // install starts.
    Indice_guide = last ? 35 : 32;
}

// ---- Install ----

void UpdateCycle::startStaging()
{
    // The deletion list is captured by copy. m_install itself is used from the worker thread while
    // the steps wait for ready().
    const QStringList removed = m_mediaToDelete;
    m_installJob.start([this, removed] { return m_install.stage(removed); });
}

void UpdateCycle::installStep()
{
    const auto failed = [this](const QString &why) {
        m_relanceArmed = 1;
        event(QStringLiteral("[INSTALL PROBLEM]"), QStringLiteral("PB INSTALLATION"));
        endCheck(why);
    };
    switch (Indice_guide) {
    case 41:
        // The new tree beside the player folder, built off the GUI thread
        // (copies where hard links fail); a failure keeps the content playing.
        if (!m_installJob.started())
            startStaging();
        // Until the staging job is ready, the step repeats on each tick.
        if (!m_installJob.ready())
            return;
        // A staging failure arms the retry mark, reports the problem and ends the check.
        if (!m_installJob.take()) {
            failed(QStringLiteral("Installation impossible: le contenu actuel est gardé"));
            return;
        }
        // The downloads were not synced one by one: the whole set is, once.
        m_installJob.start([this] { return m_install.makeDurable(); });
        Indice_guide = 42;
        return;
    case 42:
        if (!m_installJob.started())
            m_installJob.start([this] { return m_install.makeDurable(); });
        if (!m_installJob.ready())
            return;
        // The result of making the files durable is not checked; the step goes on to the exchange
        // either way.
        m_installJob.take();
        Indice_guide = 43;
        return;
    default:
        // The exchange runs on this thread after the window is shown. A failure keeps the current
        // content and ends the check like a staging failure.
        call(hooks.showWindow);
        if (!m_install.exchange()) {
            failed(QStringLiteral("Échange impossible: le contenu actuel est gardé"));
            return;
        }
        // The download folder is cleared only after a successful exchange; step 44 then goes on to
        // step 50.
        m_install.clearDownload();
        Indice_guide = 44;
        return;
    }
}
