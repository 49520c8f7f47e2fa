/*
 * Reads the player's small settings: integer parsing with a 0 fallback, the top file's version,
 * the sound output tag, the LUMEO luminosity reset, the synchronisation period, and the screen's
 * fade time and mute flag.
 */
#include "playersettings.h"

#include "datapath.h"
#include "playertext.h"
#include "settings.h"

#include <QFile>

namespace playersettings {

int toInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int versionFromText(const QString &version)
{
    // Example: "12|x" gives 12, and "abc|12" gives 0.
    return toInt(version.section(QLatin1Char('|'), 0, 0));
}

int soundOutputCode()
{
    const QString value = getParam(QStringLiteral("#400#"), QStringLiteral("DATA/SCREEN.txt"));
    // Both markers give 0, and so does any non-number.
    if (value == QLatin1String("NULL") || value == QLatin1String("PB_OPEN"))
        return 0;
    return toInt(value);
}

void resetLumeoLuminosity()
{
    setParam(QStringLiteral("Luminosite"), QStringLiteral("100"), QStringLiteral("DATA/LUMEO.txt"));
}

bool synchronisationPeriod(int *minutes)
{
    const QString name = QStringLiteral("DATA/PIMSOR.txt");
    // Without the file, *minutes is left untouched.
    if (!QFile::exists(dataPath(name)))
        return false;
    *minutes = toInt(getParamCrypt(QStringLiteral("SynchFrequence"), name));
    return true;
}

QString fadeDuration(const QString &tempsTransition)
{
    if (playertext::isNone(tempsTransition))
        return QStringLiteral("1500");
    return tempsTransition;
}

bool isMuted(const QString &muted)
{
    return muted == QLatin1String("OUI");
}

} // namespace playersettings
