/*
 * Builds, splits and checks the command frames. encode writes a frame with its checksum; join and
 * cut turn raw reads into frame bodies, and check validates those bodies in order. A stream reader
 * keeps its bytes in a ReceiveBuffer, which joins, caps and cuts them on each read, while a line
 * handler cuts each line with Cut::AsReceived. The free functions keep no state; the only buffer
 * held between calls is ReceiveBuffer's.
 */
#include "commandframe.h"

namespace CommandFrame {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two hex digits at `pos`; anything else (sign, blank, missing byte) reads as
// 0, so a short or signed field can never pass as a negative length.
int twoHexDigits(const QByteArray &bytes, int pos)
{
    // A field reaching past the end, as in a body under three bytes, reads as 0 instead of
    // failing.
    if (pos < 0 || pos + 2 > bytes.size())
        return 0;
    const int high = hexDigit(bytes.at(pos));
    const int low = hexDigit(bytes.at(pos + 1));
    if (high < 0 || low < 0)
        return 0;
    return high * 16 + low;
}

QByteArray twoUpperHex(int value)
{
    // rightJustified pads one digit, so 10 gives "0A"; a value above 255 would give three digits,
    // which is why encode refuses longer data.
    return QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
}

} // namespace

quint8 checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    // Narrowing after the int subtraction maps a sum of 0 to 0, not 256. STX, 'A', '0', '0' add to
    // 163, so the checksum is 93, sent as "5D".
    return quint8(256 - sum);
}

QByteArray encode(char letter, const QByteArray &data, LineEnd end)
{
    if (data.size() > MaxDataBytes)
        return QByteArray();
    QByteArray frame;
    frame.reserve(data.size() + Overhead + 3);
    frame.append(STX);
    frame.append(letter);
    frame.append(twoUpperHex(data.size()));
    frame.append(data);
    // The sum covers STX, letter, length digits and data already in the frame; ETX and LF come
    // after it. An empty 'G' frame reads STX, "G00", "57", ETX.
    frame.append(twoUpperHex(checksum(frame)));
    frame.append(ETX);
    if (end == LineEnd::Lf)
        frame.append('\n');
    return frame;
}

QList<QByteArray> cut(QByteArray &bytes, Cut mode)
{
    QList<QByteArray> frames;
    if (mode == Cut::AsReceived) {
        // One pass per ETX; a pass whose first ETX comes before the first STX
        // removes nothing, and neither will the passes after it.
        const int passes = bytes.count(ETX);
        for (int i = 0; i < passes; ++i) {
            const int start = bytes.indexOf(STX);
            const int end = bytes.indexOf(ETX);
            if (start < 0 || end < 0 || start > end)
                break;
            frames.append(bytes.mid(start + 1, end - start - 1));
            bytes.remove(start, end - start + 1);
        }
        return frames;
    }

    int pos = 0;
    while (true) {
        const int start = bytes.indexOf(STX, pos);
        if (start < 0) {
            pos = bytes.size();
            break;
        }
        const int end = bytes.indexOf(ETX, start + 1);
        if (end < 0) {
            pos = start; // unfinished frame: keep it for the next read
            break;
        }
        frames.append(bytes.mid(start + 1, end - start - 1));
        pos = end + 1;
    }
    // Drops the cut frames, any junk before them, and everything when no STX remained; an
    // unfinished frame is kept from its STX on.
    bytes.remove(0, pos);
    return frames;
}

int join(QByteArray &kept, const QByteArray &received, LineEnd end)
{
    const auto endOfFrame = [end](const QByteArray &bytes, int from) {
        const int etx = bytes.indexOf(ETX, from);
        const int lf = end == LineEnd::Lf ? bytes.indexOf('\n', from) : -1;
        return etx < 0 ? lf : lf < 0 ? etx : qMin(etx, lf);
    };
    const int open = kept.lastIndexOf(STX);
    // Only a last STX with no end after it is an open frame, and only a new STX before the read's
    // first end drops it; otherwise the read is appended whole.
    if (open >= 0 && endOfFrame(kept, open) < 0) {
        const int next = received.indexOf(STX);
        const int close = endOfFrame(received, 0);
        if (next >= 0 && (close < 0 || next < close)) {
            // Counts the open frame plus the received bytes before the new STX: kept STX, 'A', '0'
            // (open at 0) and received "xy" then STX give 3-0+2=5.
            const int dropped = kept.size() - open + next;
            kept.truncate(open);
            kept.append(received.constData() + next, received.size() - next);
            return dropped;
        }
    }
    kept.append(received);
    return 0;
}

QString lostFrameText(int droppedBytes)
{
    return QStringLiteral("Trame inachevée abandonnée (%1 octets): une nouvelle trame commence").arg(droppedBytes);
}

Checked check(const QList<QByteArray> &cutFrames)
{
    Checked result;
    for (int i = 0; i < cutFrames.size(); ++i) {
        const QByteArray &body = cutFrames.at(i);
        Error error = Error::None;
        if (!body.isEmpty() && body.at(0) == NAK) {
            error = Error::Nak;
        } else if (twoHexDigits(body, 1) != body.size() - Overhead) {
            error = Error::Length;
            result.receivedLength = twoHexDigits(body, 1);
            result.computedLength = body.size() - Overhead;
        } else if (checksum(STX + body.left(body.size() - 2)) != twoHexDigits(body, body.size() - 2)) {
            error = Error::Checksum;
        }
        if (error != Error::None) {
            result.error = error;
            result.errorIndex = i;
            return result;
        }
        result.frames.append(Frame{body});
    }
    return result;
}

QList<QByteArray> ReceiveBuffer::read(const QByteArray &received, Emptied *emptied, int *lostBytes)
{
    const int lost = join(m_bytes, received, LineEnd::None);
    if (lostBytes)
        *lostBytes = lost;
    Emptied why = Emptied::No;
    // The caps apply after the join, so a read that pushes the buffer over them is emptied with it
    // before cutting.
    if (m_bytes.count(ETX) > MaxEtx)
        why = Emptied::TooManyEtx;
    else if (m_bytes.size() > MaxBytes)
        why = Emptied::TooLarge;
    if (why != Emptied::No)
        m_bytes.clear();
    if (emptied)
        *emptied = why;
    return cut(m_bytes, Cut::Resync);
}

QString errorText(Error error, Dialect dialect)
{
    const bool camera = dialect == Dialect::Camera;
    switch (error) {
    case Error::None:
        return QString();
    case Error::TooLong:
        return camera ? QStringLiteral("ERR007: La taille du tableau à envoyer dépasse 255 valeurs")
                      : QStringLiteral("ERREUR007: La taille du tableau à envoyer dépasse 255 valeurs");
    case Error::Nak:
        return camera ? QStringLiteral("ERR009: la commande envoyée est non valide.")
                      : QStringLiteral("ERREUR009 la commande envoyée est non valide.");
    case Error::Length:
        return camera ? QStringLiteral("ERR010: la taille du message n'est pas correct.")
                      : QStringLiteral("ERREUR010: la taille du message n'est pas correct.");
    case Error::Checksum:
        return camera ? QStringLiteral("ERR011: le Checksum du message n'est pas correct.")
                      : QStringLiteral("ERREUR011: le Checksum du message n'est pas correct.");
    }
    return QString();
}

QString redText(const QString &text)
{
    return QStringLiteral("<em><font color=\"red\">") + text + QStringLiteral("</em>");
}

} // namespace CommandFrame
