/*
 * Reads the KORVO_ environment variables once into a shared Seams record and answers platform,
 * system-path and program-folder questions from it. seams() loads on its first call under a mutex,
 * and reloadSeams() reloads under the same lock. systemPath, productType and appDir all read
 * through seams(). isSafeRelativeName reads no seam and judges a name only by its characters and
 * path segments.
 */
#include "seams.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

namespace korvo {

namespace {

QMutex seamsLock;
Seams current;
bool loaded = false;

QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith('/'))
        path += '/';
    return path;
}

void load()
{
    // The data folder gets a trailing "/" so a file name can be appended directly; an unset
    // variable stays empty.
    current.dataDir = withSlash(qEnvironmentVariable("KORVO_DATA_DIR"));
    current.platform = qEnvironmentVariable("KORVO_PLATFORM");
    current.systemRoot = qEnvironmentVariable("KORVO_SYSTEM_ROOT");
    // Trailing slashes are stripped so root + "/etc/x" never holds "//"; a root of "/" becomes
    // empty and therefore means no prefix.
    while (current.systemRoot.endsWith('/'))
        current.systemRoot.chop(1);
    current.appDir = qEnvironmentVariable("KORVO_APP_DIR");
    // A lone "/" is kept, since stripping it would leave the empty string that means "not forced".
    while (current.appDir.size() > 1 && current.appDir.endsWith('/'))
        current.appDir.chop(1);
    loaded = true;
}

} // namespace

const Seams &seams()
{
    QMutexLocker lock(&seamsLock);
    if (!loaded)
        load();
    return current;
}

void reloadSeams()
{
    QMutexLocker lock(&seamsLock);
    load();
}

QString systemPath(const QString &absolutePath)
{
    const QString root = seams().systemRoot;
    if (root.isEmpty())
        return absolutePath;
    // With root "/tmp/r", "/etc/x" gives "/tmp/r/etc/x" and "C:/x" gives "/tmp/r/C:/x".
    return absolutePath.startsWith('/') ? root + absolutePath : root + '/' + absolutePath;
}

QString productType()
{
    const QString forced = seams().platform;
    if (!forced.isEmpty()) {
        if (forced == QLatin1String("raspberry3") || forced == QLatin1String("raspberry4"))
            return QStringLiteral("raspbian");
        return forced;
    }
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("debian")) {
        // On Debian the device-tree model file, looked up under the system root, separates a
        // Raspberry Pi from other machines.
        return QFileInfo::exists(systemPath(QStringLiteral("/sys/firmware/devicetree/base/model")))
            ? QStringLiteral("raspbian")
            : QStringLiteral("ubuntu");
    }
    return type;
}

QString appDir()
{
    const QString forced = seams().appDir;
    if (!forced.isEmpty())
        return forced;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

bool isSafeRelativeName(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (name.startsWith('/') || name.startsWith('\\'))
        return false;
    // Refuses any name whose second character is ":", such as "C:x".
    if (name.size() >= 2 && name.at(1) == ':')
        return false; // "C:..." drive path
    for (const QChar c : name) {
        if (c == '\n' || c == '\r' || c == QChar(0))
            return false;
    }
    // Backslashes count as separators here, so "a\..\b" is refused like "a/../b"; "..." or "a..b"
    // are still accepted.
    const QStringList segments = QString(name).replace('\\', '/').split('/');
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace korvo
