/*
 * Builds a tar archive by writing each file into a temporary "content" folder, running the system
 * tar on it and reading the result back; any failed step returns empty bytes.
 */
#include "tararchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

QByteArray tarArchive(const QString &workFolder, const QList<QPair<QString, QByteArray>> &files)
{
    // The temporary folder and everything in it is deleted when dir goes out of scope, after the
    // archive bytes have been read.
    QTemporaryDir dir(workFolder + QStringLiteral("/tar-XXXXXX"));
    if (!dir.isValid())
        return QByteArray();
    const QString folder = dir.filePath(QStringLiteral("content"));
    QDir().mkpath(folder);
    QStringList names;
    for (const auto &file : files) {
        QFile out(folder + QLatin1Char('/') + file.first);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size())
            return QByteArray();
        names << file.first;
    }
    const QString archive = dir.filePath(QStringLiteral("archive.tar"));
    QProcess tar;
    // -C makes tar store each name relative to the content folder, exactly as given in files.
    tar.start(QStringLiteral("tar"), QStringList{"-cf", archive, "-C", folder} + names);
    if (!tar.waitForFinished(30000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return QByteArray();
    QFile in(archive);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
