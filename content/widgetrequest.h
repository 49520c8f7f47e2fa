#pragma once

#include "httprequest.h"

#include <QString>
#include <QUrl>

// What every request of the weather, crowd-level and avalanche widgets shares.
namespace widgetrequest {

using httprequest::abortAfter;
using httprequest::cancel;
using httprequest::errorName;
using httprequest::kDefaultTimeoutMs;
using httprequest::prepare;

// `path` under the service address held by the device setting `key`.
QUrl serviceUrl(const QString &key, const QString &builtInDefault, const QString &path);

} // namespace widgetrequest
