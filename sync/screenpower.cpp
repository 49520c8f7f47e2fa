/*
 * Switches the screen on or off with commands chosen by the exact name from
 * classVersion::System(), writes an event line through SystemCommands, and hides or shows a black
 * cover widget. On the Raspberry Pi kinds a CEC message is also piped into cec-client through the
 * window's shared QProcess. The process and the cover are held through QPointer, so a destroyed
 * one makes its step a no-op. SystemCommands is used without a check and must outlive this object.
 */
#include "screenpower.h"

#include "classversion.h"
#include "systemcommands.h"

#include <QDebug>
#include <QProcess>
#include <QWidget>

namespace {

void log(const QString &text)
{
    qDebug().noquote() << text;
}

const QString kTvService = QStringLiteral("/opt/vc/bin/tvservice");

bool isXrandrSystem(const QString &system)
{
    return system == QLatin1String("ubuntu") || system == QLatin1String("dedevuvuz-stft-hawk");
}

bool isPiKind(const QString &system)
{
    return system == QLatin1String("raspberry4") || system == QLatin1String("raspberry3");
}

} // namespace

ScreenPower::ScreenPower(SystemCommands *commands, QProcess *cecProcess, QWidget *blackCover, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_cec(cecProcess)
    , m_blackCover(blackCover)
{
}

void ScreenPower::sendCec(const QString &line)
{
    const QString command = QStringLiteral("echo '") + line + QStringLiteral("' | cec-client -s");
    // The command is logged even when no process is available to run it.
    log(command);
    if (!m_cec)
        return;
    // cec-client may hang without an adapter: a new message replaces the
    // stuck one rather than being refused by a running process.
    if (m_cec->state() != QProcess::NotRunning) {
        m_cec->kill();
        // At most 100 ms are spent waiting for the killed process before the new start.
        m_cec->waitForFinished(100);
    }
    m_cec->start(QStringLiteral("bash"), {QStringLiteral("-c"), command}, QIODevice::ReadWrite);
}

bool ScreenPower::StartHdmi()
{
    log(QStringLiteral("StartHdmi!!!"));
    m_commands->eventOrLine(QStringLiteral("[START HDMI]"), QString());
    const QString system = classVersion::System();
    // Any system name not matched here gets only the event line and the cover change, and both
    // methods return true in every case.
    if (system == QLatin1String("raspbian")) {
        m_commands->run(kTvService, {QStringLiteral("-p")}, 1000);
    } else if (isXrandrSystem(system)) {
        m_commands->SendSystemCommand(QStringLiteral("xrandr --output DP-1 --auto"));
        // For one brand and model, HDMI-1 is also reflected on x, the same mirror correction the
        // resolution repair applies.
        if (classVersion::Marque() == QLatin1String("LUMEO") && classVersion::Model() == QLatin1String("Quendril"))
            m_commands->SendSystemCommand(QStringLiteral("xrandr --output HDMI-1 --auto --reflect x"));
        else
            m_commands->SendSystemCommand(QStringLiteral("xrandr --output HDMI-1 --auto"));
        m_commands->SendSystemCommand(QStringLiteral("xrandr --output HDMI-2 --auto"));
    } else if (isPiKind(system)) {
        m_commands->SendSystemCommand(QStringLiteral("vcgencmd display_power 1"));
        sendCec(QStringLiteral("on 0.0.0.0"));
    }
    if (m_blackCover)
        m_blackCover->hide();
    return true;
}

bool ScreenPower::StopHdmi()
{
    log(QStringLiteral("StopHdmi!!!"));
    // Unlike StartHdmi, the stop event carries a text of its own.
    m_commands->eventOrLine(QStringLiteral("[STOP HDMI]"), QStringLiteral("Déclenchement STOPHDMI"));
    const QString system = classVersion::System();
    if (system == QLatin1String("raspbian")) {
        // tvservice -o turns the display off, the counterpart of -p in StartHdmi, with the same
        // 1000 ms limit.
        m_commands->run(kTvService, {QStringLiteral("-o")}, 1000);
    } else if (isXrandrSystem(system)) {
        m_commands->SendSystemCommand(QStringLiteral("xrandr --output DP-1 --off"));
        m_commands->SendSystemCommand(QStringLiteral("xrandr --output HDMI-1 --off"));
        m_commands->SendSystemCommand(QStringLiteral("xrandr --output HDMI-2 --off"));
    } else if (isPiKind(system)) {
        m_commands->SendSystemCommand(QStringLiteral("vcgencmd display_power 0"));
        sendCec(QStringLiteral("standby 0.0.0.0"));
    }
    if (m_blackCover)
        m_blackCover->show();
    return true;
}
