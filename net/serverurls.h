#pragma once

#include <QString>

// Names from the box file and the server's files (an account, a serial
// number, a folder) as parts of the management server's URLs: each is
// percent-encoded, so that a "#", "?", "%", "&", "+" or blank stays part of
// the name instead of changing the URL's meaning.
namespace serverurls {

// One path segment or query value: everything but letters, digits and
// "-._~" encoded, "/" too.
QString pathSegment(const QString &name);
// A folder as one query value: the same, with "/" kept as the separator.
QString queryFolder(const QString &folder);
// The device's folder on the server, "qo_" + account + "/" + serial, as a
// URL path.
QString deviceFolderPath(const QString &account, const QString &serial);

} // namespace serverurls
