/*
 * Keeps a per-instance counter that each setWatchDog call raises and stores as the WATCHDOG
 * parameter of a fixed file, except on Android.
 */
#include "heartbeat.h"

#include "classversion.h"
#include "settings.h"

QString Heartbeat::fileName()
{
    return QStringLiteral("TEMP/WATCHDOG_KORVO.orvik");
}

void Heartbeat::setWatchDog()
{
    if (classVersion::System() == QLatin1String("android"))
        return;
    ++m_counter;
    setParam(QStringLiteral("WATCHDOG"), QString::number(m_counter), fileName());
}
