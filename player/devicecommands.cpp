/*
 * Starts device commands as external processes and logs each one through commandLine. setAlpha and
 * setBrightness reuse the single alpha process handed in at construction. run creates a new
 * process for every call, and that process deletes itself once it finishes or fails to start.
 * installedProgram gives the path that is actually started, while the log shows the installation
 * path.
 */
#include "devicecommands.h"

#include "playertext.h"
#include "seams.h"

#include <QProcess>

DeviceCommands::DeviceCommands(QProcess *alphaProcess, QObject *parent)
    : QObject(parent)
    , m_alpha(alphaProcess)
{
}

QString DeviceCommands::commandLine(const QString &program, const QStringList &arguments)
{
    // For ("a", {"b", "c"}) this gives "a b c". Arguments that contain spaces are not quoted, so
    // the text is only fit for the log.
    return (QStringList{program} + arguments).join(QLatin1Char(' '));
}

QString DeviceCommands::installedProgram(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? korvo::systemPath(path) : path;
}

void DeviceCommands::setAlpha(int alpha)
{
    const QStringList arguments{QStringLiteral("setalpha"), QString::number(alpha)};
    playertext::log(QStringLiteral("slotActions-->") + commandLine(devicepaths::dbusControl, arguments));
    // A previous call gets up to m_alphaWaitMs (500 ms by default) to end, and is killed only if
    // it is still running. QProcess does not start while the process is already running.
    if (m_alpha->state() != QProcess::NotRunning && !m_alpha->waitForFinished(m_alphaWaitMs)) {
        // A stuck previous call must not swallow the new alpha.
        m_alpha->kill();
        m_alpha->waitForFinished(100);
    }
    m_alpha->start(installedProgram(devicepaths::dbusControl), arguments);
}

void DeviceCommands::setBrightness(int luminosite)
{
    const int alpha = alphaOf(luminosite);
    playertext::log(QStringLiteral("Valeur Luminosite convertie : ") + QString::number(alpha));
    setAlpha(alpha);
}

void DeviceCommands::run(const QString &program, const QStringList &arguments, int waitStartMs)
{
    playertext::log(QStringLiteral("slotActions-->") + commandLine(program, arguments));
    auto *process = new QProcess(this);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(installedProgram(program), arguments);
    if (waitStartMs > 0)
        process->waitForStarted(waitStartMs);
}

QString dbusVolume(int volume)
{
    return QString::number(volume / 100.0, 'f', 2);
}
