/*
 * Maps the device's upload requests, its status values and its open-file count to what is sent
 * into its folder on the management server. Each upload is returned by value as an UploadTarget,
 * and an empty path (the default) stands for "nothing to send", which isValid reports to the
 * caller.
 */
#include "serverexchange.h"

#include "platform.h"
#include "seams.h"

#include <QDebug>

namespace serverexchange {

UploadTarget statusUpload()
{
    return {QStringLiteral("STATUS.orvik"), QStringLiteral("DATA/LOG/") + QStringLiteral("ftp-status.orvik"), 0};
}

UploadTarget forRequest(int request, const QDate &today, const QString &argument)
{
    // Two-digit year, month and day, so each day's log gets its own name on the server and
    // locally.
    const QString day = today.toString(QStringLiteral("yy-MM-dd"));
    switch (request) {
    case EventLog:
        return {QStringLiteral("EVENTS.orvik"), QStringLiteral("DATA/LOG/") + QStringLiteral("Events.orvik"), 0};
    case BoxFile:
        return {QStringLiteral("BOX.orvik"), QStringLiteral("DATA/BOX.orvik"), 0};
    case SyncLog:
        // The server name has no dash after the prefix, while the local name keeps it: "Fendra" +
        // day against "DATA/LOG/Fendra-" + day.
        return {QStringLiteral("Fendra") + day + QStringLiteral(".txt"),
                QStringLiteral("DATA/LOG/Fendra-") + day + QStringLiteral(".txt"), 0};
    case PlayingLog:
        return {QStringLiteral("VarnelingLive.txt"), QStringLiteral("DATA/LOG/PlayingLive.txt"), 0};
    case NamedFile:
        // The name comes from the server: only a file of the data folder
        // may leave the device this way.
        if (!korvo::isSafeRelativeName(argument)) {
            qDebug().noquote() << "INDIC_COMMAND UPLOADFILE refusé, nom de fichier non admis";
            return {};
        }
        // The server name is the day followed by the last path segment only: an argument
        // "LOG/a.txt" is sent from "LOG/a.txt" under the name day + "a.txt".
        return {day + argument.section(QLatin1Char('/'), -1), argument, 0};
    case DebugLog: {
        const QString name = QStringLiteral("Qdebug-") + day + QStringLiteral(".txt");
        return {name, name, 0};
    }
    default:
        return {};
    }
}

UploadTarget configurationFile(const QString &devicePath, const QString &localPath)
{
    // The copy keeps the caller's string unchanged; "/etc/x/y.conf" becomes "-etc-x-y.conf" on the
    // server, and typePath 1 makes the local path count as it is.
    return {QString(devicePath).replace(QLatin1Char('/'), QLatin1Char('-')), localPath, 1};
}

QStringList statusList(const StatusValues &v)
{
    return {QString::number(v.state),
            v.empreinte,
            v.playListName,
            QString::number(v.screen),
            v.temp,
            v.disk,
            QString::number(v.width) + QLatin1Char('x') + QString::number(v.height),
            v.system,
            v.systemVersion,
            v.boxVersion,
            v.usb,
            QString::number(v.bytesPerSecond / 1000),
            v.ram,
            v.ip,
            v.mac};
}

bool tooManyOpenFiles(const QString &lsof, const QString &system)
{
    // Text that is not a number converts to 0, so unreadable output never reaches the 150000
    // limit.
    return isRaspberryKind(system) && lsof.toLongLong() > 150000;
}

} // namespace serverexchange
