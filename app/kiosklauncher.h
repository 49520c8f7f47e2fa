#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class DebuggingEndpoint;
class TicketPrinter;
class TimerProcess;
class QTimer;

// The kiosk application of the player file's WEBAPPURL: either an outside
// Chromium or Chrome in kiosk mode on the same address, whose active page is
// polled on its remote-debugging endpoint (tickets, exit page), or a
// "#EXECUTE#" command line run in place of the player. A 50 ms step machine
// ends the previous browser, waits, launches, waits, then polls.
class KioskLauncher : public QObject
{
    Q_OBJECT
public:
    explicit KioskLauncher(QObject *parent = nullptr);
    ~KioskLauncher() override;

    // True for a "#EXECUTE#" command (on the kiosk platforms), which it
    // launches unless it is the one launched last. Otherwise remembers the
    // address as the kiosk URL.
    bool checkIfApp(const QString &url);
    // The player shows its touch page: the browser goes up on the kiosk URL.
    // False when there is no browser to start (no kiosk platform, no Chrome,
    // or a radio address).
    bool startBrowser();
    // The player took its touch page back: the browser goes. False where no
    // browser runs (the caller only restarts the pointer watch there).
    bool endBrowser();
    // A page address of the kiosk application or of the player's touch page:
    // tickets, pictures and (from the browser only) the exit page.
    void handlePageUrl(const QString &url, bool fromBrowser);

    // True on the platforms and installs where the browser runs.
    static bool browserPlatform();
    // The Chrome executable on Windows.
    static QString chromePath();

    void setDebuggingAddress(const QString &host, quint16 port);
    // The two 5-second waits; tests shorten them.
    void setLaunchDelayMs(int ms) { m_delayMs = ms; }
    // How long a started browser may take to open its port, and to answer.
    void setEndpointTimeouts(int connectMs, int answerMs);

    int step() const { return m_step; }
    bool isRunning() const;
    QString kioskUrl() const { return m_kioskUrl; }
    QString kioskCommand() const { return m_command.text; }
    QString lastLaunchedCommand() const { return m_lastLaunched; }
    QString lastActiveUrl() const { return m_lastActiveUrl; }
    TicketPrinter *tickets() const { return m_tickets; }
    QProcess *executeProcess() const { return m_execute; }
    QTimer *appsTimer() const { return m_timer; }

public slots:
    void slotApps();

signals:
    void signalExitTablette();
    // Arrow for a kiosk command, blank over the signage.
    void cursorWanted(Qt::CursorShape shape);

private slots:
    void readResultCommandExecute();
    void finishedExecute(int exitCode, QProcess::ExitStatus status);
    void executeError(QProcess::ProcessError error);

private:
    struct Command {
        QString program;
        QStringList arguments;
        QString text;        // as logged and compared
        bool polled = false; // the browser, with its debugging endpoint
    };
    Command browserCommand(const QString &program, bool incognito) const;
    void readChromiumUrl(const QString &url);
    void launch();
    void start();
    void stop();

    QTimer *m_timer = nullptr;
    TimerProcess *m_delay = nullptr;
    QProcess *m_execute = nullptr;
    DebuggingEndpoint *m_endpoint = nullptr;
    TicketPrinter *m_tickets = nullptr;
    int m_step = 0;
    int m_delayMs = 5000;
    int m_connectMs = 30000;
    // Since the launch or the browser's last answer.
    QElapsedTimer m_sinceContact;
    Command m_command;
    QString m_lastLaunched;
    QString m_kioskUrl;
    QString m_lastActiveUrl;
};
