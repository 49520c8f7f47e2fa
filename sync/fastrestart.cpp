/*
 * Runs a restart as a count driven by a repeating timer. The tick that finds zero launches the
 * start script detached with argument 2 and starts the timer, each later tick counts up, and the
 * tick that finds five stops the timer and calls the quit function.
 */
#include "fastrestart.h"

#include "seams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QTimer>

FastRestart::FastRestart(QTimer *timer, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_quit([] { QCoreApplication::quit(); })
{
}

QString FastRestart::startScript()
{
    return QStringLiteral("/home/ZEMBO/Korvo.sh");
}

void FastRestart::slotFastRestartKorvo()
{
    qDebug().noquote() << QStringLiteral("indice_FastRestart") << indice_FastRestart;
    switch (indice_FastRestart) {
    case 0:
        // Without a new instance this one keeps playing rather than leave a
        // dark screen.
        if (!QProcess::startDetached(korvo::systemPath(startScript()), {QStringLiteral("2")})) {
            qDebug().noquote() << QStringLiteral("slotFastRestartKorvo: démarrage impossible de ") + startScript();
            break;
        }
        indice_FastRestart = 1;
        if (m_timer)
            m_timer->start();
        break;
    // Reached on the fifth tick after a successful launch, since the launch tick sets 1 and each
    // tick after it adds one.
    case 5:
        indice_FastRestart = 0;
        if (m_timer)
            m_timer->stop();
        m_quit();
        break;
    default:
        ++indice_FastRestart;
        break;
    }
}
