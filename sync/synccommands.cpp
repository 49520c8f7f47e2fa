/*
 * Turns the text of the command file's "#200#" tag into a Dispatch record that the update cycle
 * applies, and does the file-side effects itself. dispatch tries the commands in a fixed order and
 * stops at the first match; the substring tests come after the exact ones, so "BACKUPSYST" is
 * tried before "BACKUP" would catch it. resetCommand re-reads the tag before clearing it, so a
 * command written in the meantime is not lost.
 */
#include "synccommands.h"

#include "boxfile.h"
#include "datapath.h"
#include "logs.h"
#include "seams.h"
#include "settings.h"

#include <QDebug>
#include <QFileInfo>

namespace synccommands {

namespace {
enum class Test { Equal, Contains };

bool matches(const QString &command, const QString &name, Test test)
{
    return test == Test::Equal ? command == name : command.contains(name);
}
} // namespace

Dispatch dispatch(const QString &command, bool companionInstalled)
{
    Dispatch d;
    // A name is stored in d.command only on a match, so with no match the returned Dispatch keeps
    // every default: step -1, no upload, resetTag false.
    auto hit = [&](const char *name, Test test) {
        if (!matches(command, QLatin1String(name), test))
            return false;
        d.command = QLatin1String(name);
        return true;
    };
    // Every upload command zeroes the check timer, sets the request code and asks for the tag to
    // be cleared.
    auto upload = [&](int request) {
        d.zeroCheckTimer = true;
        d.uploadRequest = request;
        d.resetTag = true;
    };

    // With the companion service installed, RESEARCHSYST still matches and stops the search, but
    // sets no step and leaves resetTag false.
    if (hit("RESEARCHSYST", Test::Equal)) {
        if (!companionInstalled) {
            d.resetTag = true;
            d.step = 310;
        }
    } else if (hit("BACKUPSYST", Test::Contains)) {
        d.resetTag = true;
        d.step = 70;
    } else if (hit("RESEARCH", Test::Equal)) {
        d.resetTag = true;
        d.clearPlaylistName = true;
        d.step = 10;
    } else if (hit("UPLOADLOGFENDRA", Test::Equal)) {
        upload(UploadSyncLog);
    } else if (hit("UPLOADEVENTS", Test::Equal)) {
        upload(UploadEvents);
    } else if (hit("UPLOADFILE", Test::Equal)) {
        qDebug().noquote() << "INDIC_COMMAND UPLOADFILE:";
        upload(UploadNamedFile);
    } else if (hit("UPLOADPLAYINGLIVE", Test::Equal)) {
        upload(UploadPlayingLog);
    } else if (hit("UPLOAD_QDEBUG", Test::Equal)) {
        // The debug log upload also asks the cycle to turn debugging off.
        upload(UploadDebugLog);
        d.debugOff = true;
    } else if (hit("RESET", Test::Equal)) {
        d.event = QStringLiteral("[RESET]");
        d.uiLog = QStringLiteral("Déclenchement manuel RESET");
        d.clearIdentity = true;
        d.resetTag = true;
        d.step = 535;
    } else if (hit("RESETACCOUNT", Test::Equal)) {
        d.event = QStringLiteral("[RESET ACCOUNT]");
        d.uiLog = QStringLiteral("Déclenchement manuel RESET ACCOUNT");
        d.resetTag = true;
        d.step = 535;
    } else if (hit("UPDATE", Test::Equal)) {
        d.resetTag = true;
        d.step = 42;
    } else if (hit("BACKUP", Test::Contains)) {
        d.resetTag = true;
        d.step = 70;
    } else if (hit("STOPHDMI", Test::Contains)) {
        d.resetTag = true;
        d.stopHdmi = true;
    } else if (hit("REBOOT", Test::Contains)) {
        d.resetTag = true;
        d.step = 535;
    } else if (hit("CHECKPLAYLIST", Test::Contains)) {
        d.playlistUnchecked = true;
    } else if (hit("STARTVPN", Test::Contains)) {
        d.uiLog = QStringLiteral("Déclenchement manuel STARTVPN");
        d.resetTag = true;
        d.startVpn = true;
    } else if (hit("STARTSCREENSHOT", Test::Contains)) {
        d.event = QStringLiteral("[START SCREENSHOT]");
        d.uiLog = QStringLiteral("Déclenchement du screenshot");
        d.resetTag = true;
        d.screenshot = true;
    }
    return d;
}

QString readCommand() { return getParam(commandTag, commandFile); }

bool resetCommand(const QString &handled)
{
    // The comparison is exact, so a command written again with the same text counts as the handled
    // one.
    const QString now = readCommand();
    if (now != handled) {
        qDebug().noquote() << "COMMAND: new command kept for the next tick:" << now;
        return false;
    }
    // Returns the result of setParam, so a failed write reports false too.
    return setParam(commandTag, QStringLiteral("0"), commandFile);
}

void applyFileEffects(const Dispatch &d, bool webSocketUp)
{
    // The event tag is written only while the channel is up; otherwise the uiLog line, if any. A
    // dispatch with an event but no uiLog writes nothing while the channel is down.
    if (!d.event.isEmpty() && webSocketUp)
        writeEvent(d.event);
    else if (!d.uiLog.isEmpty())
        writeUiLog(QStringLiteral("Events.orvik"), d.uiLog);
    if (d.clearIdentity) {
        // Without a box file the function returns before writing, so no box file is written only
        // to hold two "NULL" values.
        if (!QFileInfo::exists(dataPath(boxfile::fileName))) {
            qWarning().noquote() << "RESET: no box file, nothing to clear";
            return;
        }
        writeParamCrypt(boxfile::fileName, boxfile::ACCOUNT, QStringLiteral("NULL"));
        writeParamCrypt(boxfile::fileName, boxfile::NUMEROSERIE, QStringLiteral("NULL"));
    }
}

// The fixed path goes through korvo::systemPath like every other absolute program path.
QString vpnProgram() { return korvo::systemPath(QStringLiteral("/home/ZEMBO/DATA/OpenVpnTalvo")); }

} // namespace synccommands
