/*
 * Polls the command file once a second for the player update flag and turns a set flag into a
 * signal. The flag is reset first, so one request gives one update.
 */
#include "updaterequest.h"

#include "settings.h"

#include <QDebug>
#include <QTimer>

namespace updaterequest {

bool take()
{
    const QString menu = getParam(QStringLiteral("#110#"), commandFile);
    // While the set-up menu request is pending, the update flag is left untouched and is read
    // again at the next tick.
    if (!menu.isEmpty() && menu != QLatin1String("0"))
        return false;
    if (getParam(QStringLiteral("#777#"), commandFile) != QLatin1String("2"))
        return false;
    if (!setParam(QStringLiteral("#777#"), QStringLiteral("0"), commandFile)) {
        qWarning().noquote() << "UpdateRequest: cannot reset #777# of" << commandFile;
        return false;
    }
    qDebug().noquote() << "UpdateRequest: player update asked";
    return true;
}

} // namespace updaterequest

UpdateRequestReader::UpdateRequestReader(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &UpdateRequestReader::read);
    m_timer->start();
}

void UpdateRequestReader::read()
{
    if (updaterequest::take())
        emit signalUpdatePlayer();
}
