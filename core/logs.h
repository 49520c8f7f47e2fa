#pragma once

#include <QString>
#include <QStringList>

// The four log writers of the data folder. Each call opens and closes its file.

// How a daily log line looks.
enum class DailyLogStyle {
    // "**hh:mm:ss** text" and "\n" (the player's files).
    Stars,
    // " [ti] hh:mm:ss [ui] text", ended by CR LF on Windows and LF elsewhere
    // (the companion service's files).
    Service,
};

// Appends one line to folder + prefix + "-yy-MM-dd.txt".
void writeDailyLog(const QString &folder, const QString &prefix, const QString &text,
                   DailyLogStyle style = DailyLogStyle::Stars);

// Appends "[ti]yyyy-MM-dd hh:mm:ss.zzz" + text to the day's "QEvents-yy-MM-dd.txt";
// the first event of a day removes event files 8 or more days old.
void writeEvent(const QString &text);

// Appends a dated "[ui]" line to "DATA/LOG/" + name; a file that has reached
// 100001 bytes is emptied instead (that line is lost).
void writeUiLog(const QString &name, const QString &text);

// Rewrites "DATA/LOG/ftp-status.orvik": CONNECT and the 15 given values.
void writeFtpStatus(const QStringList &values);

// The keys of the status file after CONNECT, in their order.
const QStringList &ftpStatusKeys();
