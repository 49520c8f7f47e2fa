#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The command frame of the local network link:
//   STX, letter, two upper-case hex length digits, 0..255 data bytes,
//   two upper-case hex checksum digits, ETX, and LF on the links between players.
// The checksum is the two's complement of the byte sum from STX to the last
// data byte. The codec keeps no state: callers own their buffers.
namespace CommandFrame {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char NAK = 0x15;
constexpr int MaxDataBytes = 255;
// Letter, two length digits and two checksum digits around the data.
constexpr int Overhead = 5;

// Links between players end each frame with LF; the camera link does not.
enum class LineEnd { None, Lf };

// Numbered as the peers and the logs know them.
enum class Error { None = 0, TooLong = 7, Nak = 9, Length = 10, Checksum = 11 };

// The camera client logs "ERRnnn: ..."; the command server and the LAN list
// log "ERREURnnn...". The server's texts go through its translation.
enum class Dialect { Camera, Player };

// Two's complement of the 8-bit sum of `bytes`.
quint8 checksum(const QByteArray &bytes);

// The frame bytes, or an empty array when `data` holds more than 255 bytes
// (such a frame is never written: the length has two digits).
QByteArray encode(char letter, const QByteArray &data, LineEnd end = LineEnd::None);

// How the cutter treats bytes that cannot start a frame.
enum class Cut {
    // Per received line: bytes before the first STX stay; an ETX before the
    // first STX stops the cutting, so such a line yields nothing.
    AsReceived,
    // For a buffer kept between reads: everything before each frame's STX,
    // stray ETX included, is dropped, so one bad byte never blocks later
    // frames; a buffer without STX is emptied.
    Resync,
};

// Cuts the frames out of `bytes` and removes what it took. Each frame is the
// bytes strictly between STX and ETX. What remains is an unfinished frame
// (and, with Cut::AsReceived, anything that could not be cut).
QList<QByteArray> cut(QByteArray &bytes, Cut mode);

// Appends what a read delivered to the bytes kept from the reads before it.
// When the kept bytes end in a frame still waiting for its end (ETX, or LF on
// the links between players) and the read starts a new frame first, the kept
// frame was lost mid-way: it is dropped with what came before the new STX, so
// that it cannot swallow the new frame. Gives the number of bytes dropped.
int join(QByteArray &kept, const QByteArray &received, LineEnd end);

// The log text of a join that dropped bytes.
QString lostFrameText(int droppedBytes);

// A frame that passed the checks.
struct Frame
{
    QByteArray body; // letter, length digits, data, checksum digits

    char letter() const { return body.at(0); }
    QByteArray data() const { return body.mid(3, body.size() - Overhead); }
    // Letter, length digits and data: the form the LAN list keeps.
    QByteArray withoutChecksum() const { return body.left(body.size() - 2); }
};

struct Checked
{
    QList<Frame> frames;        // the valid frames before the first error, in order
    Error error = Error::None;  // the first error; later frames are dropped unread
    int errorIndex = -1;        // its position among the cut frames
    int receivedLength = 0;     // Error::Length: the length field's value
    int computedLength = 0;     // Error::Length: the frame's size minus 5
};

// Checks cut frames in order: NAK, length field, checksum. Two digits that are
// not both hex digits read as 0.
Checked check(const QList<QByteArray> &cutFrames);

// The bytes a client keeps between reads of a stream (the camera link).
// Each read joins what arrived (see join), then cuts with Cut::Resync. A
// buffer that holds more than 200 ETX or more than 64 KiB is emptied first: a
// peer that floods or never ends its frame cannot make it grow without bound.
class ReceiveBuffer
{
public:
    static constexpr int MaxEtx = 200;
    static constexpr int MaxBytes = 64 * 1024;

    enum class Emptied { No, TooManyEtx, TooLarge };

    // `lostBytes`: what the join dropped of an unfinished frame.
    QList<QByteArray> read(const QByteArray &received, Emptied *emptied = nullptr, int *lostBytes = nullptr);
    const QByteArray &pending() const { return m_bytes; }
    void clear() { m_bytes.clear(); }

private:
    QByteArray m_bytes;
};

// The error's text in the user's wording (empty for Error::None).
QString errorText(Error error, Dialect dialect);

// The red markup of the log and message texts.
QString redText(const QString &text);

} // namespace CommandFrame
