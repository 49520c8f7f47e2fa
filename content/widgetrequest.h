#pragma once

#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QObject;
class QNetworkReply;
class QNetworkRequest;

// What every request of the weather, crowd-level and avalanche widgets shares.
namespace widgetrequest {

// Default deadline of one request, in milliseconds.
constexpr int kDefaultTimeoutMs = 30000;

// `path` under the service address held by the device setting `key`.
QUrl serviceUrl(const QString &key, const QString &builtInDefault, const QString &path);

// Proxy for the request's host on the manager; on "raspbian" and "android" the
// request accepts TLS 1.0 and later. The peer certificate is always verified
// against the default configuration's CAs.
void prepare(QNetworkAccessManager *manager, QNetworkRequest &request);

// Aborts the reply if it has not finished after `ms`; it then finishes with
// OperationCanceledError like any failed request.
void abortAfter(QNetworkReply *reply, int ms);

// Gives up a pending reply: its signals no longer reach `receiver`.
void cancel(QNetworkReply *reply, const QObject *receiver);

// "HostNotFoundError" and the like.
QString errorName(const QNetworkReply *reply);

} // namespace widgetrequest
