/*
 * Helpers for single Qt network requests: proxy and TLS setup before sending, a per-reply
 * deadline, giving up a reply and naming its error.
 */
#include "httprequest.h"

#include "classversion.h"
#include "proxy.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace httprequest {

void prepare(QNetworkAccessManager *manager, QNetworkRequest &request, bool tlsFloor)
{
    applyProxy(manager, request.url().host());
    const QString system = classVersion::System();
    // Only these two systems get the TLS settings; on any other system the request keeps its own
    // configuration.
    if (tlsFloor && (system == QLatin1String("raspbian") || system == QLatin1String("android"))) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setProtocol(QSsl::TlsV1_0OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }
}

void abortAfter(QNetworkReply *reply, int ms)
{
    // Because the timer is parented to the reply, it is deleted with the reply. A reply that
    // finishes first stops the timer, so it is not aborted later.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(ms);
}

void cancel(QNetworkReply *reply, const QObject *receiver)
{
    if (!reply)
        return;
    // Disconnecting before abort keeps the signals that abort emits from reaching the receiver.
    QObject::disconnect(reply, nullptr, receiver, nullptr);
    reply->abort();
    reply->deleteLater();
}

QString errorName(const QNetworkReply *reply)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
}

} // namespace httprequest
