#pragma once

#include <QString>

class QNetworkAccessManager;
class QObject;
class QNetworkReply;
class QNetworkRequest;

// What the program's own small HTTP requests share, outside the transfer
// thread: the proxy of the host, the TLS range of the old systems, a deadline.
namespace httprequest {

// Default deadline of one request, in milliseconds.
constexpr int kDefaultTimeoutMs = 30000;

// Proxy for the request's host on the manager; with `tlsFloor`, on "raspbian"
// and "android" the request accepts TLS 1.0 and later. The peer certificate is
// always verified against the default configuration's CAs.
void prepare(QNetworkAccessManager *manager, QNetworkRequest &request, bool tlsFloor = true);

// Aborts the reply if it has not finished after `ms`; it then finishes with
// OperationCanceledError like any failed request.
void abortAfter(QNetworkReply *reply, int ms);

// Gives up a pending reply: its signals no longer reach `receiver`.
void cancel(QNetworkReply *reply, const QObject *receiver);

// "HostNotFoundError" and the like.
QString errorName(const QNetworkReply *reply);

} // namespace httprequest
