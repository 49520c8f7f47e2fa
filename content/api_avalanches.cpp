/*
 * Polls a URL for an avalanche-risk level and publishes the pictogram that level maps to. Setting
 * the URL fetches at once and starts a QTimer that calls RefreshAvalanches every period. Each
 * refresh cancels any earlier pending reply, sends a GET with a deadline and keeps the reply in
 * m_pending. When the reply finishes, handleAvalanchesNetworkData clears m_pending, reads the
 * level from the body and passes it to setImagecode.
 */
#include "api_avalanches.h"

#include "avalanchesanswer.h"
#include "widgetrequest.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

API_AVALANCHES::API_AVALANCHES(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_requestTimeoutMs(widgetrequest::kDefaultTimeoutMs)
{
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &API_AVALANCHES::RefreshAvalanches);
}

API_AVALANCHES::~API_AVALANCHES()
{
    // m_pending is a QPointer, so it reads null once the reply has been deleted.
    widgetrequest::cancel(m_pending, this);
}

void API_AVALANCHES::setUrlAvalanches(const QString &value)
{
    if (value.isEmpty())
        return;
    qDebug().noquote() << "setUrlAvalanches";
    m_urlAvalanches = value;
    RefreshAvalanches();
    // QTimer::start restarts a running timer, so the next poll comes one full period after this
    // fetch.
    m_timer.start();
    emit urlAvalanchesChanged();
}

void API_AVALANCHES::setImagecode(const QString &value)
{
    m_Imagecode = avalanchesanswer::pictogram(value);
    emit ImagecodeChanged();
}

void API_AVALANCHES::RefreshAvalanches()
{
    // "NULL" counts as no URL. No request is made, but a running timer keeps calling this method.
    if (m_urlAvalanches.isEmpty() || m_urlAvalanches == QLatin1String("NULL")) {
        qDebug().noquote() << "Problem RefreshAvalanches (no URL)";
        return;
    }
    qDebug().noquote() << "RefreshAvalanches in progress...";
    // A late answer for an earlier request (or an earlier URL) must not
    // overwrite a newer one.
    widgetrequest::cancel(m_pending, this);
    QNetworkRequest request{QUrl(m_urlAvalanches)};
    widgetrequest::prepare(m_manager, request);
    QNetworkReply *reply = m_manager->get(request);
    widgetrequest::abortAfter(reply, m_requestTimeoutMs);
    m_pending = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleAvalanchesNetworkData(reply); });
}

void API_AVALANCHES::handleAvalanchesNetworkData(QObject *networkReply)
{
    auto *reply = qobject_cast<QNetworkReply *>(networkReply);
    if (!reply)
        return;
    qDebug().noquote() << "got avalanches network data";
    // Cleared before the error check, so a failed reply is not left as the pending one.
    m_pending.clear();
    // deleteLater lets the reply still be read for the rest of this call.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "-->Error fonction handleAvalanchesrNetworkData:" << widgetrequest::errorName(reply);
        return;
    }
    QString level;
    // When readLevel fails, Imagecode keeps its previous pictogram.
    if (avalanchesanswer::readLevel(reply->readAll(), &level))
        setImagecode(level);
}
