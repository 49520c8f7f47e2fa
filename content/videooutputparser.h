#pragma once

#include <QByteArray>
#include <QString>

// Reading of the outside players' terminal output.
namespace videooutput {

// Positions and lengths are 64-bit: a player's counter may pass 2^31 ms.

// omxplayer's status "M:<microseconds> V:..." as ms; -1 when the text holds none.
// The newest status line of the text counts.
qint64 omxPositionMs(const QString &text);
// "Duration: HH:MM:SS.CC" (omxplayer and its probe) as ms; -1 when absent.
qint64 omxDurationMs(const QString &text);

// mpv's status "V: HH:MM:SS / HH:MM:SS" (also "AV: ..."), newest line first.
struct MpvStatus {
    bool found = false;
    qint64 positionMs = 0;
    bool hasDuration = false;  // the line goes on with " / HH:MM:SS"
    qint64 durationMs = 0;
};
MpvStatus mpvStatus(const QString &text);

// Joins the chunks of a player's output into whole lines (ended by "\n" or
// "\r"), so that a status line split across two reads is read once, whole.
class LineJoiner
{
public:
    // The whole lines completed by this chunk, as Latin-1 text ("" when none);
    // the unfinished rest waits for the next chunk.
    QString feed(const QByteArray &chunk);
    // What is left once the player has ended, as Latin-1 text (all of it,
    // NUL bytes included).
    QString flush();
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

} // namespace videooutput
