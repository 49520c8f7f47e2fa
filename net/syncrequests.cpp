/*
 * Builds the URLs of the window's management-server script and date-time script, and reads their
 * answers. Script URLs are made by scriptUrl, which percent-encodes each item. The clock helpers
 * parse a fixed-position answer and compare it with the device clock within a tolerance. They also
 * write the shell command that sets the clock and compute the deadline used when no answer ever
 * comes.
 */
#include "syncrequests.h"

#include "classversion.h"
#include "platform.h"
#include "serverurls.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace syncrequests {

namespace {

const QString kScript = QStringLiteral("json_Cmd.php");

// Every value is fully percent-encoded but for "/" (PHP reads "+" as a blank,
// "#" would end the query and "&" would start another item).
QUrl scriptUrl(const QString &serverBase, const QList<QPair<QString, QString>> &items)
{
    QStringList query;
    for (const auto &item : items)
        query << serverurls::pathSegment(item.first) + QLatin1Char('=') + serverurls::queryFolder(item.second);
    // The base is read tolerantly, but the query is already encoded. Strict mode keeps it exactly
    // as built rather than re-encoding it.
    QUrl url(serverBase + kScript, QUrl::TolerantMode);
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

} // namespace

QString defaultServerBase()
{
    return classVersion::NomDeDomaine() + QStringLiteral("zembo/");
}

QUrl md5Url(const QString &serverBase, const QString &folder)
{
    return scriptUrl(serverBase, {{QStringLiteral("Cmd_Php"), QStringLiteral("GET_MD5")},
                                  {QStringLiteral("PathDir"), folder},
                                  {QStringLiteral("CHK"), QStringLiteral("5")}});
}

QUrl deleteUrl(const QString &serverBase, const QString &path)
{
    return scriptUrl(serverBase, {{QStringLiteral("Cmd_Php"), QStringLiteral("DELETE_FILE")},
                                  {QStringLiteral("PathFile"), path}});
}

QUrl dateTimeUrl(const QString &dateTimeBase)
{
    return QUrl(dateTimeBase + QStringLiteral("zembo/getDateTimeJson.php"), QUrl::TolerantMode);
}

QString md5FromAnswer(const QByteArray &body, int *members)
{
    // A body that is not a JSON object yields an empty object. The result is then 0 members and an
    // empty md5.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (members)
        *members = object.size();
    return object.value(QStringLiteral("md5")).toString();
}

QString md5Placeholder()
{
    return QStringLiteral("#MD5-ERROR#");
}

bool isMd5Placeholder(const QString &entry)
{
    return entry == md5Placeholder();
}

ServerClock parseServerClock(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    ServerClock clock;
    // Positions are fixed: character 0 is skipped, 1 to 10 hold the date, 11 is skipped, and 12 to
    // 19 hold the time. Any other layout leaves the date or time invalid.
    clock.date = QDate::fromString(text.mid(1, 10), QStringLiteral("yyyy-MM-dd"));
    clock.time = QTime::fromString(text.mid(12, 8), QStringLiteral("hh:mm:ss"));
    return clock;
}

bool clockIsRight(const QDateTime &now, const ServerClock &server, int toleranceSecs)
{
    // A different date is never right. For example, 23:59:58 on the device against 00:00:01 the
    // next day on the server counts as wrong.
    if (!server.isValid() || server.date != now.date())
        return false;
    // On the same date the plain distance is the true one: two times at the
    // two ends of one day are a day apart, not a few minutes.
    const int distance = qAbs(now.time().secsTo(server.time));
    // With the default of 300 seconds, 10:00:00 against 10:05:00 is right (300 s). Against
    // 10:05:01 it is wrong (301 s).
    return distance <= toleranceSecs;
}

QString clockCommand(const QDate &date, const QTime &time)
{
    return QStringLiteral("sudo date -s ") + date.toString(QStringLiteral("yyyy/MM/dd"))
        + QStringLiteral(";sudo date -s ") + time.toString(QStringLiteral("hh:mm:ss"));
}

bool setsSystemClock(const QString &system)
{
    return isLinuxKind(system);
}

QDateTime clockDeadline(const QDateTime &sentAt)
{
    // The deadline is always 03:00 of the following day, whatever the time of sending.
    return QDateTime(sentAt.date().addDays(1), QTime(3, 0, 0));
}

} // namespace syncrequests
