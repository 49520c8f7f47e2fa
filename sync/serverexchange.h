#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What the device sends into its folder on the management server, and the
// status it reports there.
namespace serverexchange {

// One upload into the device folder: the name it gets on the server, the
// local file, and whether that path is under the data folder (0) or taken
// as it is (1).
struct UploadTarget
{
    QString nameOnServer;
    QString path;
    int typePath = 0;
    bool isValid() const { return !path.isEmpty(); }
};

// Codes of the uploads asked for by sync commands and the update cycle.
enum UploadRequest { NoUpload = 0, EventLog = 1, BoxFile = 2, SyncLog = 3, PlayingLog = 4, NamedFile = 5,
                     DebugLog = 7 };

UploadTarget statusUpload();
// The upload of a request on `today`; `argument` names the file of request 5.
// Invalid for a code without an upload, and for a named file that is not a
// plain relative name of the data folder.
UploadTarget forRequest(int request, const QDate &today, const QString &argument);
// A configuration file under its device path, sent from `localPath`.
UploadTarget configurationFile(const QString &devicePath, const QString &localPath);

// The values of the status file, in the order of its keys.
struct StatusValues
{
    int state = 0;
    QString empreinte;
    QString playListName;
    int screen = 0;
    QString temp;
    QString disk;
    int width = 0;
    int height = 0;
    QString system;
    QString systemVersion;
    QString boxVersion;
    QString usb;
    int bytesPerSecond = 0;
    QString ram;
    QString ip;
    QString mac;
};
QStringList statusList(const StatusValues &values);

// More than 150000 open files on a Raspberry Pi: the program restarts.
bool tooManyOpenFiles(const QString &lsof, const QString &system);

} // namespace serverexchange
