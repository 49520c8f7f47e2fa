/*
 * Drives the process of one player slot: it starts the player with a bounded wait, sends keys,
 * runs the quit sequence, and logs the slot's status under its own name on each change.
 */
#include "videoslot.h"

#include <QDebug>
#include <QProcess>

namespace {

QString statusName(int status)
{
    // Any value other than the three named ones is logged as STOPVIDEO.
    switch (status) {
    case PAUSEVIDEO: return QStringLiteral("PAUSEVIDEO");
    case PAUSEVIDEOOK: return QStringLiteral("PAUSEVIDEOOK");
    case PLAYVIDEO: return QStringLiteral("PLAYVIDEO");
    default: return QStringLiteral("STOPVIDEO");
    }
}

} // namespace

VideoSlot::VideoSlot(int number, QProcess *process)
    : m_number(number), m_process(process)
{
}

bool VideoSlot::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

void VideoSlot::quit()
{
    if (!isRunning())
        return;
    // The flag stays up across write, close and kill, so that code run while the process ends sees
    // quitting() true. refused is cleared only when a running player was ended.
    m_quitting = true;
    m_process->write("q");
    m_process->close();
    m_process->kill();
    m_quitting = false;
    refused = false;
}

bool VideoSlot::start(const QString &program, const QStringList &arguments, int waitMs)
{
    // Drops half-read output of the previous player, so that it is never joined to the new one's
    // first line.
    lines.clear();
    m_process->start(program, arguments, QIODevice::ReadWrite);
    if (m_process->waitForStarted(waitMs))
        return true;
    qDebug().noquote() << QStringLiteral("qERROR: ") + program + QStringLiteral(" start\n");
    // The wait failed but the process is not NotRunning, so it is killed and awaited to leave the
    // slot free.
    if (isRunning()) {
        m_process->kill();
        m_process->waitForFinished(waitMs);
    }
    return false;
}

void VideoSlot::sendKey(const QByteArray &key)
{
    m_process->write(key);
}

void VideoSlot::setStatus(int status)
{
    m_status = status;
    // Slot 1 logs as "statusVideo", and any other number logs as "statusVideo2".
    const QString name = m_number == 1 ? QStringLiteral("statusVideo") : QStringLiteral("statusVideo2");
    qDebug().noquote() << QStringLiteral("*********************") + name + QStringLiteral("==") + statusName(status)
            + QStringLiteral("*********************************");
}
