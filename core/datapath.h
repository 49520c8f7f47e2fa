#pragma once

#include <QString>

class QUrl;

// The full path of a name relative to the device's data folder ("" gives the
// folder itself, ending with "/"). Creates the folder levels that the
// platform's rule creates. A name holding "../" resolves one level above the
// folder: callers that build names from outside data check them first with
// korvo::isSafeRelativeName.
QString dataPath(const QString &name);

// The name a download of `url` is stored under in its folder: the last
// segment of its path, decoded, or "index.html" when the path has none.
// Whoever reads a download back finds it by this same rule.
QString downloadFileName(const QUrl &url);
