#include "heartbeat.h"

#include "classversion.h"
#include "settings.h"

#include <QTimer>

Heartbeat::Heartbeat(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &Heartbeat::setWatchDog);
    m_timer->start();
}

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
