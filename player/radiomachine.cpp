/*
 * Drives the radio's stream player process through a step machine on the owner's timer. Step 0
 * terminates any running player. Step 1 makes sure the old one is gone and starts the configured
 * player with the stream address. Step 110 stops the radio for a stream video. onVideoName picks
 * the step when the slide changes. finished() and a failed start schedule a restart through the
 * single-shot m_restart timer, whose delay doubles up to maxRestartMs. m_active is true from a
 * successful start until the process ends or step 110 runs.
 */
#include "radiomachine.h"

#include "classversion.h"
#include "devicesettings.h"
#include "playertext.h"

#include <QProcess>
#include <QTimer>
#include <QUrl>

RadioMachine::RadioMachine(QProcess *process, QTimer *timer, QObject *parent)
    : QObject(parent)
    , m_process(process)
    , m_timer(timer)
    , m_restart(new QTimer(this))
{
    m_restart->setSingleShot(true);
    // The restart enters at step 0, so any leftover process is terminated before the next start.
    connect(m_restart, &QTimer::timeout, this, [this] {
        m_step = 0;
        m_timer->start();
    });
    m_restartDelayMs = firstRestartMs;
}

void RadioMachine::setUrlRadio(const QString &command)
{
    m_urlRadio = command;
    // A new command starts its back-off anew, not at the delay reached by the previous stream's
    // failures.
    m_restartDelayMs = firstRestartMs;
}

QString RadioMachine::streamUrl(const QString &command)
{
    const QStringList tokens = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        const QUrl url(token, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                || scheme == QLatin1String("rtsp")))
            return token;
    }
    return QString();
}

QStringList RadioMachine::player()
{
    const QString system = classVersion::System();
    QString builtIn = QStringLiteral("mpv --no-video");
    if (system == QLatin1String("windows"))
        builtIn = QStringLiteral("mpv.exe --no-video");
    // The setting replaces the whole default line and is split on spaces, so a program path cannot
    // hold a space.
    return deviceSetting(QStringLiteral("RADIO_PLAYER"), builtIn).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void RadioMachine::onVideoName(const QString &name)
{
    playertext::log(QStringLiteral("slotNomVideo=") + name);
    // A substring test: any name containing "http" or "rtsp" counts as a stream.
    const bool streamVideo = name.contains(QLatin1String("http")) || name.contains(QLatin1String("rtsp"));
    // While the radio plays, only a stream video acts (it stops the radio); other names leave
    // memNomVideo unchanged.
    if (m_active) {
        playertext::log(QStringLiteral("radioInprogress==true"));
        if (streamVideo) {
            memNomVideo = name;
            m_step = 110;
            m_timer->start();
        }
        return;
    }
    playertext::log(QStringLiteral("memNomVideo=") + memNomVideo);
    playertext::log(QStringLiteral("m_urlRadio=") + m_urlRadio);
    // A repeated name or an empty command leaves the radio as it is.
    if (!m_urlRadio.isEmpty() && name != memNomVideo) {
        memNomVideo = name;
        // A stream video keeps its own sound: the radio waiting for a
        // restart (or about to start) stays stopped until the next slide.
        m_step = streamVideo ? 110 : 0;
        m_restart->stop();
        m_timer->start();
    }
}

bool RadioMachine::restartPending() const
{
    return m_restart->isActive();
}

void RadioMachine::stop()
{
    playertext::log(QStringLiteral("Fermeture du Qprocess RADIO"));
    m_process->terminate();
}

void RadioMachine::step()
{
    switch (m_step) {
    case 0:
        stop();
        m_step = 1;
        break;
    case 1: {
        // waitForFinished blocks the event loop for up to 1 s.
        if (m_process->state() != QProcess::NotRunning) {
            // Still ending from step 0; it must go before the next start.
            m_process->kill();
            m_process->waitForFinished(1000);
        }
        const QString url = streamUrl(m_urlRadio);
        QStringList program = player();
        if (url.isEmpty() || program.isEmpty()) {
            playertext::log(QStringLiteral("Commande RADIO refusée (aucune adresse http, https ou rtsp): ")
                            + m_urlRadio);
        } else {
            const QString executable = program.takeFirst();
            // The address goes last, after the setting's fixed options.
            m_process->start(executable, program << url, QIODevice::ReadWrite);
            if (m_process->waitForStarted(1000)) {
                m_active = true;
                m_playing.start();
            } else {
                // No finished() follows a failed start: retry from here.
                playertext::log(QStringLiteral("Lancement RADIO impossible: ") + executable);
                m_playing.invalidate();
                scheduleRestart();
            }
        }
        // Step 100 falls to the default case on the next tick, which stops the timer and resets to
        // step 0.
        m_step = 100;
        break;
    }
    case 110:
        m_active = false;
        m_restart->stop();
        stop();
        m_timer->stop();
        m_step = 0;
        break;
    default:
        m_timer->stop();
        m_step = 0;
        break;
    }
}

void RadioMachine::output()
{
    playertext::log(QStringLiteral("Execute RADIO=") + QString::fromLocal8Bit(m_process->readAllStandardOutput()));
}

void RadioMachine::scheduleRestart()
{
    // With the defaults, successive failures wait 2000, 4000, 8000, 16000, 32000 ms, then 60000
    // each time. A failed start invalidates m_playing, so it keeps doubling. A run of at least
    // stableMs goes back to 2000.
    if (m_playing.isValid() && m_playing.elapsed() >= stableMs)
        m_restartDelayMs = firstRestartMs;
    playertext::log(QStringLiteral("Relance RADIO dans ") + QString::number(m_restartDelayMs) + QStringLiteral(" ms"));
    m_restart->start(m_restartDelayMs);
    m_restartDelayMs = std::min(m_restartDelayMs * 2, maxRestartMs);
}

void RadioMachine::finished()
{
    playertext::log(QStringLiteral("Execute Radio->Finished"));
    // A process that ended after being stopped on purpose (step 0 or 110 ran while not active) is
    // not restarted.
    if (!m_active)
        return;
    m_active = false;
    // A stream video's stop is already under way: the player must not
    // start again over it.
    if (m_step == 110)
        return;
    m_step = 0;
    scheduleRestart();
}
