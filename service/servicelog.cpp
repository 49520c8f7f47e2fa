#include "servicelog.h"

#include "datapath.h"
#include "diagnostics.h"
#include "logs.h"

#include <atomic>
#include <mutex>

namespace wardel {

namespace {

std::atomic<bool> debugOn{false};
// The transfer thread logs as well as the GUI thread: one writer at a time.
std::mutex fileLock;
// The writer logs its own failure; that message is dropped instead of
// entering the handler again.
thread_local bool handling = false;

} // namespace

bool debugFlag() { return debugOn.load(); }
void setDebugFlag(bool on) { debugOn.store(on); }

void writeDailyLog(const QString &folder, const QString &prefix, const QString &text)
{
    if (prefix == silentPrefix)
        return;
    ::writeDailyLog(folder, prefix, text, DailyLogStyle::Service);
}

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (handling)
        return;
    handling = true;
    if (debugOn.load()) {
        const QString text = diagnostics::formatMessage(type, message);
        const QString folder = dataPath(QString());
        std::lock_guard<std::mutex> lock(fileLock);
        wardel::writeDailyLog(folder, QStringLiteral("QdebugWARDEL"), text);
    }
    handling = false;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        diagnostics::quitEventLoop();
}

bool checkDebugActif()
{
    DebugWindow window;
    window.days = 15;
    window.createMissing = false;
    return ::checkDebugActif(window);
}

} // namespace wardel
