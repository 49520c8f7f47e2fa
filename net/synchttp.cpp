/*
 * Sends the synchronisation window's MD5, clock and delete requests and records their answers for
 * other code to poll. Each request goes through send, which records the URL, applies the shared
 * preparation and arms a time-out. The MD5 path keeps at most one reply out: requestmd5 accepts
 * only the current reply, then appends to the bound checksum list and emits md5Handled. The clock
 * path sets the pending state and deadline before sending; requestDateTime marks the clock
 * answered only when a date and time parse, and may emit a command to set the system clock. Every
 * path ends by emitting its own handled signal.
 */
#include "synchttp.h"

#include "classversion.h"
#include "clock.h"
#include "companioncommand.h"
#include "httprequest.h"
#include "syncrequests.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

void log(const QString &text)
{
    qDebug().noquote() << text;
}

// Matched inside the reply's error text; when present, the same text is also passed to the
// companion command file as an error message.
const QString kNetworkDisabled = QStringLiteral("Network access is disabled.");

} // namespace

// A given manager is used but not owned; without one, the object creates its own as a child. The
// server base and time-out start at their defaults and can be changed before the first request.
SyncHttp::SyncHttp(QObject *parent, QNetworkAccessManager *manager)
    : QObject(parent)
    , m_manager(manager ? manager : new QNetworkAccessManager(this))
    , m_serverBase(syncrequests::defaultServerBase())
    , m_timeoutMs(httprequest::kDefaultTimeoutMs)
{
}

// Only the pointers are kept, so the bound lists must outlive this object. Before this is called,
// requestmd5 writes into the object's own empty lists, and currentNamePlayList2 then reads as
// empty.
void SyncHttp::bindLists(QStringList *checksumPlayer, QStringList *md5CurrentParam2,
                         const QStringList *currentNamePlayList2)
{
    m_checksumPlayer = checksumPlayer;
    m_md5CurrentParam2 = md5CurrentParam2;
    m_currentNamePlayList2 = currentNamePlayList2;
}

// Every request passes through here, so urlRequest always names the last URL sent, whichever kind
// it was. The reply is aborted once m_timeoutMs passes; its finished signal then reports the
// failure.
QNetworkReply *SyncHttp::send(const QUrl &url, bool tlsFloor)
{
    m_urlRequest = url;
    QNetworkRequest request(url);
    httprequest::prepare(m_manager, request, tlsFloor);
    QNetworkReply *reply = m_manager->get(request);
    httprequest::abortAfter(reply, m_timeoutMs);
    return reply;
}

void SyncHttp::getMd5Http(const QString &folder)
{
    const QUrl url = syncrequests::md5Url(m_serverBase, folder);
    log(QStringLiteral("Requestmd5 urlCMD") + url.toString());
    // One answer at a time: a request still out is given up, so its late
    // answer cannot take the new request's place.
    httprequest::cancel(m_md5Reply, this);
    m_md5Answer.clear();
    m_md5Reply = send(url, true);
    connect(m_md5Reply, &QNetworkReply::finished, this, &SyncHttp::requestmd5);
    m_md5Pending = true;
}

// The flag is set before the reply is checked, so even a stale or unknown reply sets it to 1.
void SyncHttp::requestmd5()
{
    m_FLAG_FichierOK = 1;
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A reply that is no longer the current one, or one arriving when nothing is pending, is only
    // freed. Its answer never reaches the lists or m_md5Answer.
    if (!m_md5Pending || !reply || reply != m_md5Reply) {
        log(QStringLiteral("Requestmd5 Fatal error"));
        if (reply)
            reply->deleteLater();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        m_md5Answer = reply->errorString();
        log(QStringLiteral("Requestmd5 ERROR: ") + m_md5Answer);
        if (m_md5Answer.contains(kNetworkDisabled))
            companion::appendCommand(QStringLiteral("ERRORMESSAGE: ") + kNetworkDisabled);
        // Keeps the positions of the following answers.
        m_checksumPlayer->append(syncrequests::md5Placeholder());
    } else {
        const QByteArray body = reply->readAll();
        log(QStringLiteral("Requestmd5 Recept Json:") + QString::fromUtf8(body));
        int members = 0;
        const QString md5 = syncrequests::md5FromAnswer(body, &members);
        log(QStringLiteral("jo size: ") + QString::number(members));
        log(QStringLiteral("md5Player: ") + md5);
        m_md5Answer = md5;
        m_checksumPlayer->append(md5);
        // With no playlist installed, each answered MD5 also adds a blank entry. A failed answer
        // adds nothing here, only the placeholder above.
        if (m_currentNamePlayList2->isEmpty())
            m_md5CurrentParam2->append(QStringLiteral(" "));
    }
    // The reply is disconnected and released, and pending is cleared, before md5Handled. A slot
    // reacting to the signal therefore sees the lists already updated and may send the next
    // request at once.
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    m_md5Reply = nullptr;
    m_md5Pending = false;
    emit md5Handled();
}

void SyncHttp::getDateTimeHttp()
{
    // The state returns to pending on every send. The deadline is counted from the send time, for
    // example a send at 22:40 gives 03:00 the next day.
    m_clockState = ClockPending;
    m_clockDeadline = syncrequests::clockDeadline(korvo::now());
    const QUrl url = syncrequests::dateTimeUrl(classVersion::NomDeDomaineDateTime());
    log(QStringLiteral("urlCMD") + url.toString());
    // This reply is not tracked, unlike the MD5 reply. If the method is called twice, each reply
    // is handled on its own when it finishes.
    QNetworkReply *reply = send(url, false);
    connect(reply, &QNetworkReply::finished, this, &SyncHttp::requestDateTime);
}

void SyncHttp::requestDateTime()
{
    log(QStringLiteral("requestDateTime"));
    m_FLAG_FichierOK = 1;
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Scheduled before any check, so the reply is freed on every return path below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        log(QStringLiteral("ERROR: requestDateTime") + reply->errorString());
        emit clockHandled();
        return;
    }
    // The device time is taken on arrival, not at send. It is also the time that currentTime
    // reports.
    const QDateTime now = korvo::now();
    m_currentTime = now.time();
    const QByteArray body = reply->readAll();
    log(QStringLiteral("Recept Date Time Json:") + QString::fromUtf8(body));
    const syncrequests::ServerClock server = syncrequests::parseServerClock(body);
    if (!server.isValid()) {
        // Not an answer: the power schedule still sees an unanswered clock.
        log(QStringLiteral("requestDateTime: date ou heure illisible"));
        emit clockHandled();
        return;
    }
    // Marked as answered even when the clock is wrong, because the server did reply with a
    // readable date and time.
    m_clockState = ClockAnswered;
    log(QStringLiteral("timeNextFive:") + m_currentTime.addSecs(300).toString());
    log(QStringLiteral("timebeforeFive:") + m_currentTime.addSecs(-300).toString());
    if (!syncrequests::clockIsRight(now, server)) {
        log(QStringLiteral("MAJ DATE & HOUR:"));
        // Only the Linux kinds that setsSystemClock accepts get the command, and it is built from
        // the parsed date and time only.
        if (syncrequests::setsSystemClock(classVersion::System()))
            emit signalSystemCommand(syncrequests::clockCommand(server.date, server.time));
    }
    emit clockHandled();
}

void SyncHttp::deleteFileHttp(const QString &path)
{
    // The flag is 0 while a delete runs. Only an MD5 or clock answer sets it back to 1.
    m_FLAG_FichierOK = 0;
    const QUrl url = syncrequests::deleteUrl(m_serverBase, path);
    log(QStringLiteral("urlSpec:") + url.toString());
    QNetworkReply *reply = send(url, true);
    // The answer is not read; a failure or a passed deadline is logged.
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok)
            log(QStringLiteral("deleteFileHttp ERROR: ") + reply->errorString());
        reply->deleteLater();
        emit deleteHandled(ok);
    });
}
