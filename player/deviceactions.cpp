/*
 * Carries out the player's standby, volume, scent and brightness requests on raspberry3 and
 * raspberry4 devices through the shell-command helper and the flame scripts object. LUMEO devices
 * use amixer, signal scent changes and keep volume, scent and brightness in DATA/LUMEO.txt, while
 * other devices emit signalVolume and use the dbus control program. The last applied values are
 * cached, so an unchanged request sends nothing. lumeoStartValues resets the caches to -1, so the
 * first apply after it sends every value.
 */
#include "deviceactions.h"

#include "classversion.h"
#include "devicecommands.h"
#include "flamescripts.h"
#include "playertext.h"
#include "settings.h"

namespace {
const QString kLumeoFile = QStringLiteral("DATA/LUMEO.txt");
const QString kAmixer = QStringLiteral("amixer");
const QString kSudo = QStringLiteral("sudo");

// Volume 40 gives the arguments "set Master 40%".
QStringList amixerVolume(int volume)
{
    return {QStringLiteral("set"), QStringLiteral("Master"), QString::number(volume) + QLatin1Char('%')};
}

QStringList dbusVolumeArgs(int volume)
{
    return {QStringLiteral("volume"), dbusVolume(volume)};
}

// A failed write is only logged; the caller goes on.
void saveLumeo(const QString &key, int value)
{
    if (!setParam(key, QString::number(value), kLumeoFile))
        playertext::log(QStringLiteral("Ecriture impossible de ") + kLumeoFile + QStringLiteral(" ") + key);
}

// A missing or non-numeric entry reads as 0.
int readLumeo(const QString &key)
{
    bool ok = false;
    const int value = getParam(key, kLumeoFile).toInt(&ok);
    return ok ? value : 0;
}
} // namespace

DeviceActions::DeviceActions(DeviceCommands *commands, FlameScripts *flames, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_flames(flames)
{
}

bool DeviceActions::isLumeo() const
{
    return classVersion::Marque() == QLatin1String("LUMEO");
}

// The second argument is ignored. The standby state is recorded before the platform check, so
// standby runs only on a real change of state.
void DeviceActions::apply(int etatVeille, int, int volume, int parfum, int luminosite)
{
    playertext::log(QStringLiteral("Etat de la veille=") + QString::number(etatVeille));
    playertext::log(QStringLiteral("Etat du parfum=") + QString::number(parfum));
    playertext::log(QStringLiteral("Action en volume=") + QString::number(volume));
    playertext::log(QStringLiteral("Action en parfum=") + QString::number(parfum));
    playertext::log(QStringLiteral("Action en luminosite=") + QString::number(luminosite));

    // Compared before the assignment, so standby() sees the new state.
    const bool standbyChanged = etatVeille != etat_veille;
    etat_veille = etatVeille;
    const QString platform = classVersion::System();
    if (platform != QLatin1String("raspberry4") && platform != QLatin1String("raspberry3"))
        return;
    if (standbyChanged)
        standby(luminosite);
    // Requests made during standby leave the caches untouched, so the first apply after waking
    // still sends them.
    if (etat_veille != 0)
        return;

    // Off LUMEO, signalVolume is emitted before the dbus command runs.
    if (volume != m_volume) {
        m_volume = volume;
        if (isLumeo()) {
            m_commands->run(kAmixer, amixerVolume(volume));
            saveLumeo(QStringLiteral("Volume"), volume);
        } else {
            emit signalVolume(volume);
            m_commands->run(devicepaths::dbusControl, dbusVolumeArgs(volume));
        }
    }
    if (!isLumeo())
        return;
    // The request is kept and compared, so a repeated request is not sent
    // again and the stored level is the same at every start.
    if (parfum != m_parfum) {
        m_parfum = parfum;
        // Scent polling is on only while the intensity is above 0.
        const int intensity = diffuserIntensity(parfum);
        emit signalNewOlfactif(QString::number(intensity));
        saveLumeo(QStringLiteral("Parfum"), parfum);
        emit signalScentPolling(intensity > 0);
    }
    if (luminosite != m_luminosite) {
        m_luminosite = luminosite;
        setBrightness(luminosite, true);
    }
}

// Levels above 15 are set directly. At 15 or below the level is not driven, and with dimBelowLimit
// the alpha is set to 38 instead: 10 gives alpha 38. The level is stored either way.
void DeviceActions::setBrightness(int luminosite, bool dimBelowLimit)
{
    if (luminosite > 15) {
        m_commands->setBrightness(luminosite);
    } else {
        playertext::log(QStringLiteral("Aucun pilotage d'une luminosité < 15%"));
        if (dimBelowLimit)
            m_commands->setAlpha(38);
    }
    saveLumeo(QStringLiteral("Luminosite"), luminosite);
}

// Only etat_veille 1 enters standby; any other value takes the wake path.
void DeviceActions::standby(int luminosite)
{
    const bool lumeo = isLumeo();
    if (etat_veille == 1) {
        if (lumeo) {
            // When the flame scripts run, every python3 process is killed and then the shut-off
            // script runs three times.
            if (m_flames->running()) {
                m_commands->run(kSudo, {QStringLiteral("killall"), QStringLiteral("python3")});
                const QStringList shutOff{QStringLiteral("python3"),
                                          DeviceCommands::installedProgram(devicepaths::shutOffScript)};
                for (int i = 0; i < 3; ++i)
                    m_commands->run(kSudo, shutOff);
                playertext::log(QStringLiteral("Execute le python: sudo python3 ") + devicepaths::shutOffScript);
            }
            // The caches keep their values, so waking restores the same volume and scent.
            m_commands->setAlpha(0);
            m_commands->run(kAmixer, amixerVolume(0));
            emit signalNewOlfactif(QStringLiteral("0"));
        } else {
            m_commands->run(devicepaths::dbusControl, {QStringLiteral("volume"), QStringLiteral("0.00")});
            m_commands->run(QStringLiteral("vcgencmd"), {QStringLiteral("display_power"), QStringLiteral("0")}, 100);
        }
        return;
    }
    if (lumeo) {
        // The cache is set to 100 while the requested level is applied, so a later apply with any
        // level other than 100 sets the brightness again. On waking, a level of 15 or below is not
        // dimmed.
        m_luminosite = 100;
        setBrightness(luminosite, false);
        m_commands->run(kAmixer, amixerVolume(m_volume));
        emit signalNewOlfactif(QString::number(diffuserIntensity(m_parfum)));
        m_flames->restartLast();
    } else {
        m_commands->run(devicepaths::dbusControl, dbusVolumeArgs(m_volume));
        m_commands->run(QStringLiteral("vcgencmd"), {QStringLiteral("display_power"), QStringLiteral("1")}, 100);
    }
}

// Brightness 100 is stored before the read, so the returned brightness is 100 whenever that write
// succeeds.
DeviceActions::Values DeviceActions::lumeoStartValues()
{
    m_volume = -1;
    m_parfum = -1;
    m_luminosite = -1;
    saveLumeo(QStringLiteral("Luminosite"), 100);
    return Values{readLumeo(QStringLiteral("Volume")), readLumeo(QStringLiteral("Parfum")),
                  readLumeo(QStringLiteral("Luminosite"))};
}
