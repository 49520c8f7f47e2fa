/*
 * Gives the device a serial number through a step machine with two routes, chosen by the
 * association account. The production route (500s) downloads a counter file, takes the number from
 * it, uploads a report and writes the next counter back before committing the box file. The
 * management route (800s) asks for a number through signalNewSerial and waits for newSerialAnswer.
 * Transfers are asked for by signals, and their outcome is read back from the shared
 * TransferFlags, where 2 goes on and 3 fails. Every failure reaches step 110; fail and finish both
 * stop the timer, and finish resets state and hands the update cycle step 80.
 */
#include "serialguide.h"

#include "boxfile.h"
#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "settings.h"
#include "systemupdateinstall.h"
#include "transferflags.h"
#include "updatecycle.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

namespace {

const QString kProductionAccount = QStringLiteral("92130_RELAIVA");

QString today()
{
    return korvo::now().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

SerialGuide::SerialGuide(TransferFlags *flags, ProvisioningWindow window, std::function<void()> stopTimer,
                         QObject *parent)
    : QObject(parent)
    , m_flags(flags)
    , m_window(std::move(window))
    , m_stopTimer(std::move(stopTimer))
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    // A failure therefore ends, after the pause, in finish, which hands control back to the update
    // cycle rather than re-entering a step.
    connect(m_retry, &QTimer::timeout, this, &SerialGuide::finish);
}

void SerialGuide::newSerialAnswer(const QString &error, const QString &serial, const QString &shortCode)
{
    qDebug().noquote() << QStringLiteral("slotSerialRetourPost: -> erreur: %1, Events: %2").arg(error, serial);
    // An answer is marked even when it carries an error; step 801 reads these fields on its next
    // tick.
    m_answered = true;
    m_answerError = error;
    m_newSerial = serial;
    m_shortCode = shortCode;
}

void SerialGuide::tick()
{
    // The timer runs every 10 ms: the step is logged when it changes.
    if (m_step != m_loggedStep) {
        qDebug().noquote() << "indice_prog=" + QString::number(m_step);
        m_loggedStep = m_step;
    }
    runStep();
}

void SerialGuide::logLine(const QString &html) const
{
    if (m_window.logLine)
        m_window.logLine(html);
}

void SerialGuide::successLine() const
{
    logLine(provisioning::logAreaLine(QStringLiteral("lime"), provisioning::tickTime() + tr("Programmation numéro série")
                                                                  + QStringLiteral(":") + m_serial + QLatin1Char(' ')
                                                                  + tr("Réussie!!!")));
    if (m_window.showWindow)
        m_window.showWindow();
}

QString SerialGuide::productionFile() const
{
    return provisioning::productionFileName(classVersion::TypeSerial());
}

int SerialGuide::transferResult(int flag) const
{
    // Any other value, such as the 1 set when a transfer is asked for, reads as still pending and
    // returns 0, so the waiting step stays.
    return flag == 2 || flag == 3 ? flag : 0;
}

void SerialGuide::uploadReport()
{
    const QString mac = m_window.mac ? m_window.mac() : QString();
    // The flag is set before the request so the waiting step cannot read an earlier 2 or 3.
    m_flags->m_FLAG_FichierEnvoye = 1;
    emit signalurltoUpload(QStringLiteral("Production/Reports/") + m_serial + QLatin1Char('_') + mac
                               + QStringLiteral(".orvik"),
                           stagedBox(), QString(), 3, 0);
}

void SerialGuide::runStep()
{
    switch (m_step) {
    case 0:
        // The account is compared once per run; every other account takes the management route.
        m_step = classVersion::NomCompteAssociation() == kProductionAccount ? 500 : 800;
        break;

    // ---- Production file ----
    case 500:
        if (m_window.showWindow)
            m_window.showWindow();
        m_url = classVersion::NomDeDomaineProduction() + QStringLiteral("zembo/Production/") + productionFile();
        m_step = 501;
        break;
    case 501:
        logLine(provisioning::progressLine(tr("Téléchargement du fichier serial"), QStringLiteral("-3- ")));
        // Set before the download signal, as with uploads, so step 502 waits for this transfer's
        // own result.
        m_flags->m_FLAG_FichierTelecharge = 1;
        emit signalurltodownload(m_url, UpdateCycle::downloadFolder(), 1);
        m_step = 502;
        break;
    case 502:
        if (const int result = transferResult(m_flags->m_FLAG_FichierTelecharge))
            m_step = result == 2 ? 503 : 110;
        break;
    case 503:
        logLine(provisioning::logAreaLine(QStringLiteral("lime"),
                                          provisioning::tickTime() + tr("Téléchargement PROD.orvik terminé")));
        m_step = 510;
        break;
    case 510: {
        logLine(provisioning::progressLine(tr("Vérification de la mise à jour"), QStringLiteral("-4- ")));
        const QString name = UpdateCycle::downloadFolder() + productionFile();
        QFile file(dataPath(name));
        // The file is opened only to check that it exists; getParam reads it again by name.
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug().noquote() << "qERROR: " + file.fileName() + " read\n";
            m_step = 110;
            break;
        }
        file.close();
        m_serial = provisioning::serialFromCounter(getParam(QStringLiteral("NUM_SERIAL"), name));
        if (m_serial.isEmpty()) {
            qDebug().noquote() << "NUM_SERIAL absent ou invalide dans" << name;
            m_step = 110;
            break;
        }
        qDebug().noquote() << "m_Serial: " + m_serial;
        m_step = 511;
        break;
    }
    case 511:
        // The box file itself takes the number only once the counter is back
        // on the server: until then another device may be given it.
        provisioning::writeNewBox(stagedBox(), {{boxfile::NUMEROSERIE, m_serial}, {boxfile::DATEFABRICATION, today()}});
        m_step = 512;
        break;
    case 512:
        uploadReport();
        m_step = 513;
        break;
    case 513:
        if (const int result = transferResult(m_flags->m_FLAG_FichierEnvoye))
            m_step = result == 2 ? 514 : 110;
        break;
    case 514:
        // The counter goes back only after the report upload succeeded. A failed write is only
        // logged, and the route still goes on to upload the file.
        if (!setParam(QStringLiteral("NUM_SERIAL"), provisioning::nextCounter(m_serial),
                      UpdateCycle::downloadFolder() + productionFile()))
            qDebug().noquote() << "qERROR: " + productionFile() + " write\n";
        m_waitCounter = 0;
        m_step = 515;
        break;
    case 515:
        // Waits 8 ticks, since the counter runs 1 to 8 before 8 > 7, before uploading the counter
        // file.
        if (++m_waitCounter > 7) {
            m_waitCounter = 0;
            m_step = 516;
        }
        break;
    case 516:
        m_flags->m_FLAG_FichierEnvoye = 1;
        emit signalurltoUpload(QStringLiteral("Production/") + productionFile(),
                               UpdateCycle::downloadFolder() + productionFile(), QString(), 3, 0);
        m_step = 517;
        break;
    case 517:
        if (const int result = transferResult(m_flags->m_FLAG_FichierEnvoye))
            m_step = result == 2 ? 518 : 110;
        break;
    case 518:
        // The staged box becomes the box file only after the counter is on the server; if
        // replacing fails, the run fails at 110.
        if (!provisioning::replaceFile(stagedBox(), boxfile::fileName)) {
            m_step = 110;
            break;
        }
        provisioning::writeSerialFile(m_serial);
        successLine();
        provisioning::setHostName(m_serial, classVersion::System(), m_window.systemCommand);
        m_step = 519;
        break;
    case 519:
        // One tick passes with no action.
        m_step = 520;
        break;
    case 520:
        provisioning::writeDefaultPlayerFile();
        m_waitCounter = 0;
        m_step = 521;
        break;
    case 521:
        // Finishes on the sixth tick after the player file is written.
        if (++m_waitCounter > 5)
            finish();
        break;

    // ---- Management server ----
    case 800:
        if (m_window.showLog)
            m_window.showLog(true);
        if (m_window.hidePanel)
            m_window.hidePanel();
        logLine(provisioning::progressLine(tr("Demande d'un nouveau numéro de série")));
        // The answer fields are cleared before the request so an answer from an earlier run is not
        // taken as this one.
        m_answered = false;
        m_answerError.clear();
        m_newSerial.clear();
        m_shortCode.clear();
        if (m_window.showWindow)
            m_window.showWindow();
        // A serial type of "1" asks for an "oem" number; any other type asks for "prod".
        emit signalNewSerial(classVersion::TypeSerial() == QLatin1String("1") ? QStringLiteral("oem")
                                                                               : QStringLiteral("prod"),
                             m_window.mac ? m_window.mac() : QString());
        m_deadline.setRemainingTime(m_requestTimeoutMs);
        m_step = 801;
        break;
    case 801:
        if (!m_newSerial.isEmpty()) {
            // A number that is not a safe folder name is refused and ends the run.
            if (!provisioning::isSafeFolderName(m_newSerial)) {
                qDebug().noquote() << "Numéro de série refusé:" << m_newSerial;
                m_step = 110;
            } else {
                m_step = 802;
            }
        } else if (m_answered || m_deadline.hasExpired()) {
            // An answer without a number (the request's own time-out too) is a refusal.
            m_step = 110;
        }
        break;
    case 802:
        m_serial = m_newSerial;
        logLine(provisioning::progressLine(tr("Réception du nouveau numéro de série")));
        // The server has given this number to the device: it is kept at once.
        if (provisioning::writeNewBox(stagedBox(), {{boxfile::NUMEROSERIE, m_serial},
                                                    {boxfile::DATEFABRICATION, today()},
                                                    {boxfile::SHORTCODE, m_shortCode}}))
            provisioning::replaceFile(stagedBox(), boxfile::fileName);
        m_step = 803;
        break;
    case 803:
        logLine(provisioning::progressLine(tr("Envoi du nouveau numéro de série")));
        uploadReport();
        m_step = 804;
        break;
    case 804:
        if (const int result = transferResult(m_flags->m_FLAG_FichierEnvoye))
            m_step = result == 2 ? 805 : 110;
        break;
    case 805:
        provisioning::setHostName(m_serial, classVersion::System(), m_window.systemCommand);
        m_step = 806;
        break;
    case 806:
        provisioning::writeDefaultPlayerFile();
        m_step = 807;
        break;
    case 807:
        successLine();
        finish();
        break;

    case 110:
        fail();
        break;
    default:
        qDebug().noquote() << "GuideProgSerialNumber: étape inconnue" << m_step;
        // An unknown step fails on the next tick.
        m_step = 110;
        break;
    }
}

void SerialGuide::fail()
{
    // The timer stops before the box: its nested loop must not tick this guide again.
    if (m_stopTimer)
        m_stopTimer();
    // With the step back at 0, a restarted timer would begin again with the route choice.
    m_step = 0;
    m_waitCounter = 0;
    if (m_window.messageBox)
        m_window.messageBox(tr("Validation impossible, veuillez vérifier la connexion, svp..."), 4,
                            m_failureBoxSeconds);
    qDebug().noquote() << "GuideProgSerialNumber: nouvel essai dans" << m_retryPauseMs / 1000 << "s";
    // finish runs once the pause has passed.
    m_retry->start(m_retryPauseMs);
}

void SerialGuide::finish()
{
    if (m_stopTimer)
        m_stopTimer();
    // Stopping the retry keeps a pending one from running finish a second time after a successful
    // end.
    m_retry->stop();
    m_waitCounter = 0;
    m_step = 0;
    // -1 matches no step, so the first tick of the next run logs step 0.
    m_loggedStep = -1;
    // The download folder of the data folder: the production file has gone back by now.
    systemupdate::emptyFolderOfFiles(dataPath(UpdateCycle::downloadFolder()));
    if (m_window.resumeCycle)
        m_window.resumeCycle(80, false);
}
