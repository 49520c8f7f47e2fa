#pragma once

#include <QString>

// The sync command of "#200#" in the command file "DATA/COMMAND.txt", left
// there by the remote command file handler or by the companion service.
// Compared case-sensitively in a fixed order, the first match winning.
//
// How the update cycle uses it, at each idle tick of step 91 that starts no
// check: `readCommand`, then `dispatch`; it applies the result to its own
// state (step, m_TimerMAJCheck, m_PlaylistChecked, upload request, FENDRA's
// StopHdmi, signaldesActiveDebug, SendSystemCommand(vpnProgram()), the
// screenshot), calls `applyFileEffects` for the logs and the box file, then
// `resetCommand` when `resetTag` is set, and adds 1 to m_TimerMAJCheck.
namespace synccommands {

inline const QString commandFile = QStringLiteral("DATA/COMMAND.txt");
inline const QString commandTag = QStringLiteral("#200#");

enum UploadRequest {
    NoUpload = 0,
    UploadEvents = 1,
    UploadSyncLog = 3,
    UploadPlayingLog = 4,
    UploadNamedFile = 5,
    UploadDebugLog = 7,
};

struct Dispatch {
    QString command;                  // the table's command that matched; empty for none
    bool resetTag = false;            // "#200#" goes back to "0"
    int step = -1;                    // the cycle's next step, -1 for unchanged
    int uploadRequest = NoUpload;
    bool zeroCheckTimer = false;      // m_TimerMAJCheck := 0 before the usual +1
    bool clearPlaylistName = false;   // m_indicDownloadNamePlaylist := 0
    bool playlistUnchecked = false;   // m_PlaylistChecked := 0
    bool debugOff = false;            // emit signaldesActiveDebug
    bool stopHdmi = false;
    bool startVpn = false;
    bool screenshot = false;
    bool clearIdentity = false;       // ACCOUNT and NUMEROSERIE := "NULL" in the box file
    QString event;                    // event tag while the WebSocket channel is up
    QString uiLog;                    // the line for "Events.orvik" otherwise
};

// companionInstalled: the companion service's folder exists (it then
// searches for system updates itself).
Dispatch dispatch(const QString &command, bool companionInstalled);

QString readCommand();
// Sets "#200#" back to "0" after re-reading the file: a command the other
// program wrote meanwhile stays for the next tick. False when it was kept.
bool resetCommand(const QString &handled);

// The logs and the box file write of a dispatch result. The box file is
// changed only when it exists.
void applyFileEffects(const Dispatch &d, bool webSocketUp);

// The VPN start program, behind the system-root seam.
QString vpnProgram();

} // namespace synccommands
