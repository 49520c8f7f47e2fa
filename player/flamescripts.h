#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DeviceCommands;
class QProcess;
class QTimer;
class TimerProcess;

// The flame python scripts tied to slides whose display name holds
// "Flamme": the running script is killed, then "sole_<name>.py" of the data
// folder (or "sole_normal.py") is started and the screen alpha set again.
// Runs on a 50 ms timer given by the owner, one step per tick.
class FlameScripts : public QObject
{
    Q_OBJECT
public:
    FlameScripts(QProcess *killProcess, QProcess *flameProcess, QTimer *timer, DeviceCommands *commands,
                 std::function<int()> luminosite, QObject *parent = nullptr);
    ~FlameScripts() override;

    // A slide's display name: starts or ends a script. Answers whether the
    // name holds "Flamme".
    bool onDisplayName(const QString &name);
    void step();
    // The kill process's output and end.
    void killOutput();
    void killFinished();
    // Starts the last flame command again (end of standby).
    void restartLast();

    bool running() const { return m_running; }
    // A player reload forgets the running script, so that the first slide
    // of the new start runs its start-up initialisation.
    void forgetRunning() { m_running = false; }
    int stepIndex() const { return indice_python; }
    QString lastCommand() const { return m_lastCommand; }
    QString nomAffichePython() const { return NomAffichePython; }

    // The script of a display name: "sole_<x>.py" for "Flamme@<x>" when x is
    // made of letters, digits, "_" and "-" and the script exists, else
    // "sole_normal.py", in the data folder.
    static QString scriptFor(const QString &name);

    // Delays of steps 1 and 4; tests shorten them.
    int killWaitMs = 5000;
    int alphaWaitMs = 1000;

private:
    void startScript(const QString &script);

    QProcess *m_kill;
    QProcess *m_flame;
    QTimer *m_timer;
    DeviceCommands *m_commands;
    std::function<int()> m_luminosite;
    std::unique_ptr<TimerProcess> m_delay;
    QString NomAffichePython;
    QString m_lastCommand;
    QString m_lastScript;
    int indice_python = 0;
    bool m_running = false;
    bool m_killFinished = false;
};
