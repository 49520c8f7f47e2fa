/*
 * Pairs the device with an account through a step machine driven by tick(). Step 0 works out the
 * group and name, saves them and emits the association request. Step 1 waits until
 * associationAnswer replaces the pending marker. A refusal loops back to step 0 with a message
 * box, while success writes the result and resumes the update cycle. Window effects go through
 * optional ProvisioningWindow callbacks.
 */
#include "pairingguide.h"

#include "boxfile.h"
#include "classversion.h"
#include "datapath.h"
#include "logs.h"
#include "seams.h"
#include "settings.h"

#include <QDebug>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

const QString kRelaiva = QStringLiteral("92130_RELAIVA");
const QString kSolvane = QStringLiteral("34130_SOLVANE");
const QString kTarmelo = QStringLiteral("78960_TARMELO");
const QString kQuivane = QStringLiteral("31100_QUIVANE");

#ifdef Q_OS_WIN
QString readDomainName()
{
    QSettings settings(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Group "
                                      "Policy\\DataStore\\Machine\\0"),
                       QSettings::NativeFormat);
    return settings.value(QStringLiteral("DNName")).toString();
}

GroupRegistry::Entries readEnrolments()
{
    QSettings settings(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Enrollments"),
                       QSettings::Registry64Format);
    GroupRegistry::Entries entries;
    for (const QString &key : settings.allKeys())
        entries.append({key, settings.value(key).toString()});
    return entries;
}
#endif

} // namespace

// Both readers are set on every platform, so a caller never meets an empty function from here.
GroupRegistry GroupRegistry::system()
{
    GroupRegistry registry;
#ifdef Q_OS_WIN
    registry.domainName = &readDomainName;
    registry.enrolments = &readEnrolments;
#else
    // No registry here: nothing is found and the group is typed.
    registry.domainName = [] { return QString(); };
    registry.enrolments = [] { return Entries(); };
#endif
    return registry;
}

// Takes the six characters after the first CN=, or fewer if the string ends first. For
// OU=X,CN=ABC123,DC=Y it gives ABC123; without CN= it gives an empty string.
QString GroupRegistry::groupFromDomainName(const QString &dnName)
{
    const int at = dnName.indexOf(QLatin1String("CN="));
    return at < 0 ? QString() : dnName.mid(at + 3, 6);
}

// Considers every entry whose key contains UPN and keeps the first three characters before the @
// of the last such value that has one; user@x gives use. Entries without UPN are only logged.
QString GroupRegistry::groupFromEnrolments(const Entries &entries)
{
    QString group;
    for (int i = 0; i < entries.size(); ++i) {
        const QString &key = entries.at(i).first;
        if (!key.contains(QLatin1String("UPN"))) {
            qDebug().noquote() << QStringLiteral("Valeur non trouvée (%1)=").arg(i) + key;
            continue;
        }
        qDebug().noquote() << QStringLiteral("Valeur trouvée (%1)=").arg(i) + key;
        const QString &value = entries.at(i).second;
        const int at = value.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            group = value.left(at).left(3);
            qDebug().noquote() << "code=" + group;
        }
    }
    return group;
}

PairingGuide::PairingGuide(ProvisioningWindow window, std::function<void()> stopTimer, QObject *parent)
    : QObject(parent)
    , m_window(std::move(window))
    , m_stopTimer(std::move(stopTimer))
    , m_registry(GroupRegistry::system())
{
}

// Step 1 leaves its wait only when the stored message differs from pendingMessage(), so the
// message text, not ok, ends the wait.
void PairingGuide::associationAnswer(bool ok, const QString &message)
{
    qDebug().noquote() << QStringLiteral("slotAssociationRetourPost: %1, message: %2").arg(int(ok)).arg(message);
    m_associated = ok;
    m_message = message;
}

void PairingGuide::logLine(const QString &html) const
{
    if (m_window.logLine)
        m_window.logLine(html);
}

QString PairingGuide::ask(const QString &prompt, const QString &start) const
{
    return m_window.keyboard ? m_window.keyboard(prompt, start) : start;
}

// The registry is consulted only on Windows and only for two accounts. An empty result makes start
// ask the user for the group.
QString PairingGuide::registryGroup(const QString &account) const
{
    if (classVersion::System() != QLatin1String("windows"))
        return QString();
    if (account == kRelaiva && m_registry.domainName)
        return GroupRegistry::groupFromDomainName(m_registry.domainName());
    if (account == kSolvane && m_registry.enrolments)
        return GroupRegistry::groupFromEnrolments(m_registry.enrolments());
    return QString();
}

// One account names the device from the group, with a Tablette- prefix on Android. Another uses
// Ecran- plus the serial without asking. A third asks with Q prefilled, and any other account asks
// with Ecran- plus the serial prefilled.
QString PairingGuide::deviceName(const QString &account, const QString &serial)
{
    if (account == kTarmelo)
        return (classVersion::System() == QLatin1String("android") ? QStringLiteral("Tablette-")
                                                                    : QStringLiteral("Ecran-"))
            + m_group;
    if (account == kSolvane)
        return QStringLiteral("Ecran-") + serial;
    if (account == kQuivane) {
        logLine(QStringLiteral("<center>") + tr("Veuillez entrer le nom du quai..."));
        return ask(QStringLiteral("Entrez le nom:"), QStringLiteral("Q"));
    }
    logLine(QStringLiteral("<center>") + tr("Veuillez entrer le nom du playeur..."));
    return ask(QStringLiteral("Entrez le nom:"), QStringLiteral("Ecran-") + serial);
}

void PairingGuide::start()
{
    const QString account = classVersion::NomCompteAssociation();
    const QString serial = m_window.serial ? m_window.serial() : QString();
    m_group = registryGroup(account);
    if (m_group.isEmpty()) {
        logLine(QStringLiteral("<center>") + tr("Veuillez entrer le groupe..."));
        m_group = ask(QStringLiteral("Entrez le groupe:"), QString());
    } else {
        logLine(QStringLiteral("<center>") + tr("Enregistrement du groupe:") + m_group);
    }
    m_name = deviceName(account, serial);

    // The group and name are stored before the request is sent, whatever the answer turns out to
    // be.
    setParam(QStringLiteral("NOMGROUPE"), m_group, QStringLiteral("MAKER.txt"));
    setParam(QStringLiteral("NOMPLAYER"), m_name, QStringLiteral("MAKER.txt"));
    classVersion::setNomGroupe(m_group);
    classVersion::setNomPlayer(m_name);

    m_associated = false;
    emit signalAssociationPlayerHttp(account, QString(), m_group, serial, m_window.mac ? m_window.mac() : QString(),
                                     m_name);
    // The marker is set after the emit, so the answer must arrive later through the event loop to
    // end step 1's wait.
    m_message = pendingMessage();
    logLine(provisioning::progressLine(tr("Association en cours...")));
    m_step = 1;
}

void PairingGuide::tick()
{
    switch (m_step) {
    case 0:
        start();
        break;
    case 1:
        if (m_message != pendingMessage())
            m_step = 2;
        break;
    case 2:
        m_step = m_associated ? 100 : 3;
        break;
    case 3:
        // Back to 0 first: the box's nested loop leaves this guide's timer running.
        m_step = 0;
        if (m_window.messageBox)
            m_window.messageBox(tr("Validation impossible: ") + m_message, 4, m_refusalBoxSeconds);
        break;
    case 100:
        success();
        break;
    default:
        m_step = 0;
        break;
    }
}

void PairingGuide::success()
{
    const QString account = classVersion::NomCompteAssociation();
    writeParamCrypt(boxfile::fileName, boxfile::CODE_AGENCE, m_group);
    writeParamCrypt(boxfile::fileName, boxfile::TYPE_APPAREIL, m_name);
    // The journal is written only with a non-empty group and a prefix that passes the name check
    // and contains no slash of either kind. For group ABC and name Ecran-7, the prefix is
    // ABC-Ecran-7 and four lines are written.
    if (!m_group.isEmpty()) {
        const QString prefix = m_group + QLatin1Char('-') + m_name;
        // Typed at the screen: it names a file of the data folder only when it is a plain name.
        if (korvo::isSafeRelativeName(prefix) && !prefix.contains(QLatin1Char('/'))
            && !prefix.contains(QLatin1Char('\\'))) {
            for (const QString &line : {QStringLiteral("Compte: ") + account, QStringLiteral("Code Agence: ") + m_group,
                                        QStringLiteral("Nom de l'appareil: ") + m_name,
                                        QStringLiteral("Alias: ") + prefix})
                writeDailyLog(dataPath(QString()), prefix, line);
        } else {
            qDebug().noquote() << "Journal d'association non écrit: nom de fichier refusé";
        }
    }
    logLine(QStringLiteral("<center>") + tr("Validation terminée avec succès..."));
    // The guide is reset and its timer stopped before the log is cleared and the cycle resumes at
    // step 80.
    m_step = 0;
    if (m_stopTimer)
        m_stopTimer();
    if (m_window.clearLog)
        m_window.clearLog();
    if (m_window.resumeCycle)
        m_window.resumeCycle(80, false);
}
