/*
 * Runs an installation self-check as a step machine in m_step, advancing at most one stage per
 * verificationInstallation call so a timer can poll it. Window effects go through optional hooks,
 * each skipped when unset. Each result becomes a coloured HTML line that is logged and, by
 * default, collected in m_results. Waits share one QDeadlineTimer, armed by the stage before the
 * waiting one. Side paths handle failures: 200 retries the address check, 110 reports that the box
 * is not connected, and 300 stops the application.
 */
#include "installationcheck.h"

#include "classversion.h"
#include "datapath.h"
#include "devicesettings.h"
#include "platform.h"
#include "provisioning.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// Invokes a hook only when it holds a callable, so any unset hook is a no-op.
template <typename F, typename... Args>
void call(const F &f, Args &&...args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

const char *colour(InstallationCheck::Kind kind)
{
    switch (kind) {
    case InstallationCheck::Heading:
        return "lightgrey";
    case InstallationCheck::Passed:
        return "lime";
    case InstallationCheck::Medium:
        return "orange";
    // Failed falls out of the switch to the red return, which also covers any value outside the
    // enum.
    case InstallationCheck::Failed:
        break;
    }
    return "red";
}

// The systems whose screen is probed over CEC.
bool probesCec(const QString &system)
{
    return isRaspberryKind(system) || system == QLatin1String("ubuntu");
}

bool isNoAddress(const QString &address)
{
    return address.isEmpty() || address == QLatin1String("NULL");
}

} // namespace

InstallationCheck::InstallationCheck(QObject *parent)
    : QObject(parent)
{
}

QString InstallationCheck::line(Kind kind, const QString &text)
{
    return provisioning::logAreaLine(QLatin1String(colour(kind)), text);
}

// Thresholds use whole kilobytes from integer division. 2500000 B/s gives k=2500, which is Passed;
// 600000 gives 600, Medium; 500999 gives 500, Failed with the 'not very good' text. Only exactly 0
// gets the 'not good' text. The caller's kind is written on every path.
QString InstallationCheck::speedBand(int bytesPerSecond, Kind *kind)
{
    const int k = bytesPerSecond / 1000;
    if (bytesPerSecond == 0) {
        *kind = Failed;
        return tr("Votre vitesse n'est pas bonne");
    }
    if (k > 2000) {
        *kind = Passed;
        return tr("Votre vitesse est excellente");
    }
    if (k >= 501) {
        *kind = Medium;
        return tr("Votre vitesse est correct");
    }
    *kind = Failed;
    return tr("Votre vitesse n'est pas très bonne");
}

// Every line goes to the log hook. Passing toList false keeps it out of the list sent with
// signalMessageBluetooth, and any Failed line also fires failedShown.
void InstallationCheck::addLine(Kind kind, const QString &text, bool toList)
{
    const QString html = line(kind, text);
    call(hooks.logLine, html);
    if (toList)
        m_results << html;
    if (kind == Failed)
        call(hooks.failedShown);
}

void InstallationCheck::log(const QString &text)
{
    call(hooks.logLine, text);
}

// Returns true only from the default branch, which is reached after stage 12 or on any unknown
// step, or from stage 110 once the no-connection report is made. Every other stage returns false,
// so the caller keeps calling.
bool InstallationCheck::verificationInstallation()
{
    switch (m_step) {
    case 0:
        // Clearing here matters on the retry path, which loops back to stage 0 with the results of
        // the failed run.
        m_results.clear();
        call(hooks.resetAccessPoint);
        m_step = 1;
        break;
    case 1:
        checkAddress();
        break;
    case 2:
        checkFolder();
        break;
    case 3:
        startSpeedTest();
        break;
    case 4:
        call(hooks.download,
             withoutTrailingSlash(classVersion::NomDeDomaineProduction()) + QLatin1Char('/') + speedTestPath(),
             QStringLiteral("FENDRA/"));
        m_waitCalls = 0;
        m_step = 5;
        break;
    case 5:
        waitDownload();
        break;
    case 6:
        reportSpeed();
        break;
    case 7: {
        // The speed is read again here to grade it, after stage 6 has already logged it in ko/s. A
        // missing hook counts as 0, which is Failed.
        const int speed = hooks.downloadSpeed ? hooks.downloadSpeed() : 0;
        Kind kind = Failed;
        const QString text = speedBand(speed, &kind);
        addLine(kind, text);
        call(hooks.connectWebSocket);
        m_step = 8;
        break;
    }
    case 8:
        if (!QFileInfo::exists(dataPath(QStringLiteral("DATA/IVREL.txt")))) {
            call(hooks.cameraIcon, QStringLiteral("OFF"));
            addLine(Heading, tr("Aucune Ivrel configurée"));
            m_step = 10;
        } else {
            m_step = 9;
        }
        break;
    case 9:
        if (hooks.cameraOk && hooks.cameraOk()) {
            call(hooks.cameraIcon, QStringLiteral("ON"));
            addLine(Passed, tr("La connexion à la Ivrel est bonne"));
        } else {
            addLine(Failed, tr("La connexion à la Ivrel n'est pas bonne"));
        }
        m_step = 10;
        break;
    case 10:
        startProbe();
        m_step = 11;
        break;
    case 11:
        endProbe();
        break;
    case 110:
        return notConnected();
    case 200:
        // Arms the shared deadline; stage 201 then polls it on each call without blocking.
        m_delay.setRemainingTime(m_retryMs);
        log(tr("Tentative de reconnexion dans 10 secondes..."));
        m_step = 201;
        break;
    case 201:
        if (!waited())
            break;
        // There are at most two retries. m_retries goes 0 to 1 to 2 across runs, and the third
        // failure goes to the no-connection report at 110.
        if (m_retries < 2) {
            ++m_retries;
            m_step = 0;
            // The identity step finds the address again; the check then starts over.
            call(hooks.setCycleStep, 80);
        } else {
            m_step = 110;
        }
        break;
    case 300:
        m_delay.setRemainingTime(m_stopMs);
        log(tr("Arrêt dans 5 secondes..."));
        m_step = 301;
        break;
    case 301:
        if (!waited())
            break;
        // Windows stops the companion through its hook; other systems run a sudo killall through
        // systemCommand.
        if (classVersion::System() == QLatin1String("windows"))
            call(hooks.stopCompanionOnWindows);
        else
            call(hooks.systemCommand, QStringLiteral("sudo killall Gardo"));
        m_step = 302;
        break;
    case 302:
        call(hooks.quit);
        return false;
    // m_step is not reset here, so every later call emits the list again and returns true.
    default:
        emit signalMessageBluetooth(m_results);
        return true;
    }
    return false;
}

void InstallationCheck::checkAddress()
{
    // While the Wi-Fi scan hook reports it is still running, the stage repeats on the next call
    // and m_step stays 1.
    if (hooks.listSsid && !hooks.listSsid())
        return;
    const QString address = hooks.address ? hooks.address() : QString();
    if (isNoAddress(address)) {
        addLine(Failed, tr("Problème d'adresse IP!!!"));
        call(hooks.setNetworkIndicator, 1);
        m_step = 200;
        return;
    }
    addLine(Passed, tr("Adresse IP correct"));
    call(hooks.networkIcon, address);
    m_step = 2;
}

void InstallationCheck::checkFolder()
{
    log(line(Heading, tr("Vérification des dossiers")));
    const QString path = dataPath(QStringLiteral("Test"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug().noquote() << "qERROR: " + path + " write\n";
        addLine(Failed, tr("Problème de droit des dossiers"));
    } else {
        file.close();
        addLine(Passed, tr("Les dossiers sont conformes"));
    }
    QFile::remove(path);
    m_step = 3;
}

void InstallationCheck::startSpeedTest()
{
    addLine(Heading, tr("Vérification de la qualité de votre connexion sur le serveur ")
                         + classVersion::NomDeDomaineProduction());
    call(hooks.internetIcon, classVersion::NomDeDomaine());
    call(hooks.speedAnimation, true);
    m_step = 4;
}

void InstallationCheck::waitDownload()
{
    call(hooks.speedAnimation, false);
    ++m_waitCalls;
    // A missing flag hook reads as 3 (failed), so the check goes straight to the no-connection
    // report. A busy flag, or any value other than 2 and 3, keeps waiting.
    const int flag = hooks.downloadFlag ? hooks.downloadFlag() : 3;
    if (flag == 2) {
        m_step = 6;
    } else if (flag == 3 || m_waitCalls > m_downloadLimitCalls) {
        addLine(Failed, tr("Problème de téléchargement"));
        call(hooks.setNetworkIndicator, 1);
        m_step = 110;
    }
}

void InstallationCheck::reportSpeed()
{
    const int speed = hooks.downloadSpeed ? hooks.downloadSpeed() : 0;
    if (speed != 0) {
        // Shown in whole ko/s: 1234567 B/s gives 1234ko/s.
        const QString perSecond = QString::number(speed / 1000) + QStringLiteral("ko/s");
        call(hooks.speedIcon, perSecond);
        addLine(Heading, tr("Vitesse=") + perSecond + QStringLiteral(" </strong></em>"));
    } else {
        addLine(Failed, tr("Problème de vitesse de téléchargement"));
    }
    m_step = 7;
}

void InstallationCheck::startProbe()
{
    const QString system = classVersion::System();
    if (probesCec(system)) {
        qDebug().noquote() << cecCommand();
        call(hooks.startCec, QStringLiteral("bash"), QStringList{QStringLiteral("-c"), cecCommand()});
        m_delay.setRemainingTime(m_cecMs);
    } else if (system == QLatin1String("windows")) {
        const QString tray = classVersion::SystemTrayTime();
        if (tray != QLatin1String("0"))
            addLine(Passed, tr("L'icône dans la barre des notifications est activée") + QStringLiteral("</strong></em> (")
                                + tray + QLatin1Char(')'));
        else
            addLine(Heading, tr("L'icône dans la barre des notifications n'est pas activée"));
    }
}

void InstallationCheck::endProbe()
{
    call(hooks.stopLoading);
    const QString system = classVersion::System();
    if (probesCec(system)) {
        // Each call either reads a finished probe or checks the deadline armed in startProbe.
        // While neither holds, m_step stays 11 and the stage repeats.
        if (hooks.cecDone && hooks.cecDone()) {
            const QString output = hooks.cecOutput ? hooks.cecOutput() : QString();
            if (output.contains(QLatin1String("0.0.0.0"))) {
                call(hooks.cecIcon, QStringLiteral("ON"));
                addLine(Passed, tr("Le contôle de l'Hdmi CEC est activé"));
            } else {
                call(hooks.cecIcon, QStringLiteral("OFF"));
                addLine(Heading, tr("Le contôle de l'Hdmi CEC n'est pas activé"));
            }
            m_step = 12;
        } else if (waited()) {
            addLine(Heading, tr("Le contôle de l'Hdmi CEC n'est pas activé (tps dépassé)"));
            call(hooks.cecIcon, QStringLiteral("OFF"));
            m_step = 12;
        }
        return;
    }
    // Systems that neither probe CEC nor run Windows have nothing to check here and move on to 12.
    if (system != QLatin1String("windows")) {
        m_step = 12;
        return;
    }
    const QString moveX = classVersion::MoveX(), moveY = classVersion::MoveY();
    const QString screenW = classVersion::ScreenW(), screenH = classVersion::ScreenH();
    const QString unset = QStringLiteral("-1");
    if (moveX == unset || moveY == unset || screenW == unset || screenH == unset) {
        m_step = 12;
        return;
    }
    addLine(Passed, tr("La dimension de l'écran est activée") + QStringLiteral("</strong></em> (") + moveX
                        + QLatin1Char(',') + moveY + QLatin1Char(',') + screenH + QLatin1Char(',') + screenW
                        + QLatin1Char(')'),
            false);
    const int height = hooks.windowHeight ? hooks.windowHeight() : 0;
    qDebug().noquote() << "classVersion::ScreenH()=" + screenH;
    qDebug().noquote() << "HauteurPage=" << height;
    bool ok = false;
    // The check passes only when ScreenH parses as an integer equal to the window height. A
    // non-numeric ScreenH fails even when the height is 0, because ok stays false.
    if (screenH.toInt(&ok) == height && ok) {
        m_step = 12;
        return;
    }
    const QString stop = tr("Problèmes sur les dimensions détectés. L'application va s'arrêter ");
    addLine(Failed, stop, false);
    qDebug().noquote() << stop;
    // A mismatch sends the check to the stop path, which ends the application after m_stopMs.
    m_step = 300;
}

bool InstallationCheck::notConnected()
{
    // Until the access-point hand-off ends, stage 110 returns false and repeats. Only then is the
    // warning shown, added to the list and emitted.
    if (hooks.accessPoint && !hooks.accessPoint())
        return false;
    const QString text = tr("ATTENTION: Votre boîtier n'est pas connecté");
    call(hooks.notConnectedBox, text);
    m_results << text;
    call(hooks.readDateTime);
    call(hooks.setNetworkIndicator, 1);
    emit signalMessageBluetooth(m_results);
    return true;
}
