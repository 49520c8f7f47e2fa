#include "playerwatchdog.h"

#include "classversion.h"
#include "seams.h"

#include <QDebug>

bool PlayerWatchdog::restartsOnThisPlatform()
{
    return classVersion::System() == QLatin1String("windows")
        || korvo::productType() == QLatin1String("dedevuvuz-stft-hawk");
}

PlayerWatchdog::Verdict PlayerWatchdog::read(const QString &counterText, bool canRestart)
{
    qDebug().noquote() << QStringLiteral("Counter watchdog=") + counterText + QStringLiteral(" Tentative=")
            + QString::number(m_unchanged);
    const int value = counterText.trimmed().toInt();
    if (value != m_last) {
        m_last = value;
        m_unchanged = 0;
        return Moving;
    }
    ++m_unchanged;
    if (m_unchanged <= unchangedLimit)
        return Unchanged;
    m_unchanged = 0;
    if (!canRestart)
        return Unchanged;
    ++m_restarts;
    return Restart;
}
