/*
 * Stops an outside video player process whose number sits in a pid file, but only on the
 * raspberry4 system. It first checks that the file is a regular file and not a link, that its
 * first line is 1 to 10 digits, that the number is above 1, and that /proc names the process as
 * one of the expected programs. The kill itself goes through SystemCommands as a sudo command.
 * slotMousePosition is the trigger on one marque: each pointer move tries the stop, then makes
 * sure the override cursor is an arrow.
 */
#include "videoprocessstop.h"

#include "classversion.h"
#include "devicesettings.h"
#include "seams.h"
#include "systemcommands.h"

#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

// noquote stops qDebug from adding quotes and escapes around the QString text, so log lines read
// as written.
void log(const QString &text)
{
    qDebug().noquote() << text;
}

void warn(const QString &text)
{
    qWarning().noquote() << text;
}

// The process's program name, "" when there is no such process.
QString programOf(const QString &pid)
{
    QFile comm(korvo::systemPath(QStringLiteral("/proc/") + pid + QStringLiteral("/comm")));
    if (!comm.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Only the first line is read, and trimmed drops the newline the kernel ends comm with, so the
    // name compares equal to entries of expectedPrograms.
    return QString::fromLocal8Bit(comm.readLine()).trimmed();
}

} // namespace

VideoProcessStop::VideoProcessStop(SystemCommands *commands, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
{
}

QString VideoProcessStop::pidFile()
{
    return QStringLiteral("/tmp/video_pid");
}

QStringList VideoProcessStop::expectedPrograms()
{
    // The list is split with empty parts skipped, then each name is trimmed: " mpv , vlc,," gives
    // {"mpv", "vlc"}.
    const QString names = deviceSetting(QStringLiteral("VIDEO_PROCESS_NAMES"), QStringLiteral("omxplayer.bin,omxplayer,vlc,mpv"));
    QStringList list;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << name.trimmed();
    return list;
}

void VideoProcessStop::stopVideoProcess()
{
    // Every other system returns at once and never touches the pid file.
    if (classVersion::System() != QLatin1String("raspberry4"))
        return;
    const QString path = korvo::systemPath(pidFile());
    // /tmp is writable by anyone: a link could aim the kill anywhere.
    const QFileInfo info(path);
    QFile file(path);
    // isSymLink is tested on the path itself and isFile must also hold, so a directory, a device
    // or a missing file is refused before open; every one of these failures gives the same
    // warning.
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warn(QStringLiteral("Impossible d'ouvrir /tmp/video_pid"));
        return;
    }
    // Only a bounded part of the first line is read, so a large file is never loaded whole.
    const QString line = QString::fromLocal8Bit(file.readLine(64)).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    bool ok = false;
    const qint64 pid = line.toLongLong(&ok);
    // The pattern admits only plain ASCII digits, which refuses signs, inner spaces and hex forms;
    // toLongLong's ok remains as a second check, and ten digits always fit in qint64.
    if (line.isEmpty() || !digits.match(line).hasMatch() || !ok) {
        warn(QStringLiteral("PID vide trouvé dans /tmp/video_pid"));
        return;
    }
    // "0001" passes the digit test but parses to 1, so both 0 and 1 are refused here.
    if (pid <= 1) {
        warn(QStringLiteral("PID refusé dans /tmp/video_pid: ") + line);
        return;
    }
    // Re-formatting the number turns "00042" into "42" for both the /proc lookup and the kill
    // argument.
    const QString number = QString::number(pid);
    const QString program = programOf(number);
    // A process that has already gone gives an empty name, and the warning then leaves out the
    // bracketed name.
    if (!expectedPrograms().contains(program)) {
        warn(QStringLiteral("Le PID de /tmp/video_pid n'est pas un lecteur vidéo: ") + number
             + (program.isEmpty() ? QString() : QStringLiteral(" (") + program + QLatin1Char(')')));
        return;
    }
    // run's result is not read, so both log lines below are written whatever the command's
    // outcome.
    m_commands->run(QStringLiteral("sudo"), {QStringLiteral("kill"), number}, 100);
    log(QStringLiteral("sudo kill ") + number);
    log(QStringLiteral("Processus vidéo arrêté avec PID:") + number);
}

void VideoProcessStop::slotMousePosition(int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    if (classVersion::Marque() != QLatin1String("LUMEO"))
        return;
    // The whole check chain runs on every move; once the player is gone, later moves stop at one
    // of its checks.
    stopVideoProcess();
    // The override cursor is a stack: pushed once, never once per move.
    const QCursor *current = QGuiApplication::overrideCursor();
    // changeOverrideCursor replaces the top entry in place, so this code never leaves more than
    // one entry on the stack.
    if (!current)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    else if (current->shape() != Qt::ArrowCursor)
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
}
