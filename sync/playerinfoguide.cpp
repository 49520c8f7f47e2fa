/*
 * Two tick-driven step machines share one request and answer. ask() emits the serial and clears
 * the last answer, infoAnswer() fills the fields when the server replies, and tick() or
 * shortCodeTick() reads them on later ticks. Both machines use m_delay as their only deadline, for
 * waiting on an answer and for pausing. Because the fields and the timer are shared, an answer
 * belongs to whichever machine called ask() last. end() hands out the postal code and town, resets
 * both step counters, stops the timer and resumes the cycle at the step it is given.
 */
#include "playerinfoguide.h"

#include "boxfile.h"
#include "classversion.h"
#include "settings.h"

#include <QDebug>

PlayerInfoGuide::PlayerInfoGuide(ProvisioningWindow window, std::function<void()> stopTimer, QObject *parent)
    : QObject(parent)
    , m_window(std::move(window))
    , m_stopTimer(std::move(stopTimer))
{
}

void PlayerInfoGuide::infoAnswer(const QString &error, const QString &account, const QString &postalCode,
                                 const QString &town, const QString &playerName, const QString &group)
{
    // Lets step 1 of tick() tell a server error from an answer that has not come yet.
    m_answered = true;
    m_error = error;
    m_account = account;
    m_postalCode = postalCode;
    m_town = town;
    if (!account.isEmpty() && !provisioning::isSafeFolderName(account)) {
        // It would become a folder name and part of URLs: the answer counts as an error.
        qDebug().noquote() << "Compte refusé dans la réponse du serveur";
        m_account.clear();
        if (m_error.isEmpty())
            m_error = QStringLiteral("compte refusé");
    }
    // A failed request has no name: the known one stays.
    if (!error.isEmpty())
        return;
    setParam(QStringLiteral("NOMPLAYER"), playerName, QStringLiteral("MAKER.txt"));
    classVersion::setNomPlayer(playerName);
    classVersion::setNomGroupe(group);
}

QString PlayerInfoGuide::deviceAccount() const
{
    // An unset hook gives an empty text, which isUnset counts as unset, so step 3 of tick() then
    // writes nothing.
    return m_window.account ? m_window.account() : QString();
}

void PlayerInfoGuide::ask()
{
    emit signalInfoPlayerHttp(m_window.serial ? m_window.serial() : QString());
    m_answered = false;
    m_account.clear();
    m_postalCode.clear();
    m_error.clear();
    // Step 1 of either machine gives up waiting once this deadline passes.
    m_delay.setRemainingTime(m_answerWaitMs);
}

void PlayerInfoGuide::writeAccount(const QString &account)
{
    qDebug().noquote() << "Changement de compte!!!";
    // A failed write is only logged; the machine carries on as if it had been written.
    if (!writeParamCrypt(boxfile::fileName, boxfile::ACCOUNT, account))
        qDebug().noquote() << "qERROR: " + boxfile::fileName + " write\n";
}

void PlayerInfoGuide::end(int cycleStep)
{
    emit signalInfoPlayer(m_postalCode, m_town);
    // Both counters go back to 0 so that the next run of either machine starts by asking again.
    m_step = 0;
    m_shortCodeStep = 0;
    if (m_stopTimer)
        m_stopTimer();
    if (m_window.resumeCycle)
        m_window.resumeCycle(cycleStep, true);
}

void PlayerInfoGuide::restart()
{
    if (m_stopTimer)
        m_stopTimer();
    m_step = 0;
    // The cycle resumes at step 80 without signalInfoPlayer, and only m_step is reset here.
    if (m_window.resumeCycle)
        m_window.resumeCycle(80, true);
}

void PlayerInfoGuide::tick()
{
    switch (m_step) {
    case 0:
        ask();
        m_step = 1;
        break;
    case 1:
        // The order matters: an account wins over any error, and an "inconnu" error goes to the
        // forget path before any other error is merely logged.
        if (!m_account.isEmpty())
            m_step = 2;
        else if (m_error.contains(QLatin1String("inconnu")))
            m_step = 10;
        else if (m_answered && !m_error.isEmpty())
            m_step = 110; // a failed request: logged, and the start carries on
        else if (m_delay.hasExpired())
            m_step = 100;
        break;
    case 2:
        m_step = m_error.isEmpty() ? 3 : 110;
        break;
    case 3:
        // Writes only when the device already has an account and the server gives another one, so
        // a device with no account gets none here.
        if (m_account != deviceAccount() && !provisioning::isUnset(deviceAccount()))
            writeAccount(m_account);
        m_step = 100;
        break;
    case 10:
        m_delay.setRemainingTime(m_pauseMs);
        m_step = 11;
        break;
    case 11: {
        if (!m_delay.hasExpired())
            break;
        // The count is taken before it is raised. The first unknown answer (seen 0) only restarts,
        // the second clears the account and restarts, and the third and later ones clear it and
        // end at step 100.
        const int seen = m_deletions++;
        if (seen >= 1) {
            qDebug().noquote() << "Suppression du compte!!!";
            if (!writeParamCrypt(boxfile::fileName, boxfile::ACCOUNT, QString()))
                qDebug().noquote() << "qERROR: " + boxfile::fileName + " write\n";
        }
        if (seen >= 2)
            m_step = 100;
        else
            restart();
        break;
    }
    case 100:
        end(83);
        break;
    case 110:
        // After a failed request the postal code handed out is empty, while the town keeps
        // whatever the answer gave.
        m_postalCode.clear();
        qDebug().noquote() << "ERREUR information player: " + m_error;
        m_step = 100;
        break;
    default:
        m_step = 100;
        break;
    }
}

void PlayerInfoGuide::shortCodeTick()
{
    switch (m_shortCodeStep) {
    case 0:
        ask();
        m_shortCodeStep = 1;
        break;
    case 1:
        // Unlike tick(), an error alone does not move this on; only an account or the end of the
        // wait does.
        if (!m_account.isEmpty() || m_delay.hasExpired())
            m_shortCodeStep = 2;
        break;
    case 2:
        m_shortCodeStep = m_error.isEmpty() ? 3 : 110;
        break;
    case 3:
        // The same account means nothing changed, so the machine pauses and asks again. Any other
        // answer is written and the cycle resumes at step 80.
        if (m_account == deviceAccount()) {
            m_shortCodeStep = 101;
        } else {
            writeAccount(m_account);
            m_shortCodeStep = 100;
        }
        break;
    case 100:
        end(80);
        break;
    case 101:
        m_delay.setRemainingTime(m_pauseMs);
        m_shortCodeStep = 102;
        break;
    case 102:
        if (m_delay.hasExpired())
            m_shortCodeStep = 0;
        break;
    case 110:
        m_postalCode.clear();
        qDebug().noquote() << "ERREUR information player: " + m_error;
        // Errors lead to the pause and another request, so this poll never ends on an error.
        m_shortCodeStep = 101;
        break;
    default:
        m_shortCodeStep = 0;
        break;
    }
}
