/*
 * Runs a flame script change as a state machine, advanced by step() on each tick of the owner's
 * timer. onDisplayName stores the name and starts the timer. step then kills the running python3
 * scripts, waits for the kill to end or for killWaitMs, starts the script that scriptFor picks,
 * and after alphaWaitMs sets the screen brightness from the luminosite callback. killFinished sets
 * the flag that lets step 1 move on early. m_running makes a later slide without a flame still get
 * one pass that only kills the script.
 */
#include "flamescripts.h"

#include "datapath.h"
#include "devicecommands.h"
#include "playertext.h"
#include "timerprocess.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {
const QString kFlamme = QStringLiteral("Flamme");
const QString kFlammeAt = QStringLiteral("Flamme@");
} // namespace

FlameScripts::FlameScripts(QProcess *killProcess, QProcess *flameProcess, QTimer *timer, DeviceCommands *commands,
                           std::function<int()> luminosite, QObject *parent)
    : QObject(parent)
    , m_kill(killProcess)
    , m_flame(flameProcess)
    , m_timer(timer)
    , m_commands(commands)
    , m_luminosite(std::move(luminosite))
    , m_delay(std::make_unique<TimerProcess>())
{
}

FlameScripts::~FlameScripts() = default;

bool FlameScripts::onDisplayName(const QString &name)
{
    playertext::log(QStringLiteral("slotNomAffiche=") + name);
    if (name.contains(kFlamme)) {
        NomAffichePython = name;
        m_running = true;
        m_timer->start();
        return true;
    }
    // A non-flame name leaves NomAffichePython empty, so the pass kills the running script and
    // step 2 ends at 100 without starting another. If nothing is running, the timer is not started
    // at all.
    if (m_running) {
        NomAffichePython.clear();
        m_timer->start();
    }
    return false;
}

QString FlameScripts::scriptFor(const QString &name)
{
    // The text after "Flamme@" becomes part of a file name, so only letters, digits, "_" and "-"
    // pass. A name like "Flamme@a/../b" is refused and falls back to sole_normal.py.
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (name.startsWith(kFlammeAt)) {
        const QString rest = name.mid(kFlammeAt.size());
        if (safeName.match(rest).hasMatch()) {
            const QString path = dataPath(QStringLiteral("sole_") + rest + QStringLiteral(".py"));
            playertext::log(QStringLiteral("nameFlammeFile=") + path);
            if (QFileInfo(path).isFile())
                return path;
        } else {
            playertext::log(QStringLiteral("Nom de script refusé: ") + rest);
        }
    }
    return dataPath(QStringLiteral("sole_normal.py"));
}

void FlameScripts::startScript(const QString &script)
{
    m_lastScript = script;
    m_lastCommand = QStringLiteral("sudo python3 ") + script;
    m_killFinished = false;
    // The flame process is reused. A script still running on it is killed first, with a wait of at
    // most 100 ms, because QProcess will not start while it is running.
    if (m_flame->state() != QProcess::NotRunning) {
        m_flame->kill();
        m_flame->waitForFinished(100);
    }
    m_flame->start(QStringLiteral("sudo"), {QStringLiteral("python3"), script});
    playertext::log(QStringLiteral("Execute le python:") + m_lastCommand);
}

void FlameScripts::restartLast()
{
    if (m_lastScript.isEmpty())
        return;
    startScript(m_lastScript);
}

void FlameScripts::step()
{
    playertext::log(QStringLiteral("indice_python=") + QString::number(indice_python));
    switch (indice_python) {
    case 0:
        if (m_running) {
            m_killFinished = false;
            playertext::log(QStringLiteral("sudo killall python3"));
            // A kill that is still running is not started again. Its end will still set
            // m_killFinished, or the timeout moves step 1 on.
            if (m_kill->state() == QProcess::NotRunning)
                m_kill->start(QStringLiteral("sudo"), {QStringLiteral("killall"), QStringLiteral("python3")});
            m_running = false;
            m_delay->Start(killWaitMs);
            indice_python = 1;
        } else {
            indice_python = 2;
        }
        break;
    case 1:
        if (m_killFinished) {
            indice_python = 2;
        } else if (m_delay->isValid() == 1) {
            playertext::log(QStringLiteral("Python Timeooooooout"));
            indice_python = 2;
        }
        break;
    case 2:
        playertext::log(QStringLiteral("NomAffichePython=") + NomAffichePython);
        if (NomAffichePython.isEmpty()) {
            indice_python = 100;
            break;
        }
        // Every started script counts as running, "sole_normal.py" too, so
        // the next slide without a flame or a standby ends it.
        m_running = true;
        startScript(scriptFor(NomAffichePython));
        indice_python = 3;
        break;
    case 3:
        playertext::log(QStringLiteral("Execute python in progress..."));
        m_delay->Start(alphaWaitMs);
        indice_python = 4;
        break;
    case 4:
        if (m_delay->isValid() == 1) {
            m_commands->setBrightness(m_luminosite());
            indice_python = 100;
        }
        break;
    // Index 100, or any other value, ends the pass: the timer stops and the next pass begins again
    // at step 0.
    default:
        m_timer->stop();
        indice_python = 0;
        break;
    }
}

void FlameScripts::killOutput()
{
    playertext::log(QStringLiteral("Execute Kill=") + QString::fromLocal8Bit(m_kill->readAllStandardOutput()));
}

void FlameScripts::killFinished()
{
    playertext::log(QStringLiteral("Execute Kill->Finished"));
    m_killFinished = true;
}
