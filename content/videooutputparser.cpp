/*
 * Turns the players' raw terminal output into millisecond values, and LineJoiner buffers byte
 * chunks so that the parsers see whole lines. omxPositionMs and mpvStatus read the last line
 * holding their marker, so the newest status wins, while omxDurationMs reads the first "Duration:
 * " it finds. Time fields sit in fixed two-character columns, and any unreadable field counts as 0
 * instead of failing the parse.
 */
#include "videooutputparser.h"

#include <QStringList>
#include <QVector>

namespace videooutput {

namespace {

// A player that never ends a line must not grow the buffer without bound.
constexpr int kMaxPending = 8192;

qint64 field(const QString &text, int from)
{
    // A column past the end of the text or holding non-digits gives 0, because mid returns less
    // text and toInt returns 0 when it fails.
    return text.mid(from, 2).toInt();
}

// The last line of the text that holds the marker, or "" when none does.
QString lastLineWith(const QString &text, const QString &marker)
{
    const int at = text.lastIndexOf(marker);
    if (at < 0)
        return QString();
    // Walks back and forward from the last marker to the nearest "\n" or "\r": in "a\nM:5 V:1\r"
    // the result is "M:5 V:1".
    int start = at;
    while (start > 0 && text.at(start - 1) != '\n' && text.at(start - 1) != '\r')
        --start;
    int end = at;
    while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
        ++end;
    return text.mid(start, end - start);
}

} // namespace

qint64 omxPositionMs(const QString &text)
{
    const QString line = lastLineWith(text, QStringLiteral("M:"));
    const int m = line.indexOf(QLatin1String("M:"));
    // This also covers the empty result of lastLineWith when the marker is missing.
    if (m < 0)
        return -1;
    const int v = line.indexOf(QLatin1String(" V:"), m + 2);
    const QString digits = v < 0 ? line.mid(m + 2) : line.mid(m + 2, v - m - 2);
    // Without " V:" the rest of the line is taken. Microseconds become milliseconds: "M:1500000
    // V:" gives 1500, and a non-number gives 0.
    return digits.trimmed().toLongLong() / 1000;
}

qint64 omxDurationMs(const QString &text)
{
    const int d = text.indexOf(QLatin1String("Duration: "));
    if (d < 0)
        return -1;
    // The columns after the marker are hours, minutes, seconds and hundredths: "Duration:
    // 01:02:03.45" gives 3600000 + 120000 + 3000 + 450 = 3723450.
    return field(text, d + 10) * 3600000 + field(text, d + 13) * 60000 + field(text, d + 16) * 1000
        + field(text, d + 19) * 10;
}

MpvStatus mpvStatus(const QString &text)
{
    MpvStatus status;
    const QString line = lastLineWith(text, QStringLiteral("V: "));
    const int v = line.indexOf(QLatin1String("V: "));
    if (v < 0)
        return status;
    status.found = true;
    // "V: 00:01:05 / 00:03:00" gives a position of 65000 and a duration of 180000. The "/ " is
    // searched only from the marker onward.
    status.positionMs = field(line, v + 3) * 3600000 + field(line, v + 6) * 60000 + field(line, v + 9) * 1000;
    const int slash = line.indexOf(QLatin1String("/ "), v);
    status.hasDuration = slash >= 0;
    if (status.hasDuration)
        status.durationMs = field(line, slash + 2) * 3600000 + field(line, slash + 5) * 60000
            + field(line, slash + 8) * 1000;
    return status;
}

QString LineJoiner::feed(const QByteArray &chunk)
{
    m_pending += chunk;
    int end = -1;
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i) == '\n' || m_pending.at(i) == '\r') {
            end = i;
            break;
        }
    }
    // With no line break, the chunk waits until the buffer passes kMaxPending, and then the whole
    // buffer is released as if it were a line.
    if (end < 0) {
        if (m_pending.size() <= kMaxPending)
            return QString();
        end = m_pending.size() - 1;
    }
    const QString whole = QString::fromLatin1(m_pending.constData(), end + 1);
    m_pending.remove(0, end + 1);
    return whole;
}

QString LineJoiner::flush()
{
    const QString rest = QString::fromLatin1(m_pending.constData(), m_pending.size());
    m_pending.clear();
    return rest;
}

} // namespace videooutput
