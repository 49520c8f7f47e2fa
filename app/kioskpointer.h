#pragma once

#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

// The pointer watch of the main window. On Linux it asks
// "xdotool getmouselocation" once at a time while watching is on and turns
// movements into positions and, every second movement, a synthetic click.
// On Windows (tray mode) it reads the cursor every second: a movement
// minimises the signage and restarts the quiet period after which it comes
// back.
class PointerWatch : public QObject
{
    Q_OBJECT
public:
    using CursorProvider = std::function<QPoint()>;

    explicit PointerWatch(QObject *parent = nullptr);
    ~PointerWatch() override;

    // Sets the watching flag and starts the 500 ms poll.
    void startWatch();
    // The Linux poll stops after its current query.
    void setWatching(bool on) { m_watching = on; }
    bool watching() const { return m_watching; }
    bool isRunning() const;
    void start();
    // The tray mode's "Ma&ximize": minimising may start again.
    void resetMinimiseCount() { m_minimiseCount = 0; }

    // Windows: the cursor position; tests give their own.
    void setCursorProvider(CursorProvider provider) { m_cursor = std::move(provider); }
    void setInterval(int ms);
    QTimer *pointerTimer() const { return m_timer; }
    QProcess *pointerProcess() const { return m_process; }
    int minimiseCount() const { return m_minimiseCount; }

    // The digits after "x:" and after "y:" up to the next space, and the
    // rest after "window:"; false when x or y is missing.
    static bool parseLocation(const QString &line, int *x, int *y, QString *window);

public slots:
    void slotMouse();

signals:
    void signalMousePosition(int x, int y);
    void signalMouseClick();
    // Tray mode: minimise the window and stop the player.
    void minimiseWanted();
    // Tray mode: the signage comes back this long after the last movement.
    void quietPeriodRestarted(int ms);

private slots:
    void readResultCommandExecuteMouse();
    void finishedExecuteMouse(int exitCode, QProcess::ExitStatus status);
    void pointerError(QProcess::ProcessError error);

private:
    void readCursor();

    QTimer *m_timer = nullptr;
    QProcess *m_process = nullptr;
    CursorProvider m_cursor;
    int m_step = 0;
    bool m_watching = false;
    QPoint m_last{-1, -1};
    int m_movements = 0;
    int m_minimiseCount = 0;
    std::optional<QPoint> m_lastCursor;
};
