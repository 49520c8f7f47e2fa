/*
 * Percent-encodes names for the server's URLs. queryFolder leaves "/" unencoded, and
 * deviceFolderPath joins two encoded segments behind a fixed prefix.
 */
#include "serverurls.h"

#include <QUrl>

namespace serverurls {

QString pathSegment(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString queryFolder(const QString &folder)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(folder, "/"));
}

QString deviceFolderPath(const QString &account, const QString &serial)
{
    return QStringLiteral("qo_") + pathSegment(account) + QLatin1Char('/') + pathSegment(serial);
}

} // namespace serverurls
