#pragma once

#include <QString>

// The full path of a name relative to the device's data folder ("" gives the
// folder itself, ending with "/"). Creates the folder levels that the
// platform's rule creates. A name holding "../" resolves one level above the
// folder: callers that build names from outside data check them first with
// korvo::isSafeRelativeName.
QString dataPath(const QString &name);
