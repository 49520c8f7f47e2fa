#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The one entry point for the synchronisation engine's operating-system
// command lines. On a device where the companion service is installed, lines
// holding "sudo" go to it through its command file (it runs them as root);
// otherwise they run here, by platform. Parts joined by ";" run one after the
// other, each once the previous has ended (the date, then the time). The
// window owns one and forwards SendSystemCommand, saveDateTime and
// readDateTime to it.
class SystemCommands : public QObject
{
    Q_OBJECT
public:
    explicit SystemCommands(QObject *parent = nullptr);

    // Whether the WebSocket channel is up: events then go to the event file as
    // tags, otherwise plain lines go to "Events.orvik".
    void setWebSocketUp(std::function<bool()> up) { m_webSocketUp = std::move(up); }
    bool webSocketUp() const { return m_webSocketUp && m_webSocketUp(); }
    // How the program ends (Android's reboot); QCoreApplication::quit by default.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // A part of a ";" sequence still running after this long is killed, so the
    // next part is not held back for ever.
    void setPartTimeoutMs(int ms) { m_partTimeoutMs = ms; }

    // Runs or hands over the command line. Always true.
    bool SendSystemCommand(const QString &command);

    // Starts one program (an absolute path goes through the system-root seam)
    // on a new process of this object, waiting up to waitStartMs for the start.
    void run(const QString &program, const QStringList &arguments, int waitStartMs);

    // The date-time file "DateTime.txt": the local time "yyyy/MM/dd hh:mm:ss",
    // in the program's folder on Windows, in the data folder elsewhere.
    static QString dateTimePath();
    void saveDateTime();
    // Sets the clock back from the date-time file on the Linux systems.
    void readDateTime();

    // The quit button's stop of the outside watchdog: the companion service's
    // process on Windows, "sudo killall Gardo" elsewhere.
    void stopWatchdog();

    // The event tag while the channel is up, else the plain line (when given)
    // into "Events.orvik".
    void eventOrLine(const QString &event, const QString &line) const;

signals:
    // Each started command line once it has ended: its exit code (-1 when it
    // did not start or crashed) and the start of its merged output.
    void commandFinished(const QString &command, int exitCode, const QString &output);

private:
    void runLine(const QString &commandLine, int waitStartMs, std::function<void()> done = {});
    void runParts(QStringList parts);

    std::function<bool()> m_webSocketUp;
    std::function<void()> m_quit;
    int m_partTimeoutMs = 60000;
};
