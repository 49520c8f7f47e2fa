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

} // namespace serverurls
