/*
 * Polls the crowd-level back end for one group. sendRequest drops any pending reply and posts a
 * new request. readyRead chunks collect in m_answer until they parse, and the first parsed answer
 * is published through the setters. finished releases the reply and starts the timer, whose
 * timeout sends the next request. Polling therefore begins only after a first request made by
 * setIdGroup, and each period runs from the end of a reply.
 */
#include "api_affluence.h"

#include "affluenceanswer.h"
#include "widgetrequest.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

API_AFFLUENCE::API_AFFLUENCE(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
    , m_requestTimeoutMs(widgetrequest::kDefaultTimeoutMs)
{
    // The timer is not started here; onInfoAffluencePostFinish starts it once a reply ends.
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &API_AFFLUENCE::GuideRecupInfo);
}

API_AFFLUENCE::~API_AFFLUENCE()
{
    // Gives up any reply still in flight when the object is destroyed.
    widgetrequest::cancel(m_pending, this);
}

void API_AFFLUENCE::setIdGroup(const QString &value)
{
    if (value.isEmpty() || value == m_idGroup)
        return;
    m_idGroup = value;
    emit idGroupChanged();
    sendRequest();
}

void API_AFFLUENCE::setPourcentAffluence(const QString &value) { m_pourcentAffluence = value; emit pourcentAffluenceChanged(); }
void API_AFFLUENCE::setColorAffluence(const QString &value) { m_colorAffluence = value; emit colorAffluenceChanged(); }
void API_AFFLUENCE::setTextAffluence(const QString &value) { m_textAffluence = value; emit textAffluenceChanged(); }

void API_AFFLUENCE::setPollInterval(int ms) { m_timer->setInterval(ms); }
int API_AFFLUENCE::pollInterval() const { return m_timer->interval(); }
bool API_AFFLUENCE::pollActive() const { return m_timer->isActive(); }

void API_AFFLUENCE::GuideRecupInfo()
{
    sendRequest();
}

void API_AFFLUENCE::sendRequest()
{
    // The screen keeps the previous values until new ones are published.
    m_pourcentAffluence.clear();
    m_colorAffluence.clear();
    m_textAffluence.clear();
    // Stopped so that no timeout fires while this request is pending. m_published is reset so the
    // new reply can publish once.
    m_timer->stop();
    widgetrequest::cancel(m_pending, this);
    m_answer.clear();
    m_published = false;

    QNetworkRequest request{widgetrequest::serviceUrl(QStringLiteral("AFFLUENCE_URL"), QString(), QStringLiteral("/BackEnd/"))};
    // The back end expects this exact header even though the body is URL-encoded.
    request.setRawHeader("Content-Type", "multipart/form-data");
    const QByteArray body = "affichage=getDataAffluence&idEnsemble=" + QUrl::toPercentEncoding(m_idGroup);
    widgetrequest::prepare(m_manager, request);
    QNetworkReply *reply = m_manager->post(request, body);
    widgetrequest::abortAfter(reply, m_requestTimeoutMs);
    m_pending = reply;
    connect(reply, &QNetworkReply::readyRead, this, &API_AFFLUENCE::onInfoAffluencePostAnswer);
    connect(reply, &QNetworkReply::finished, this, &API_AFFLUENCE::onInfoAffluencePostFinish);
}

void API_AFFLUENCE::onInfoAffluencePostAnswer()
{
    if (!m_pending)
        return;
    // Kept whole: an answer split over several arrivals still parses.
    m_answer += m_pending->readAll();
    const int status = m_pending->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A network error or an HTTP status of 400 or more publishes nothing. finished still restarts
    // the timer, so the next poll comes on schedule.
    if (m_pending->error() != QNetworkReply::NoError || status >= 400) {
        qDebug().noquote() << "Error recept Post Json!!!!!";
        return;
    }
    affluenceanswer::Level level;
    // m_published stops later chunks of the same reply from publishing again once a full answer
    // has parsed.
    if (m_published || !affluenceanswer::read(m_answer, &level))
        return;
    m_published = true;
    qDebug().noquote() << "Recept Post Json:" << QString::fromUtf8(m_answer);
    setPourcentAffluence(level.pourcent);
    setTextAffluence(level.count);
    setColorAffluence(level.color);
}

void API_AFFLUENCE::onInfoAffluencePostFinish()
{
    QNetworkReply *reply = m_pending;
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << "Post failed Command: " + reply->errorString().section(QLatin1Char('/'), -1);
    else
        qDebug().noquote() << "Post Command finished: ";
    // Disconnected before deleteLater so that no further signal from this reply reaches the slots;
    // clearing m_pending makes requestPending() false.
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    m_pending.clear();
    m_answer.clear();
    m_timer->start();
}
