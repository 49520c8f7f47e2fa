#pragma once

#include <QString>
#include <QtGlobal>

// The program's Qt message handler: formats every message, copies it to the
// day's "Qdebug-yy-MM-dd.txt" of the data folder while file debugging is on
// and to the live debug buffer while live debugging is on, and hands the
// fatal display errors to the companion service. Safe in every thread.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// True while today lies within five days from the date in "DebugActif.txt";
// a missing file is created with today's date (a new installation records
// its first five days).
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

// The text the handler records for a message ("Debug: ...", "Warning: ...").
QString formatMessage(QtMsgType type, const QString &message);

} // namespace diagnostics
