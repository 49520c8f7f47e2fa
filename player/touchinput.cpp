/*
 * Builds the screen calls for touch web-app requests, and keeps the standby state that slows the
 * news refresh timer.
 */
#include "touchinput.h"

#include "pagescripts.h"
#include "screencalls.h"

#include <QTimer>

namespace touchinput {

QString tabletExitPage()
{
    return linkServerBase() + QStringLiteral("/zembo/exitTablette.html");
}

QmlCalls launchUrl(const QString &url, int tps, const QString &exitPage)
{
    if (url.isEmpty() || url == QLatin1String("NULL") || !url.contains(QLatin1String("http")))
        return {};
    QString timeout = QStringLiteral("5000");
    QString page = exitPage;
    if (tps > 0) {
        // qint64 keeps the milliseconds from overflowing int before they become text; tps 30 gives
        // "30000".
        timeout = QString::number(qint64(tps) * 1000);
        page = url;
    }
    QmlCalls calls{screencalls::showMusique(QStringLiteral("qrc:/images/Short.mp3")),
                   screencalls::showLocalSiteWebTactile(page, timeout)};
    if (tps > 0)
        calls.append(screencalls::startTactile());
    return calls;
}

} // namespace touchinput

PowerStatus::Change PowerStatus::set(int status, QTimer *newsRefresh)
{
    m_status = status;
    if (status == 1) {
        // The period is saved only when the timer is not already at one day, so a second standby
        // in a row does not overwrite it with the standby interval.
        if (newsRefresh->interval() != standbyRefreshMs)
            m_refreshPeriodMs = newsRefresh->interval();
        newsRefresh->setInterval(standbyRefreshMs);
        return Change::Standby;
    }
    if (status == 0) {
        if (m_refreshPeriodMs >= 0)
            newsRefresh->setInterval(m_refreshPeriodMs);
        return Change::Awake;
    }
    return Change::None;
}
