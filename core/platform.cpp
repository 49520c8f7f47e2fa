/*
 * Names the platform from a forced setting, then from the product type, and on a Raspberry Pi from
 * the devicetree model text. The two predicates group those names for callers.
 */
#include "platform.h"

#include "seams.h"
#include "settingsfile.h"

#include <QDebug>
#include <QFile>
#include <QSysInfo>
#include <QTextStream>

QString detectPlatform()
{
    return detectPlatform(QSysInfo::productVersion());
}

QString detectPlatform(const QString &productVersion)
{
    const QString forced = korvo::seams().platform;
    if (!forced.isEmpty())
        return forced;

    const QString type = korvo::productType();
    // Only "raspbian" is refined; any other product type is returned unchanged.
    if (type != QLatin1String("raspbian"))
        return type;

    const QString raspbian = QStringLiteral("raspbian");
    QFile model(korvo::systemPath(QStringLiteral("/sys/firmware/devicetree/base/model")));
    // Without a model file the name stays "raspbian".
    if (!model.exists())
        return raspbian;
    if (!model.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The device is a Raspberry Pi all the same: every caller expects a name.
        korvo::settingsfile::logReadError(model.fileName());
        return raspbian;
    }
    const QString text = QTextStream(&model).readAll();
    if (text.contains(QLatin1String("Raspberry Pi 4")))
        return QStringLiteral("raspberry4");
    // "raspberry3" also needs system version "10": a Pi 3 model text with version "11" stays
    // "raspbian".
    if (text.contains(QLatin1String("Raspberry Pi 3")) && productVersion == QLatin1String("10"))
        return QStringLiteral("raspberry3");
    return raspbian;
}

bool isRaspberryKind(const QString &system)
{
    return system == QLatin1String("raspbian") || system == QLatin1String("raspberry4")
        || system == QLatin1String("raspberry3");
}

bool isLinuxKind(const QString &system)
{
    return isRaspberryKind(system) || system == QLatin1String("ubuntu")
        || system == QLatin1String("dedevuvuz-stft-hawk");
}
