/*
 * Reads one value from the data folder's settings file on each call, falls back to the caller's
 * default, and strips trailing slashes for base addresses.
 */
#include "devicesettings.h"

#include "datapath.h"
#include "settingsfile.h"

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString deviceBaseUrl(const QString &key, const QString &builtInDefault)
{
    return withoutTrailingSlash(deviceSetting(key, builtInDefault));
}

QString deviceSetting(const QString &key, const QString &builtInDefault)
{
    QByteArray bytes;
    // A missing file is the usual case: no log line, as for the command file.
    if (!korvo::settingsfile::readFile(dataPath(QStringLiteral("DATA/SETTINGS.txt")), &bytes, true))
        return builtInDefault;
    QString value;
    if (!korvo::settingsfile::lineValue(QString::fromLocal8Bit(bytes.constData(), bytes.size()), key, true, &value)
        || value.isEmpty() || value == QLatin1String("NULL"))
        return builtInDefault;
    return value;
}
