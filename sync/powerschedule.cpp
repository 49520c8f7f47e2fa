/*
 * Reads the POWERTIME keys into a Schedule, tests entries against the clock, and turns a schedule
 * plus the cycle's state into a Decision. check() keeps no state of its own. The caller supplies
 * the time, the power state, the clock deadline and the date of the last daily restart, which is
 * kept on disk through rememberDailyRestart. check() tests in a fixed order: no schedule, then an
 * unset first entry (daily restart), then the first window, then the second window. The clock
 * rule, a restart after the date-time deadline passes with no answer, is the fallback on most
 * paths.
 */
#include "powerschedule.h"

#include "datapath.h"
#include "settings.h"
#include "settingsfile.h"
#include "timewindows.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace powerschedule {

namespace {
const QString kUnset = QStringLiteral("--:--");
const QString kFormat = QStringLiteral("hh:mm");

QTime parse(const QString &text) { return QTime::fromString(text, kFormat); }
} // namespace

Schedule load(const std::function<QString(const QString &)> &read, const QDate &today)
{
    Schedule s;
    // The keys run POWERTIME, POWERTIME1, POWERTIME2, and so on. The loop ends only at the first
    // "NULL" or "PB_OPEN", so a missing key ends the list even if later keys exist.
    for (int i = 0;; ++i) {
        const QString key = i == 0 ? QStringLiteral("POWERTIME") : QStringLiteral("POWERTIME%1").arg(i);
        const QString value = read(key);
        qDebug().noquote() << "PowerTime:" << value << "now.day:" << today.dayOfWeek();
        if (value == QLatin1String("PB_OPEN")) {
            // An unreadable file at the first key leaves one empty entry with days "0", which
            // check() treats as no schedule. A later "PB_OPEN" just ends the list.
            if (i == 0) {
                s.entries.append(QStringList());
                s.days.append(QStringLiteral("0"));
            }
            break;
        }
        if (value == QLatin1String("NULL"))
            break;
        QStringList parts = value.split(QLatin1Char('|'));
        const QStringList defaults{kUnset, kUnset, QStringLiteral("0")};
        // Short values are padded: "08:00" becomes ["08:00", "--:--", "0"], and "08:00|20:00"
        // gains days "0".
        for (int p = parts.size(); p < defaults.size(); ++p)
            parts.append(defaults.at(p));
        // This counts the fields of the raw value, so both ends are blanked only when the value
        // itself had three or more fields. For example, "|20:00|1" becomes ["--:--", "--:--",
        // "1"].
        if (value.split(QLatin1Char('|')).size() >= 3 && parts.at(0).isEmpty()) {
            parts[0] = kUnset;
            parts[1] = kUnset;
        }
        // A trailing "|", as in "08:00|20:00|", gives days "0", meaning every day.
        if (parts.at(2).isEmpty())
            parts[2] = QStringLiteral("0");
        s.entries.append(parts);
        s.days.append(parts.at(2));
        qDebug().noquote() << "m_PowerTimeOnOff index:" << i << "count:" << parts.size()
                           << "Result:" << parts.join(QLatin1Char('|'));
    }
    return s;
}

Schedule loadPlayerFile(const QDate &today)
{
    return load([](const QString &key) { return getParamCrypt(key, QStringLiteral("VARNELLE/DATA/PLAYER.orvik")); },
                today);
}

bool entrySet(const QStringList &entry)
{
    if (entry.size() < 2 || entry.at(0).contains(kUnset) || entry.at(1).contains(kUnset))
        return false;
    // An end the server wrote badly would read as midnight: the entry counts as not set.
    return parse(entry.at(0)).isValid() && parse(entry.at(1)).isValid();
}

bool entryCovers(const QStringList &entry, const QTime &now)
{
    if (!entrySet(entry))
        return false;
    return timewindows::isInTimeWindow(now, parse(entry.at(0)), parse(entry.at(1)));
}

Description describe(const Schedule &schedule)
{
    Description d;
    for (int i = 0; i < schedule.entries.size(); ++i) {
        const QStringList &entry = schedule.entries.at(i);
        const QString on = entry.value(0);
        const QString off = entry.value(1);
        const QString days = schedule.days.value(i);
        const QString n = QString::number(i + 1);
        // An entry with both ends unset replaces the text gathered so far rather than appending to
        // it. Entries after it still append.
        if (on.contains(kUnset) && off.contains(kUnset)) {
            d.text = QStringLiteral("Horaire marche: ") + QStringLiteral("veille OFF ");
            d.button = QStringLiteral("OFF");
        } else if (!on.contains(kUnset) && !off.contains(kUnset) && !on.isEmpty() && !off.isEmpty()) {
            d.text += QStringLiteral("Programmation ") + n + QStringLiteral(":          ") + on
                + QStringLiteral("   /   ") + off + QStringLiteral("   /   ") + days + QStringLiteral("<BR>");
            d.button += n + QStringLiteral(": ") + on + QLatin1Char('/') + off + QLatin1Char('/') + days
                + QLatin1Char('\n');
        }
    }
    return d;
}

bool dayAllows(const QString &days, const QDate &today)
{
    // Only the exact text "0" means every day. Otherwise any digit present counts, so "67" allows
    // Saturday and Sunday.
    return days == QLatin1String("0") || days.contains(QString::number(today.dayOfWeek()));
}

Decision check(const Schedule &schedule, const Input &in)
{
    Decision d;
    const QTime now = in.now.time();
    const QDate today = in.now.date();
    QString offMessage;

    // Captures d and offMessage by reference, so an off message set before the call is used. An
    // unanswered clock past its deadline wins over the off message and gives step 528.
    auto clockRule = [&]() {
        if (!in.clockAnswered && in.clockDeadline.isValid() && in.now > in.clockDeadline) {
            d.step = 528;
            d.clockReboot = true;
            d.message = QStringLiteral("REDEMARRAGE 24H CAR PAS DE CONNEXION");
            return d;
        }
        if (!offMessage.isEmpty()) {
            d.step = 525;
            d.message = offMessage;
            d.showPanel = true;
            const QStringList e0 = schedule.entries.value(0);
            const QStringList e1 = schedule.entries.value(1);
            qDebug().noquote() << offMessage << "m_DayWeek.at(0):" << schedule.days.value(0)
                               << "PowerStop:" << e0.value(1) << "PowerStart:" << e0.value(0)
                               << "now:" << now.toString(QStringLiteral("hh:mm:ss")) << "PowerStop1:" << e1.value(1)
                               << "PowerStart1:" << e1.value(0);
        }
        // With neither a clock deadline passed nor an off message, d comes back unchanged with
        // step -1.
        return d;
    };

    // 1. No schedule: only the clock rule.
    if (schedule.entries.isEmpty() || schedule.entries.first().isEmpty())
        return clockRule();

    const QStringList &e0 = schedule.entries.first();
    // 2. First entry not set: the daily restart, or a screen left off comes back.
    if (!entrySet(e0)) {
        // Both bounds are strict, so 03:00:00 itself does not count. The date check allows one
        // restart per day, and only devices whose first entry is unset get this restart.
        if (now > QTime(3, 0, 0) && now < QTime(3, 1, 0) && in.lastDailyRestart != today) {
            d.step = 528;
            d.dailyRestart = true;
            d.message = QStringLiteral("REDEMARRAGE QUOTIDIEN");
            return d;
        }
        if (in.powerState == 1) {
            d.step = 528;
            d.message = QStringLiteral("REDEMARRAGE BOX!!!");
            return d;
        }
        return clockRule();
    }

    // 3. First window.
    const bool w0 = entryCovers(e0, now);
    const bool d0 = dayAllows(schedule.days.value(0, QStringLiteral("0")), today);
    const bool hasSecond = schedule.entries.size() > 1;
    const QStringList e1 = schedule.entries.value(1);
    const bool w1 = hasSecond && entryCovers(e1, now);
    // Screen on outside the first window only notes the off message, since the second window may
    // still keep the screen on. Screen off inside the window restarts through 528, and screen on
    // inside it needs nothing.
    if (in.powerState == 0 && !(w0 && d0)) {
        offMessage = QStringLiteral("ARRET HDMI POWERTIME!!!");
    } else if (w0 && d0 && in.powerState == 1) {
        d.step = 528;
        d.message = QStringLiteral("REDEMARRAGE BOX!!!");
        return d;
    } else if (w0 && d0 && in.powerState == 0) {
        return d;
    }

    // 4. Second window (a missing or short entry counts as not set).
    if (!hasSecond || !entrySet(e1))
        return clockRule();
    const bool d1 = dayAllows(schedule.days.value(1, QStringLiteral("0")), today);
    const QTime on0 = parse(e0.at(0));
    const QTime off0 = parse(e0.at(1));
    // A plain comparison with no midnight wrap: for 22:00 to 06:00 at 23:00, this is true.
    const bool outside0 = now >= off0 || now < on0;
    // Off when the second window does not hold now; when its day is refused while the first day is
    // allowed and now is outside the first window; or when neither day is allowed. The step check
    // keeps 525 from being issued again while the cycle is already there.
    const bool mustOff = in.powerState == 0 && (!w1 || (!d1 && d0 && outside0) || (!d1 && !d0));
    if (mustOff && in.step != 525) {
        d.step = 525;
        d.message = QStringLiteral("ARRET HDMI POWERTIME1!!!");
        d.showPanel = true;
        offMessage = d.message;
        return clockRule();
    }

    // 5. The second window holds.
    if (w1 && d1 && in.powerState == 1) {
        // The screen is off while the second window and its day both hold, so it comes back
        // through 528.
        qDebug().noquote() << "REDEMARRAGE2 BOX!!!" << "PowerStart:" << e1.value(0) << "now:" << now.toString();
        d.step = 528;
        d.message = QStringLiteral("REDEMARRAGE2 BOX!!!");
        return d;
    }
    if (w1 && in.powerState == 0) {
        // The first window's off decision does not hold while the second one shows.
        return d;
    }
    return clockRule();
}

QString dailyRestartFile() { return dataPath(QStringLiteral("DATA/DailyRestart.txt")); }

QDate lastDailyRestart()
{
    QFile f(dailyRestartFile());
    if (!f.open(QIODevice::ReadOnly))
        return QDate();
    // A missing file or unreadable text gives an invalid date, which never equals today, so the
    // restart stays allowed.
    return QDate::fromString(QString::fromLatin1(f.readAll()).trimmed(), Qt::ISODate);
}

void rememberDailyRestart(const QDate &day)
{
    // The folder is made first. A failed write is only warned about, so a boot within the same
    // minute could restart again.
    QDir().mkpath(QFileInfo(dailyRestartFile()).absolutePath());
    if (!korvo::settingsfile::writeFileAtomically(dailyRestartFile(), day.toString(Qt::ISODate).toLatin1()))
        qWarning().noquote() << "DailyRestart: cannot write" << dailyRestartFile();
}

} // namespace powerschedule
