#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QUrl>

// The synchronisation window's own small requests to the management server
// and to the date-and-time server: how each is written and how its answer is
// read. The companion service sends the same remote delete. No network here.
namespace syncrequests {

// The management server's script folder: the edition's domain + "zembo/".
QString defaultServerBase();

// serverBase + "json_Cmd.php" asking for the MD5 of a folder's player file.
QUrl md5Url(const QString &serverBase, const QString &folder);
// serverBase + "json_Cmd.php" deleting a file of the server. The path is one
// percent-encoded query item: "#", "&", "+" and blanks stay part of it.
QUrl deleteUrl(const QString &serverBase, const QString &path);
// The date-and-time server's script.
QUrl dateTimeUrl(const QString &dateTimeBase);

// The "md5" member of an MD5 answer; "" when absent or not text. `members`
// receives the number of members of the object (0 for what is no object).
QString md5FromAnswer(const QByteArray &body, int *members = nullptr);

// Stands in the checksum list for an MD5 request that failed, so that the
// following answers keep their positions. Never a server MD5 (hex digits).
QString md5Placeholder();
bool isMd5Placeholder(const QString &entry);

// The date and time of a clock answer: characters 1 to 10 "yyyy-MM-dd",
// characters 12 to 19 "hh:mm:ss". Invalid when either does not parse.
struct ServerClock
{
    QDate date;
    QTime time;
    bool isValid() const { return date.isValid() && time.isValid(); }
};
ServerClock parseServerClock(const QByteArray &body);

// True when the device's clock `now` is right: the same date as the server and
// at most `toleranceSecs` away from its time (bounds included).
bool clockIsRight(const QDateTime &now, const ServerClock &server, int toleranceSecs = 300);

// "sudo date -s yyyy/MM/dd;sudo date -s hh:mm:ss", built from parsed values.
QString clockCommand(const QDate &date, const QTime &time);

// Systems whose clock this program sets ("raspbian", the Raspberry Pi kinds,
// "ubuntu", "dedevuvuz-stft-hawk").
bool setsSystemClock(const QString &system);

// The day after `sentAt`, at 03:00:00: past it, a clock never answered makes
// the power schedule restart the device.
QDateTime clockDeadline(const QDateTime &sentAt);

} // namespace syncrequests
