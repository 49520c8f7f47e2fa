/*
 * Builds a widget's service URL by appending `path` directly to the device's base address from the
 * setting, with no separator added.
 */
#include "widgetrequest.h"

#include "devicesettings.h"

namespace widgetrequest {

QUrl serviceUrl(const QString &key, const QString &builtInDefault, const QString &path)
{
    return QUrl(deviceBaseUrl(key, builtInDefault) + path);
}

} // namespace widgetrequest
