/*
 * Appends timestamped lines to the program's text logs and rewrites the FTP status file, each call
 * opening and closing its own file. A failed open or write is reported through logWriteError, not
 * to the caller. Daily and event file names take their date from korvo::now(), so a day's lines
 * gather in one file, and starting a new event file sweeps out old ones.
 */
#include "logs.h"

#include "clock.h"
#include "datapath.h"
#include "seams.h"
#include "settingsfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

using korvo::settingsfile::logWriteError;

// With textMode false the file opens without QIODevice::Text, so a "\n" in the line reaches the
// disk unchanged instead of becoming CR LF on Windows. The stream is declared after the file, so
// it is destroyed, and flushes, before the file closes.
bool appendText(const QString &path, const QString &line, bool textMode = true)
{
    QFile file(path);
    if (!file.open(textMode ? QIODevice::Append | QIODevice::Text : QIODevice::Append))
        return false;
    QTextStream out(&file);
    out << line;
    return true;
}

void removeOldEventFiles(const QDateTime &now)
{
    const QString folder = dataPath(QString());
    QDir dir(folder);
    if (!dir.exists())
        qWarning() << "Le répertoire spécifié n'existe pas.";
    const QFileInfoList files = dir.entryInfoList(QStringList() << QStringLiteral("QEvents-*"), QDir::Files);
    for (const QFileInfo &info : files) {
        // daysTo counts calendar days from the modification date: a file last changed on the 1st
        // is removed from the 9th on (8 days) but kept on the 8th (7 days).
        if (info.lastModified().date().daysTo(now.date()) > 7) {
            if (!QFile::remove(info.absoluteFilePath()))
                qWarning() << "Impossible de supprimer le fichier" << info.absoluteFilePath();
        }
    }
}

} // namespace

void writeDailyLog(const QString &folder, const QString &prefix, const QString &text, DailyLogStyle style)
{
    const QDateTime now = korvo::now();
    // The folder is joined without a separator, so it must end with one: folder "logs/" and prefix
    // "Player" give "logs/Player-yy-MM-dd.txt".
    const QString path = folder + prefix + '-' + now.toString(QStringLiteral("yy-MM-dd")) + QStringLiteral(".txt");
    const QString time = now.toString(QStringLiteral("hh:mm:ss"));
    bool written;
    if (style == DailyLogStyle::Service) {
        // The line end is written as is: the same bytes whatever the build's text mode does.
        const QString end = korvo::productType() == QLatin1String("windows") ? QStringLiteral("\r\n") : QStringLiteral("\n");
        written = appendText(path, QStringLiteral(" [ti] ") + time + QStringLiteral(" [ui] ") + text + end, false);
    } else {
        written = appendText(path, QStringLiteral("**") + time + QStringLiteral("** ") + text + '\n');
    }
    if (!written)
        logWriteError(path);
}

void writeEvent(const QString &text)
{
    const QDateTime now = korvo::now();
    const QString path = dataPath(QStringLiteral("QEvents-") + now.toString(QStringLiteral("yy-MM-dd")) + QStringLiteral(".txt"));
    if (!QFileInfo::exists(path))
        removeOldEventFiles(now);
    // The timestamp is followed directly by the text, with no space between them.
    if (!appendText(path, QStringLiteral("[ti]") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + text + '\n'))
        logWriteError(path);
}

void writeUiLog(const QString &name, const QString &text)
{
    QFile file(dataPath(QStringLiteral("DATA/LOG/") + name));
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        logWriteError(QStringLiteral("DATA/LOG/"));
        return;
    }
    // The size is taken after opening for append, before this line is added, so a file at 100000
    // bytes still gets one more line and can end above the limit.
    if (file.size() < 100001) {
        QTextStream out(&file);
        out << korvo::now().toString(QStringLiteral("yyyy-MM-dd | hh:mm:ss")) << " [ui] " << text << "\r\n";
        return;
    }
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.close();
}

const QStringList &ftpStatusKeys()
{
    static const QStringList keys = {
        QStringLiteral("STATE"), QStringLiteral("EMPREINTE"), QStringLiteral("PlayListName"),
        QStringLiteral("SCREEN"), QStringLiteral("TMP"), QStringLiteral("DSK"), QStringLiteral("RES"),
        QStringLiteral("SYS"), QStringLiteral("VER"), QStringLiteral("BOX"), QStringLiteral("USB"),
        QStringLiteral("CONNECTIONSPEED"), QStringLiteral("RAM"), QStringLiteral("IP"), QStringLiteral("MAC"),
    };
    return keys;
}

void writeFtpStatus(const QStringList &values)
{
    QString text = QStringLiteral("CONNECT=\"") + korvo::now().toString(QStringLiteral("yyyy-MM-dd | hh:mm:ss")) + QStringLiteral("\"\r\n");
    const QStringList &keys = ftpStatusKeys();
    // values.value(i) gives an empty text past the end of the list, so a shorter list still writes
    // all 15 keys with "" values; extra values are ignored.
    for (int i = 0; i < keys.size(); ++i)
        text += keys.at(i) + QStringLiteral("=\"") + values.value(i) + QStringLiteral("\"\r\n");
    // Written beside and renamed over the old file: the server never collects
    // a half-written status after a power cut.
    if (!korvo::settingsfile::writeFileAtomically(dataPath(QStringLiteral("DATA/LOG/ftp-status.orvik")), text.toLocal8Bit()))
        logWriteError(QStringLiteral("DATA/LOG/"));
}
