#pragma once

#include <QString>
#include <QtGlobal>

// The program's Qt message handler: formats every message, copies it to the
// day's "Qdebug-yy-MM-dd.txt" of the data folder while file debugging is on
// and to the live debug buffer while live debugging is on, and hands the
// fatal display errors to the companion service. Safe in every thread.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// How long file debugging stays on after the date in "DebugActif.txt", and
// what a missing file means.
struct DebugWindow {
    int days = 5;
    // The player creates a missing file with today's date (a new installation
    // records its first days); the companion service reads it as "off".
    bool createMissing = true;
};

// True while today lies within the window's days from the date on the first
// line of "DebugActif.txt" ("dd/MM/yyyy").
bool checkDebugActif(const DebugWindow &window);
// The player's window: five days, a missing file created.
bool checkDebugActif();
// Makes today the first day of file debugging (the remote switch): the file
// is replaced by today's date and a line end.
bool startDebugActif();

// The remote debug switches.
void activeDebug();
void desactiveDebug();
void activeDebugLive();
void desactiveDebugLive();

namespace diagnostics {

bool fileDebug();
void setFileDebug(bool on);
bool liveDebug();

// The live debug buffer, shared by every thread that logs. Appends
// "**hh:mm:ss** " + text + "\n".
void appendLiveDebug(const QString &text);
// The buffered lines, leaving the buffer empty.
QString takeLiveDebug();

// Ends the application's event loop, from any thread.
void quitEventLoop();

// The text the handler records for a message ("Debug: ...", "Warning: ...").
QString formatMessage(QtMsgType type, const QString &message);

} // namespace diagnostics
