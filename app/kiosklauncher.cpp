/*
 * Drives an outside program from a 50 ms timer through numbered steps: end the previous program,
 * wait, launch, and, for the browser, wait again and poll its debugging endpoint for the active
 * page. checkIfApp and startBrowser set m_command and restart the machine at EndPrevious. launch
 * runs the command and moves to SecondDelay for a polled browser, or to Stop otherwise, where the
 * next tick stops the timer. The endpoint's three signals act only in WaitAnswer: they send the
 * machine back to Poll, on through readChromiumUrl, or back to Launch. Active page addresses go to
 * handlePageUrl, which prints tickets or pictures, or ends the browser on its exit page.
 */
#include "kiosklauncher.h"

#include "classversion.h"
#include "datapath.h"
#include "kioskendpoint.h"
#include "kioskticket.h"
#include "seams.h"
#include "timerprocess.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString executeMarker = QStringLiteral("#EXECUTE#");

// The values matter: ++m_step turns FirstDelay into Launch and SecondDelay into WaitSecondDelay,
// and the ++ in readChromiumUrl turns WaitSecondDelay into Poll.
enum Step {
    EndPrevious = 0,
    FirstDelay = 1,
    Launch = 2,
    SecondDelay = 3,
    WaitSecondDelay = 4,
    Poll = 5,
    WaitAnswer = 6,
    Stop = 100,
};

bool oneOf(const QString &platform, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (platform == QLatin1String(name))
            return true;
    return false;
}

bool chromiumPlatform()
{
    return oneOf(classVersion::System(), {"ubuntu", "raspberry4"});
}

} // namespace

KioskLauncher::KioskLauncher(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_delay(new TimerProcess)
    , m_execute(new QProcess)
    , m_endpoint(new DebuggingEndpoint(this))
    , m_tickets(new TicketPrinter(this))
{
    // Each tick runs exactly one step of slotApps.
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &KioskLauncher::slotApps);
    connect(m_execute, &QProcess::readyReadStandardOutput, this, &KioskLauncher::readResultCommandExecute);
    connect(m_execute, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &KioskLauncher::finishedExecute);
    connect(m_execute, &QProcess::errorOccurred, this, &KioskLauncher::executeError);

    // Each of the three handlers ignores signals outside WaitAnswer, so a late answer after a stop
    // or a restart does not move the machine.
    connect(m_endpoint, &DebuggingEndpoint::pageUrl, this, [this](const QString &url) {
        if (m_step != WaitAnswer)
            return;
        // Any answer from the browser restarts the contact clock that the unreachable handler
        // compares with m_connectMs.
        m_sinceContact.restart();
        readChromiumUrl(url);
    });
    connect(m_endpoint, &DebuggingEndpoint::noPage, this, [this] {
        if (m_step != WaitAnswer)
            return;
        m_sinceContact.restart();
        m_step = Poll;
    });
    connect(m_endpoint, &DebuggingEndpoint::unreachable, this, [this] {
        if (m_step != WaitAnswer)
            return;
        // A browser that is still starting gets the connection time to open
        // its port; one that has ended is started again at once.
        if (m_execute->state() == QProcess::Running && m_sinceContact.elapsed() < m_connectMs) {
            m_step = Poll;
            return;
        }
        // Otherwise, when the process has ended or there has been no contact for m_connectMs
        // (30000 ms by default), the browser is launched again; launch first kills any process
        // still running.
        qDebug() << "Erreur: Impossible de se connecter au débogueur à distance.";
        m_step = Launch;
    });
}

KioskLauncher::~KioskLauncher()
{
    m_timer->stop();
    m_endpoint->abort();
    // Disconnected first, so finishedExecute cannot run, and call start, while the process is
    // killed during destruction.
    m_execute->disconnect(this);
    if (m_execute->state() != QProcess::NotRunning) {
        m_execute->kill();
        m_execute->waitForFinished(1000);
    }
    // m_execute and m_delay were created without a parent argument, so they are deleted here.
    delete m_execute;
    delete m_delay;
}

bool KioskLauncher::browserPlatform()
{
    const QString platform = classVersion::System();
    // Windows counts only when the Chrome executable exists at chromePath.
    return chromiumPlatform()
        || (platform == QLatin1String("windows") && QFileInfo::exists(chromePath()));
}

QString KioskLauncher::chromePath()
{
    return korvo::systemPath(QStringLiteral("C:/Program Files/Google/Chrome/Application/chrome.exe"));
}

void KioskLauncher::setDebuggingAddress(const QString &host, quint16 port)
{
    m_endpoint->setAddress(host, port);
}

void KioskLauncher::setEndpointTimeouts(int connectMs, int answerMs)
{
    m_connectMs = connectMs;
    m_endpoint->setTimeouts(connectMs, answerMs);
}

bool KioskLauncher::isRunning() const
{
    return m_timer->isActive();
}

void KioskLauncher::start()
{
    m_timer->start();
}

void KioskLauncher::stop()
{
    m_timer->stop();
    m_endpoint->abort();
}

bool KioskLauncher::checkIfApp(const QString &url)
{
    qDebug() << "checkIfApp:" << url;
    // The prefix runs up to and including the last '#'. For "#EXECUTE#notepad.exe" it is
    // "#EXECUTE#", and the command text is everything after the marker.
    const int lastHash = url.lastIndexOf(QLatin1Char('#'));
    const QString prefix = lastHash >= 0 ? url.left(lastHash + 1) : QString();
    const bool kioskPlatform = oneOf(classVersion::System(), {"windows", "ubuntu", "raspberry4", "raspberry3"});
    if (kioskPlatform && prefix == executeMarker) {
        const QString text = url.mid(executeMarker.size());
        // splitCommand honours quoting; the first word is the program and the rest are its
        // arguments.
        const QStringList words = QProcess::splitCommand(text);
        m_command = Command{words.value(0), words.mid(1), text, false};
        qDebug() << "m_urlApps:" << text;
        qDebug() << "memExecute:" << m_lastLaunched;
        // The command launched last is not run again: the timer stops and whatever is running is
        // left alone.
        if (text == m_lastLaunched) {
            qDebug() << "timerApps->stop()";
            stop();
        } else {
            m_step = EndPrevious;
            qDebug() << " timerApps->start()";
            start();
        }
        emit cursorWanted(Qt::ArrowCursor);
        return true;
    }
    if (kioskPlatform)
        m_kioskUrl = QString(url).remove(QLatin1Char('|'));
    emit cursorWanted(Qt::BlankCursor);
    return false;
}

KioskLauncher::Command KioskLauncher::browserCommand(const QString &program, bool incognito) const
{
    QStringList arguments{QStringLiteral("--kiosk"), QStringLiteral("--kiosk-printing")};
    if (incognito)
        arguments << QStringLiteral("--incognito");
    // Chromium only opens the debugging port on a profile of its own; no
    // DevTools window, visitors stand in front of the screen.
    const QString profile = dataPath(QStringLiteral("TEMP/kiosk-browser"));
    arguments << QStringLiteral("--disable-pinch") << QStringLiteral("--overscroll-history-navigation=0")
              << QStringLiteral("--enable-features=OverlayScrollbar")
              << QStringLiteral("--remote-debugging-port=%1").arg(m_endpoint->port())
              << QStringLiteral("--user-data-dir=") + QDir::toNativeSeparators(profile)
              // The address comes from the player file: after "--" it can only
              // be an address, never a switch.
              << QStringLiteral("--") << QString(m_kioskUrl).remove(QStringLiteral("#SITEWEBAPP#"));
    // polled set to true makes launch create the profile directory and continue to the second wait
    // and polling.
    Command command{program, arguments, QString(), true};
    // The text is the program and arguments joined by spaces; it is what launch logs and stores as
    // the command launched last.
    command.text = (QStringList{program} + arguments).join(QLatin1Char(' '));
    return command;
}

bool KioskLauncher::startBrowser()
{
    qDebug() << "slotStopExecuteMouse-->m_urlAppsOrigine=" << m_kioskUrl;
    // A "#RADIO#" address never gets a browser.
    if (m_kioskUrl.contains(QStringLiteral("#RADIO#")))
        return false;
    if (chromiumPlatform())
        m_command = browserCommand(QStringLiteral("chromium"), true);
    else if (browserPlatform()) // Windows with Chrome installed
        m_command = browserCommand(chromePath(), false);
    else
        return false;
    qDebug() << "slotStopExecuteMouse-->m_urlApps=" << m_command.text;
    m_step = EndPrevious;
    start();
    return true;
}

bool KioskLauncher::endBrowser()
{
    if (!browserPlatform())
        return false;
    stop();
    m_step = EndPrevious;
    // The machine is stopped first, so no step runs while the browser ends; it is left at
    // EndPrevious for the next start.
    m_execute->terminate();
    return true;
}

void KioskLauncher::slotApps()
{
    switch (m_step) {
    case EndPrevious:
        qDebug() << "Fermeture du Qprocess";
        // terminate asks the process to end. On the Chromium platforms a detached "sudo killall
        // chromium" also ends browsers that this process did not start.
        m_execute->terminate();
        if (chromiumPlatform()) {
            const QStringList killAll{QStringLiteral("killall"), QStringLiteral("chromium")};
            qDebug() << "sudo killall chromium";
            if (!QProcess::startDetached(QStringLiteral("sudo"), killAll))
                qDebug() << "Erreur: sudo killall chromium n'a pas démarré";
        }
        m_step = FirstDelay;
        break;
    case FirstDelay:
    case SecondDelay:
        // The same TimerProcess serves both waits; the Launch and WaitSecondDelay steps check
        // isValid() on each tick until it returns 1.
        m_delay->Start(m_delayMs);
        ++m_step;
        break;
    case Launch:
        if (m_delay->isValid() == 1)
            launch();
        break;
    case WaitSecondDelay:
        if (m_delay->isValid() == 1)
            m_step = Poll;
        break;
    case Poll:
        // The step becomes WaitAnswer before the poll, so that any answer from it is accepted.
        m_step = WaitAnswer;
        m_endpoint->poll();
        break;
    // Only an endpoint signal leaves this step.
    case WaitAnswer:
        break;
    // Stop, and any unknown step, stops the timer and leaves the machine ready to begin again at
    // EndPrevious.
    default:
        m_timer->stop();
        m_step = EndPrevious;
        break;
    }
}

void KioskLauncher::launch()
{
    // The previous browser must be gone before the next one takes its
    // profile and port.
    if (m_execute->state() != QProcess::NotRunning) {
        // The step stays Launch, so each later tick kills again until the process has gone and the
        // launch proceeds.
        m_execute->kill();
        return;
    }
    qDebug() << "Lancement de la page à exécuter:" << m_command.text;
    m_lastLaunched = m_command.text;
    // An empty program ends the machine without launching anything.
    if (m_command.program.isEmpty()) {
        qDebug() << "Erreur: aucune commande à exécuter";
        m_step = Stop;
        return;
    }
    if (m_command.polled)
        QDir().mkpath(dataPath(QStringLiteral("TEMP/kiosk-browser")));
    m_execute->start(m_command.program, m_command.arguments);
    // Starts the contact clock that gives a starting browser m_connectMs to open its port.
    m_sinceContact.start();
    m_step = m_command.polled ? SecondDelay : Stop;
}

void KioskLauncher::readChromiumUrl(const QString &url)
{
    // When handlePageUrl leaves the step alone, this value plus the ++ below gives Poll, so the
    // browser is asked again on the next tick.
    m_step = WaitSecondDelay;
    // Only a change of active page is handled, so a ticket page prints once however many times it
    // is polled.
    if (url != m_lastActiveUrl) {
        qDebug() << "Active chromium URL:" << maskVisitorData(url);
        m_lastActiveUrl = url;
        handlePageUrl(url, true);
    }
    ++m_step;
}

void KioskLauncher::handlePageUrl(const QString &url, bool fromBrowser)
{
    const QString ticket = QStringLiteral("ticket=");
    const QString image = QStringLiteral("image=");
    // The exit page counts only when it comes from the browser, not from the player's touch page.
    if (fromBrowser && url.contains(QStringLiteral("exitTablette"))) {
        m_execute->terminate();
        m_step = EndPrevious;
        stop();
        emit signalExitTablette();
    } else if (url.contains(ticket)) {
        // The text after "ticket=" is decoded, and the ticket prints only when it yields exactly
        // three fields.
        const QStringList fields = TicketPrinter::decodeTicket(url.mid(url.indexOf(ticket) + ticket.size()));
        if (fields.size() == 3)
            m_tickets->printTicket(fields.at(0), fields.at(1), fields.at(2));
    } else if (url.contains(image)) {
        // The picture is everything after "image=", and only its length is logged.
        const QString picture = url.mid(url.indexOf(image) + image.size());
        qDebug() << "image=" << picture.size() << "characters";
        m_tickets->printTicketImage(picture);
    }
}

void KioskLauncher::readResultCommandExecute()
{
    qDebug() << "Execute=" << QString::fromLatin1(m_execute->readAllStandardOutput());
}

void KioskLauncher::finishedExecute(int, QProcess::ExitStatus)
{
    qDebug() << "Execute->Finished";
    // On browser platforms a restart is left to startBrowser. Elsewhere the timer restarts at the
    // current step: after a plain command that is EndPrevious, so the command runs again.
    if (browserPlatform()) {
        qDebug() << "Ne pas redémarrer l'Apps";
        return;
    }
    qDebug() << "Redémarrer l'Apps";
    start();
}

void KioskLauncher::executeError(QProcess::ProcessError error)
{
    // Only a failure to start is logged; other process errors are ignored here.
    if (error == QProcess::FailedToStart)
        qDebug() << "Erreur: la page à exécuter n'a pas démarré:" << m_execute->program()
                 << m_execute->errorString();
}
