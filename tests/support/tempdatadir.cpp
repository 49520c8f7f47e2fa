/*
 * Sets up a fake device tree in a temporary directory, points the program's seam environment
 * variables and platform global at it, and undoes all of it on destruction. Each variable's
 * earlier value, and whether it was set at all, is recorded only on its first change, so repeated
 * setEnv calls still restore the original. Every change reloads the seams, so code under test sees
 * it at once.
 */
#include "tempdatadir.h"

#include "classversion.h"
#include "clock.h"
#include "seams.h"
#include "startupvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempDataDir::TempDataDir(const QString &platform)
{
    // Saved before setPlatform overwrites the global, so the destructor can put the caller's value
    // back.
    m_savedSystem = classVersion::SYSTEM;
    QDir().mkpath(dataDir());
    QDir().mkpath(systemRoot());
    QDir().mkpath(appDir());
    setEnv("KORVO_DATA_DIR", dataDir());
    setEnv("KORVO_SYSTEM_ROOT", systemRoot());
    setEnv("KORVO_APP_DIR", appDir());
    setPlatform(platform);
    StartupValues::screenNumber = 0;
}

TempDataDir::~TempDataDir()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        // A variable that was unset before is unset again, rather than set to an empty value.
        if (m_wasSet.value(it.key()))
            qputenv(it.key().constData(), it.value());
        else
            qunsetenv(it.key().constData());
    }
    // Reloaded after the environment is restored, so the seams stop pointing into the temporary
    // directory, which m_dir deletes after this body runs.
    korvo::reloadSeams();
    korvo::resetClock();
    classVersion::SYSTEM = m_savedSystem;
    StartupValues::screenNumber = 0;
}

QString TempDataDir::dataDir() const { return m_dir.path() + QStringLiteral("/data/"); }
QString TempDataDir::systemRoot() const { return m_dir.path() + QStringLiteral("/root"); }
QString TempDataDir::appDir() const { return m_dir.path() + QStringLiteral("/app"); }

QString TempDataDir::dataFile(const QString &name) const
{
    const QString path = dataDir() + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString TempDataDir::systemFile(const QString &absolutePath) const
{
    // Both "/etc/x" and "etc/x" map to "<temp>/root/etc/x".
    const QString path = absolutePath.startsWith('/') ? systemRoot() + absolutePath : systemRoot() + '/' + absolutePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

void TempDataDir::writeFile(const QString &path, const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray TempDataDir::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TempDataDir::remember(const char *name)
{
    // Only the first call records anything; later calls would otherwise save this fixture's own
    // values instead of the original ones.
    if (m_saved.contains(name))
        return;
    m_wasSet.insert(name, qEnvironmentVariableIsSet(name));
    m_saved.insert(name, qgetenv(name));
}

void TempDataDir::setEnv(const char *name, const QString &value)
{
    remember(name);
    // An empty value unsets the variable instead of setting it to an empty string.
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value.toLocal8Bit());
    korvo::reloadSeams();
}

void TempDataDir::setPlatform(const QString &platform)
{
    setEnv("KORVO_PLATFORM", platform);
    classVersion::SYSTEM = platform;
}
