/*
 * Watches the pointer from a 500 ms timer, with the mode chosen on each tick by platform. On
 * Windows it alternates between reading the cursor through m_cursor and an idle tick. readCursor
 * reports changes, and in tray mode it restarts the quiet period and asks for minimising at most
 * twice. Elsewhere it runs "xdotool getmouselocation" one query at a time: Query starts it,
 * WaitQuery waits, finishedExecuteMouse sets QueryDone, and the next tick queries again while
 * m_watching is set. readResultCommandExecuteMouse parses the output and turns every second change
 * of position into a click signal.
 */
#include "kioskpointer.h"

#include "classversion.h"
#include "windowmode.h"

#include <QCursor>
#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

namespace {
// QueryDone is set by the process's finished signal, not by a tick.
enum Step { Idle = 0, Query = 1, WaitQuery = 2, QueryDone = 100 };

bool windows()
{
    return classVersion::System() == QLatin1String("windows");
}
} // namespace

PointerWatch::PointerWatch(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_process(new QProcess(this))
    , m_cursor([] { return QCursor::pos(); })
{
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &PointerWatch::slotMouse);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PointerWatch::readResultCommandExecuteMouse);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &PointerWatch::finishedExecuteMouse);
    connect(m_process, &QProcess::errorOccurred, this, &PointerWatch::pointerError);
}

PointerWatch::~PointerWatch()
{
    // Disconnected first, so the finished and error slots do not run while the process is killed
    // here.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void PointerWatch::startWatch()
{
    m_watching = true;
    start();
}

void PointerWatch::start()
{
    m_timer->start();
}

bool PointerWatch::isRunning() const
{
    return m_timer->isActive();
}

void PointerWatch::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

void PointerWatch::slotMouse()
{
    if (windows()) {
        switch (m_step) {
        // Alternating Idle and Query reads the cursor on every second tick, once per 1000 ms at
        // the default 500 ms interval.
        case Idle:
            readCursor();
            m_step = Query;
            break;
        case Query:
            m_step = Idle;
            break;
        // A step left over from the Linux cycle, such as WaitQuery, stops the Windows poll.
        default:
            m_timer->stop();
            m_step = Idle;
            break;
        }
        return;
    }
    switch (m_step) {
    case Idle:
        // Idle ends any query still running before the cycle starts.
        m_process->terminate();
        m_step = Query;
        break;
    case Query:
        if (m_process->state() != QProcess::NotRunning)
            break; // the previous query is still ending
        m_step = WaitQuery;
        // The step is set to WaitQuery before the start, so no second query begins before this one
        // finishes.
        m_process->start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
        break;
    case WaitQuery:
        break;
    case QueryDone:
        // With watching off, the cycle ends after this query; this is where setWatching(false)
        // takes effect.
        if (m_watching) {
            m_step = Query;
        } else {
            m_timer->stop();
            m_step = Idle;
        }
        break;
    default:
        m_timer->stop();
        m_step = Idle;
        break;
    }
}

void PointerWatch::readCursor()
{
    const QPoint position = m_cursor();
    // An unchanged position does nothing. The first read always counts as a movement, since
    // m_lastCursor starts empty.
    if (m_lastCursor && *m_lastCursor == position)
        return;
    m_lastCursor = position;
    qDebug() << QStringLiteral("SystemTray x:%1 y:%2").arg(position.x()).arg(position.y());
    emit signalMousePosition(position.x(), position.y());
    const QString trayTime = classVersion::SystemTrayTime();
    // Outside tray mode, only the position is reported.
    if (!trayModeOn(classVersion::System(), trayTime))
        return;
    // The tray time is in seconds: "30" restarts a 30000 ms quiet period, while 0 or a non-number
    // restarts nothing.
    const int seconds = trayTime.toInt();
    if (seconds != 0)
        emit quietPeriodRestarted(seconds * 1000);
    // At most two minimise requests are made until resetMinimiseCount.
    if (m_minimiseCount < 2) {
        ++m_minimiseCount;
        qDebug() << "slotMouse->showMinimized()";
        emit minimiseWanted();
    }
}

bool PointerWatch::parseLocation(const QString &line, int *x, int *y, QString *window)
{
    // Only digits are taken: in "x:512 y:300 screen:0 window:1234", x is 512, y is 300 and the
    // window is "1234".
    static const QRegularExpression xPattern(QStringLiteral("x:(\\d+)"));
    static const QRegularExpression yPattern(QStringLiteral("y:(\\d+)"));
    const QRegularExpressionMatch xMatch = xPattern.match(line);
    const QRegularExpressionMatch yMatch = yPattern.match(line);
    if (!xMatch.hasMatch() || !yMatch.hasMatch())
        return false;
    bool xOk = false, yOk = false;
    *x = xMatch.captured(1).toInt(&xOk);
    *y = yMatch.captured(1).toInt(&yOk);
    const int at = line.indexOf(QStringLiteral("window:"));
    *window = at >= 0 ? line.mid(at + 7).trimmed() : QString();
    // A digit run too long for an int makes toInt fail, so the line is refused.
    return xOk && yOk;
}

void PointerWatch::readResultCommandExecuteMouse()
{
    const QString output = QString::fromLatin1(m_process->readAllStandardOutput());
    int x = 0, y = 0;
    QString window;
    if (!parseLocation(output, &x, &y, &window)) {
        qDebug() << "ExecuteMouse: réponse illisible de xdotool:" << output.left(80);
        return;
    }
    // The first parsed reading only sets the reference point and counts no movement.
    if (m_last == QPoint(-1, -1)) {
        m_last = QPoint(x, y);
        m_movements = 0;
        return;
    }
    if (m_last == QPoint(x, y))
        return;
    qDebug() << QStringLiteral("ExecuteMouse->x:%1 y:%2 window:%3").arg(x).arg(y).arg(window);
    emit signalMousePosition(x, y);
    m_last = QPoint(x, y);
    // Example: moves to A and then B emit both positions, plus a click after B, and the counter
    // returns to 0.
    if (++m_movements >= 2) {
        m_movements = 0;
        emit signalMouseClick();
        qDebug() << " emit signalMouseClick()";
    }
}

void PointerWatch::finishedExecuteMouse(int, QProcess::ExitStatus)
{
    // Any exit, normal or crashed, ends the query, and the next tick decides whether to query
    // again.
    m_step = QueryDone;
}

void PointerWatch::pointerError(QProcess::ProcessError error)
{
    // Only a failure to start xdotool ends the watch; watching is switched off, so a later start
    // needs startWatch.
    if (error != QProcess::FailedToStart)
        return;
    qDebug() << "Erreur: xdotool introuvable, fin de la surveillance du pointeur:" << m_process->errorString();
    m_watching = false;
    m_timer->stop();
    m_step = Idle;
}
