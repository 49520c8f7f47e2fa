#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The screen power schedule of the installed player file: POWERTIME,
// POWERTIME1, ... each "on|off|days" ("hh:mm", "--:--" or empty for not set,
// weekday digits 1 Monday to 7 Sunday or "0" for every day). Only the first
// two entries are applied.
//
// How the update cycle uses it: `load` at start-up and after every install
// (FENDRA::loadPowerTime keeps the result); at each idle tick of step 91,
// unless the server switched the screen off, `check` with the cycle's state;
// a decision with a step sets Indice_guide and ends the tick, and a daily
// restart is remembered with `rememberDailyRestart`.
namespace powerschedule {

struct Schedule {
    QList<QStringList> entries; // m_PowerTimeOnOff: on, off, days, ...
    QStringList days;           // m_DayWeek: the day text of each entry
};

// Reads the keys through `read` (getParamCrypt's answers: "NULL" for a
// missing key, "PB_OPEN" for an unreadable file) until the list ends.
Schedule load(const std::function<QString(const QString &)> &read, const QDate &today);
// The same over the installed player file.
Schedule loadPlayerFile(const QDate &today);

struct Input {
    QDateTime now;
    int powerState = 0;           // m_boxPowerState: 0 on, 1 off
    int step = 91;                // the cycle's current step
    bool clockAnswered = false;   // the date-time server has answered
    QDateTime clockDeadline;      // next day 03:00 after the clock request
    QDate lastDailyRestart;       // date of the last 03:00 restart
};

struct Decision {
    int step = -1;              // the step to set, -1 for none
    QString message;            // the decision's log text
    bool showPanel = false;     // the window shows the message with ":/images/Quit.png"
    bool dailyRestart = false;  // the 03:00 restart: remember today
    bool clockReboot = false;   // no date-time answer since the deadline
    bool changed() const { return step >= 0; }
};

// Whether an entry has both ends set to valid "hh:mm" times.
bool entrySet(const QStringList &entry);
// Whether the entry's window holds now (a window across midnight when on is not before off).
bool entryCovers(const QStringList &entry, const QTime &now);
// A day text allows today when it names today's digit or is "0".
bool dayAllows(const QString &days, const QDate &today);

Decision check(const Schedule &schedule, const Input &in);

// How the start screen describes a schedule: the log area's text and the
// power button's text, entry by entry. Entries with one end set are left out.
struct Description {
    QString text;
    QString button;
};
Description describe(const Schedule &schedule);

// The date of the last 03:00 restart, kept in the data folder so that a
// device that boots again within that minute does not restart twice.
QString dailyRestartFile();
QDate lastDailyRestart();
void rememberDailyRestart(const QDate &day);

} // namespace powerschedule
