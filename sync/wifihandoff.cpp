/*
 * Holds two step machines, each driven by repeated calls and each answering true when its run is
 * over. SsidScan starts a shell scan on raspberry3 or raspberry4, polls its hooks until the
 * process is done or m_limitMs passes, retries once if the interface refuses to scan, and emits
 * the unique network names. AccessPointHandOff either shows the device's own address as a QR code
 * and finishes at once, or asks the companion service to open the access point, shows a QR code of
 * setupUrl for a set time, and then asks for it to be closed. A request waits in m_request until
 * companion::nothingPending lets it be appended, and each verificationAccessPoint call tries to
 * hand it over first.
 */
#include "wifihandoff.h"

#include "api_flash.h"
#include "classversion.h"
#include "companioncommand.h"
#include "networkfiles.h"
#include "provisioning.h"

#include <QDebug>

namespace {

// On any other system, both the scan and the hand-off end on their first call.
bool isPiKind()
{
    const QString system = classVersion::System();
    return system == QLatin1String("raspberry4") || system == QLatin1String("raspberry3");
}

bool isLumeo()
{
    return classVersion::Marque() == QLatin1String("LUMEO");
}

QString lime(const QString &text)
{
    return provisioning::logAreaLine(QStringLiteral("lime"), text);
}

// m_request is compared with startRequest to tell whether the start request was ever handed to the
// service.
const QString startRequest = QStringLiteral("START ACCESSPOINT");
const QString stopRequest = QStringLiteral("STOP ACCESSPOINT");

} // namespace

// ---- Scan ----

SsidScan::SsidScan(QObject *parent)
    : QObject(parent)
{
}

// Read as the set-up screen reads its scan: a name left in its \xHH escapes would come back as an SSID no network has.
QStringList SsidScan::names(const QString &output)
{
    QStringList found;
    netfiles::parseSsidScan(output, &found);
    // removeDuplicates keeps the first occurrence, so a network heard through two access points
    // appears once, at the place it was first seen.
    found.removeDuplicates();
    return found;
}

bool SsidScan::verificationListSSID()
{
    qDebug().noquote() << "indice_listSSID:" << m_step;
    switch (m_step) {
    case 0:
        if (!isPiKind()) {
            qDebug().noquote() << "STOP";
            return true;
        }
        // The deadline is set before the process starts, so the limit covers the whole scan; with
        // no start hook nothing runs, and case 1 just waits out the deadline.
        m_delay.setRemainingTime(m_limitMs);
        qDebug().noquote() << command();
        if (hooks.start)
            hooks.start(QStringLiteral("bash"), {QStringLiteral("-c"), command()});
        m_step = 1;
        return false;
    case 1: {
        // A missing done hook counts as not done, so that call only waits for the limit (10000 ms
        // by default), then resets to step 0 and ends.
        if (!hooks.done || !hooks.done()) {
            if (!m_delay.hasExpired())
                return false;
            qDebug().noquote() << "verificationListSSID-->TIMEOUT!!!";
            m_retries = 0;
            m_step = 0;
            return true;
        }
        const QString output = hooks.output ? hooks.output() : QString();
        // On this message the machine returns to step 0 with false, so the next call starts a
        // second scan; m_retries goes from 0 to 1, and a second refusal ends with true and resets
        // the counter to 0.
        if (output.contains(QLatin1String("Interface doesn't support scanning"))) {
            qDebug().noquote() << "indice_TentativesSSID=" << m_retries;
            m_step = 0;
            if (m_retries < 1) {
                qDebug().noquote() << "verificationListSSID-->RETRY!!!";
                ++m_retries;
                return false;
            }
            qDebug().noquote() << "verificationListSSID-->STOP!!!";
            m_retries = 0;
            return true;
        }
        qDebug().noquote() << "m_messageListSSID=" + output;
        const QStringList list = names(output);
        for (int i = 0; i < list.size(); ++i)
            qDebug().noquote() << QStringLiteral("list[%1]=").arg(i) + list.at(i);
        // The list is emitted even when it is empty; step 2 ends the run on the next call, so a
        // successful scan takes three calls.
        emit signalListSsid(list);
        m_step = 2;
        return false;
    }
    case 2:
        qDebug().noquote() << "verificationListSSID-->TERMINE!!!";
        m_retries = 0;
        m_step = 0;
        return true;
    default:
        return false;
    }
}

// ---- Access point ----

AccessPointHandOff::AccessPointHandOff(QObject *parent)
    : QObject(parent)
{
}

QString AccessPointHandOff::makeQr(const QString &url)
{
    // The API_FLASH result is kept in m_qrPicture and is used below as an image source, both for
    // the address button and in the log HTML.
    API_FLASH qr;
    qr.setUrlFlash(url);
    m_qrPicture = qr.Qrcode();
    return m_qrPicture;
}

// The service reads "#200#" as one command: a request is written only once
// nothing else is pending there, so that it is never joined to another one.
void AccessPointHandOff::request(const QString &command)
{
    m_request = command;
    handRequest();
}

void AccessPointHandOff::handRequest()
{
    // A request waits while the companion command file has anything pending; it is cleared after
    // one append attempt, so a failed write drops it with a log line and is not tried again.
    if (m_request.isEmpty() || !companion::nothingPending(companion::pendingCommand()))
        return;
    if (companion::appendCommand(m_request))
        qDebug().noquote() << "verificationAccessPoint-->" + m_request;
    else
        qDebug().noquote() << "verificationAccessPoint: écriture impossible de " + companion::commandFile;
    m_request.clear();
}

void AccessPointHandOff::dropRequest(const char *why)
{
    if (m_request.isEmpty())
        return;
    qDebug().noquote() << "verificationAccessPoint: " + m_request + QStringLiteral(" abandonné (")
            + QLatin1String(why) + QLatin1Char(')');
    m_request.clear();
}

void AccessPointHandOff::restoreLog()
{
    // setLogHtml clears the area first, so this puts back exactly the HTML saved in step 0.
    if (hooks.setLogHtml)
        hooks.setLogHtml(m_savedLog);
}

bool AccessPointHandOff::verificationAccessPoint()
{
    qDebug().noquote() << "indice_accesspoint:" << m_step;
    // Every call, at any step, first tries to hand a waiting request to the service.
    handRequest();
    switch (m_step) {
    case 0: {
        if (!isPiKind())
            return true;
        const QString address = hooks.address ? hooks.address() : QString();
        if (!address.isEmpty() && address != QLatin1String("NULL") && address != QLatin1String("192.168.4.1")) {
            const QString url = QStringLiteral("http://") + address + QStringLiteral(":3000");
            const QString path = makeQr(url);
            qDebug().noquote() << "m_cheminImageQrcode:" + path;
            if (hooks.showAddress)
                hooks.showAddress(path, url);
            return true;
        }
        // The marque checked by isLumeo uses m_showLumeoMs (5000 ms), others m_showMs; the log
        // HTML is saved before anything is written so that step 1 can restore it.
        m_delay.setRemainingTime(isLumeo() ? m_showLumeoMs : m_showMs);
        m_savedLog = hooks.logHtml ? hooks.logHtml() : QString();
        if (hooks.showLogArea)
            hooks.showLogArea();
        if (hooks.logLine)
            hooks.logLine(lime(tr("Sélectionnez le point d'accès wifi nommé Korvo")));
        // If the service is busy, the start request stays in m_request and is tried again at the
        // top of each later call.
        request(startRequest);
        const QString path = makeQr(setupUrl());
        // Both hooks are needed because the image is added to the current HTML and the whole text
        // is written back.
        if (hooks.setLogHtml && hooks.logHtml)
            hooks.setLogHtml(hooks.logHtml() + QStringLiteral("<BR> <center> <img src = \"") + path
                             + QStringLiteral("\" alt = \"\" width=\"200\" height=\"200\"/>") + QStringLiteral("<BR>"));
        if (hooks.logLine)
            hooks.logLine(lime(tr("Flashez le Qrcode pour vous connecter...")));
        m_step = 1;
        return false;
    }
    case 1:
        if (!waited())
            return false;
        restoreLog();
        m_step = 2;
        return false;
    case 2:
        // On that marque, 102 falls into the default branch, which drops any waiting request and
        // ends without asking for the access point to be closed.
        if (isLumeo()) {
            m_step = 102;
            return false;
        }
        // Otherwise the access point stays open a further m_openMs, so a full run with the
        // defaults lasts about 120 + 120 + 15 seconds.
        m_delay.setRemainingTime(m_openMs);
        m_step = 3;
        return false;
    case 3:
        if (!waited())
            return false;
        restoreLog();
        m_step = 100;
        return false;
    case 100:
        if (m_request == startRequest) {
            // Never handed over: no access point was opened, none to close.
            dropRequest("le service est resté occupé");
        } else {
            request(stopRequest);
        }
        // Any stop request still waiting is handed over by the handRequest call at the top of
        // later calls, until m_closeMs runs out.
        m_delay.setRemainingTime(m_closeMs);
        if (hooks.welcomeText)
            hooks.welcomeText(QStringLiteral("Loading..."));
        m_step = 101;
        return false;
    case 101:
        if (!waited())
            return false;
        dropRequest("le service est resté occupé");
        m_step = 0;
        return true;
    default:
        // Reached from step 10, set by slotNewMessage, and from step 102; both end the run with no
        // stop request.
        dropRequest("fin de l'attente");
        m_step = 0;
        return true;
    }
}
