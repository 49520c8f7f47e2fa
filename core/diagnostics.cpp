#include "diagnostics.h"

#include "companioncommand.h"

#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "logs.h"
#include "settings.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> fileFlag{false};
std::atomic<bool> liveFlag{false};

// One lock for the live buffer, the daily debug file and the companion
// command file: the transfer threads log as well as the GUI thread.
std::mutex outputLock;
QString liveBuffer;

// Set while this thread is inside the handler. The writers it calls log their
// own failures through qDebug; those messages are dropped rather than
// re-entering the handler (and its lock) without end.
thread_local bool handling = false;

const QString fatalDisplayCommand = QStringLiteral("ERRORMESSAGE: Fatal Error HDMI");
const QString dateFormat = QStringLiteral("dd/MM/yyyy");

bool isFatalDisplayError(QtMsgType type, const QString &text)
{
    if (classVersion::System() == QLatin1String("ubuntu")
        && text.contains(QLatin1String("Warning: QXcbConnection: XCB error")))
        return true;
    return (type == QtCriticalMsg || type == QtFatalMsg)
        && text.contains(QLatin1String("Could not queue DRM page flip on screen HDMI"));
}

// Joins the command to what the companion service has not run yet, instead
// of overwriting it.
void handFatalDisplayError()
{
    {
        std::lock_guard<std::mutex> lock(outputLock);
        companion::appendCommand(fatalDisplayCommand);
    }
    diagnostics::quitEventLoop();
}

// Written whole or not at all: an empty file left by a power cut would keep
// file debugging off until somebody removed it.
bool writeDebugStart(const QString &path, const QString &text)
{
    if (korvo::settingsfile::writeFileAtomically(path, text.toLocal8Bit()))
        return true;
    korvo::settingsfile::logWriteError(path);
    return false;
}

} // namespace

namespace diagnostics {

bool fileDebug() { return fileFlag.load(); }
void setFileDebug(bool on) { fileFlag.store(on); }
bool liveDebug() { return liveFlag.load(); }

void appendLiveDebug(const QString &text)
{
    const QString line = QStringLiteral("**") + korvo::now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("** ")
        + text + '\n';
    std::lock_guard<std::mutex> lock(outputLock);
    // Copied, not shared: the buffer's text never holds another thread's data.
    liveBuffer.append(line.constData(), line.size());
}

QString takeLiveDebug()
{
    std::lock_guard<std::mutex> lock(outputLock);
    QString taken;
    taken.swap(liveBuffer);
    return taken;
}

void quitEventLoop()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        QCoreApplication::quit();
    else
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

QString formatMessage(QtMsgType type, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug: %1").arg(message);
    case QtWarningMsg:
        return QStringLiteral("Warning: %1").arg(message);
    case QtCriticalMsg:
        return QStringLiteral("Critical: %1").arg(message);
    case QtFatalMsg:
        return QStringLiteral("Fatal: %1").arg(message);
    case QtInfoMsg:
        return QStringLiteral("<font color='yellow'>Info: %1</font>").arg(message);
    }
    return QString();
}

} // namespace diagnostics

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (handling)
        return;
    struct Guard {
        Guard() { handling = true; }
        ~Guard() { handling = false; }
    } guard;

    const QString text = diagnostics::formatMessage(type, message);
    if (!text.isEmpty()) {
        if (fileFlag.load()) {
            const QString folder = dataPath(QString());
            std::lock_guard<std::mutex> lock(outputLock);
            writeDailyLog(folder, QStringLiteral("Qdebug"), text);
        }
        if (liveFlag.load())
            diagnostics::appendLiveDebug(text);
    }
    if (isFatalDisplayError(type, text))
        handFatalDisplayError();
}

bool checkDebugActif()
{
    return checkDebugActif(DebugWindow());
}

bool checkDebugActif(const DebugWindow &window)
{
    const QString path = dataPath(QStringLiteral("DebugActif.txt"));
    qDebug().noquote() << QStringLiteral("Vérification de la debug: ") + path;
    const QDate today = korvo::now().date();
    QFile file(path);

    if (!QFileInfo::exists(path)) {
        if (!window.createMissing)
            return false;
        return writeDebugStart(path, today.toString(dateFormat));
    }

    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        korvo::settingsfile::logReadError(path);
        return false;
    }
    const QString firstLine = QTextStream(&file).readLine();
    file.close();
    const QDate start = QDate::fromString(firstLine.trimmed(), dateFormat);
    const QDate end = start.addDays(window.days);
    qDebug().noquote() << "Date du jour:" << today.toString(dateFormat);
    qDebug().noquote() << "Debug actif à partir de" << start.toString(dateFormat) << "jusqu'au" << end.toString(dateFormat);
    if (!start.isValid() || today < start || today > end)
        return false;
    qDebug() << "***************************Enregistrement QDebug Actif*********************************";
    return true;
}

bool startDebugActif()
{
    const QString path = dataPath(QStringLiteral("DebugActif.txt"));
    return writeDebugStart(path, korvo::now().date().toString(dateFormat) + QLatin1Char('\n'));
}

void activeDebug()
{
    qDebug() << "DebugActif activée!!!";
    fileFlag.store(true);
}

void desactiveDebug()
{
    qDebug() << "DebugActif désactivée!!!";
    fileFlag.store(false);
}

void activeDebugLive()
{
    liveFlag.store(true);
    qDebug() << "DebugActif LIVE activée!!!";
}

void desactiveDebugLive()
{
    qDebug() << "DebugActif LIVE désactivée!!!";
    liveFlag.store(false);
}
