#pragma once

#include <QString>
#include <QtGlobal>

// The companion service's own log and debug switch. Its lines differ from
// the player's (" [ti] hh:mm:ss [ui] text") and its debug window is longer.
namespace wardel {

// Prefix of progress texts that are handed to the log but never written.
inline const QString silentPrefix = QStringLiteral("Wardelin");

// Set once at start from checkDebugActif(); messages reach the day's
// "QdebugWARDEL" file only while it is on.
bool debugFlag();
void setDebugFlag(bool on);

// Appends " [ti] hh:mm:ss [ui] text" to folder + prefix + "-yy-MM-dd.txt";
// the prefix "Wardelin" writes nothing.
void writeDailyLog(const QString &folder, const QString &prefix, const QString &text);

// Writes every message to the day's debug file while the debug flag is on,
// and ends the event loop after a critical or fatal message. Safe in every
// thread.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// True while today lies within 15 days from the date in "DebugActif.txt"; a
// missing file is "off" and is not created.
bool checkDebugActif();

} // namespace wardel
