/*
 * Plays the far end of the command channel over a real QTcpSocket. A frame is STX, a letter, two
 * upper-case hex digits of data length, the data, two hex digits of checksum and ETX; sendFrame
 * adds '\n', and received bytes are split on '\n' into lines that parse checks. collect is the one
 * reader: nextLine and waitForClosed call it while QTest::qWaitFor spins the event loop, so a
 * partial line carries over between calls.
 */
#include "commandframepeer.h"

#include <QTest>

namespace {

QByteArray hexByte(int value)
{
    // Only the low eight bits are written, so a length above 255 wraps: 300 gives "2C".
    static const char digits[] = "0123456789ABCDEF";
    QByteArray text;
    text.append(digits[(value >> 4) & 0xF]);
    text.append(digits[value & 0xF]);
    return text;
}

// Sum of the bytes plus the checksum is a multiple of 256.
int frameChecksum(const QByteArray &bytes)
{
    unsigned sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    // The outer % 256 maps a sum already a multiple of 256 to 0 instead of 256; bytes summing to
    // 0x1F3 give 0x0D.
    return int((256 - sum % 256) % 256);
}

} // namespace

bool CommandFramePeer::connectTo(quint16 port, const QHostAddress &host, int timeoutMs)
{
    m_socket.connectToHost(host, port);
    return m_socket.waitForConnected(timeoutMs);
}

bool CommandFramePeer::waitForClosed(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            collect();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

QByteArray CommandFramePeer::frame(char letter, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append('\x02');
    bytes.append(letter);
    bytes.append(hexByte(data.size()));
    bytes.append(data);
    // The checksum covers STX, letter, length and data, not itself or ETX.
    bytes.append(hexByte(frameChecksum(bytes)));
    bytes.append('\x03');
    return bytes;
}

CommandFramePeer::Reply CommandFramePeer::parse(const QByteArray &line)
{
    Reply reply;
    // Seven bytes is the shortest frame: STX, letter, two length digits, two checksum digits and
    // ETX with no data.
    if (line.size() < 7 || line.at(0) != '\x02' || line.at(line.size() - 1) != '\x03')
        return reply;
    const QByteArray body = line.mid(1, line.size() - 2);
    bool ok = false;
    const int length = body.mid(1, 2).toInt(&ok, 16);
    // body holds letter, length, data and checksum, so its size minus 5 is the data size.
    if (!ok || length != body.size() - 5)
        return reply;
    const int sum = body.right(2).toInt(&ok, 16);
    // line.left(size - 3) is exactly what frame summed, STX through the data.
    if (!ok || sum != frameChecksum(line.left(line.size() - 3)))
        return reply;
    reply.valid = true;
    reply.letter = body.at(0);
    reply.data = body.mid(3, length);
    return reply;
}

void CommandFramePeer::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void CommandFramePeer::collect()
{
    m_received += m_socket.readAll();
    int end;
    // A trailing piece without '\n' stays in m_received until its line end arrives; a '\r' before
    // the '\n' is kept in the line.
    while ((end = m_received.indexOf('\n')) >= 0) {
        m_lines.append(m_received.left(end));
        m_received.remove(0, end + 1);
    }
}

bool CommandFramePeer::nextLine(QByteArray *line, int timeoutMs)
{
    const bool arrived = QTest::qWaitFor(
        [this] {
            collect();
            return !m_lines.isEmpty();
        },
        timeoutMs);
    if (!arrived)
        return false;
    *line = m_lines.takeFirst();
    return true;
}

CommandFramePeer::Reply CommandFramePeer::request(char letter, const QByteArray &data, int timeoutMs)
{
    sendFrame(letter, data);
    return nextReply(timeoutMs);
}

CommandFramePeer::Reply CommandFramePeer::nextReply(int timeoutMs)
{
    QByteArray line;
    if (!nextLine(&line, timeoutMs))
        return Reply();
    return parse(line);
}
