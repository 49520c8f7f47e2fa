#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

// Runs command lines one after the other on one process: each is started
// once the previous one has ended. Lines given while a command runs wait
// their turn. A line that cannot start, or that outlives the time limit
// (ended by force), counts as ended and the next one runs.
class SystemCommandQueue : public QObject
{
    Q_OBJECT
public:
    // The owner gets the process's output and end signals; it reports the
    // end by calling commandEnded().
    explicit SystemCommandQueue(QProcess *process, QObject *parent = nullptr);

    // The lines of a text joined by ";"; empty ones are skipped.
    void send(const QString &text);
    // Lines taken as they are (a ";" stays part of its line).
    void sendLines(const QStringList &lines);
    // One program with its arguments as given (a path with blanks or quotes
    // stays one argument).
    void sendProgram(const QString &program, const QStringList &arguments);
    void commandEnded();

    bool busy() const { return m_running; }
    QStringList pending() const;

    // How long one command may run (default one hour).
    void setTimeLimit(int ms) { m_limit.setInterval(ms); }
    int timeLimit() const { return m_limit.interval(); }

private:
    void runNext();
    void startFailed(QProcess::ProcessError error);
    void timedOut();

    struct Command
    {
        QString program;
        QStringList arguments;
        QString line; // as logged
    };

    QProcess *m_process;
    QList<Command> m_queue;
    QTimer m_limit;
    bool m_running = false;
};
