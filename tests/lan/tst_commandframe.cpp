/*
 * Tests the CommandFrame codec, which puts a one-letter command and its data between STX and ETX,
 * with two hex length digits after the letter and two hex checksum digits after the data. encode
 * builds frames. cut takes frames out of a byte buffer in place and leaves the unused bytes
 * behind. check then judges what cut returned and stops at the first bad frame. join and
 * ReceiveBuffer carry an unfinished frame across reads. Rows give exact byte expectations, and a
 * seeded random run checks the buffer's size and shape limits and that every accepted frame
 * survives a round trip.
 */
#include "commandframe.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace CommandFrame;

namespace {

// Adds only STX and ETX; the caller writes the letter, length digits and checksum digits, so rows
// can build frames whose length or checksum is wrong on purpose.
QByteArray framed(const QByteArray &body)
{
    return STX + body + ETX;
}

// "letter:data" per valid frame, for compact expectations.
QStringList describe(const QList<Frame> &frames)
{
    QStringList out;
    for (const Frame &f : frames)
        out << QString::fromLatin1(QByteArray(1, f.letter()) + ':' + f.data());
    return out;
}

// A frame the reader accepted is one the writer can make again: its letter
// and data survive a round trip. (Digits that are not hex read as 0, so the
// accepted bytes themselves need not be the writer's.)
bool roundTrips(const Frame &frame)
{
    // encode refuses data above MaxDataBytes, and a body whose size disagrees with its data cannot
    // be rebuilt, so either case fails here.
    if (frame.data().size() != frame.body.size() - Overhead || frame.data().size() > MaxDataBytes)
        return false;
    QByteArray again = encode(frame.letter(), frame.data());
    const Checked back = check(cut(again, Cut::AsReceived));
    return back.error == Error::None && back.frames.size() == 1
           && back.frames.first().body.left(1) == frame.body.left(1)
           && back.frames.first().data() == frame.data();
}

} // namespace

class TestCommandFrame : public QObject
{
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void encodeRefusesOverLength();
    void reads_data();
    void reads();
    void lengthErrorReportsBothSizes();
    void keepsUnfinishedFrame_data();
    void keepsUnfinishedFrame();
    void joinsReads_data();
    void joinsReads();
    void receiveBufferLimits();
    void randomInputNeverBreaksTheBuffer();
};

void TestCommandFrame::encodes_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("expected");

    // Expected bytes are STX, letter, two upper-case hex length digits, data, two hex checksum
    // digits and ETX; K with the 4 bytes "-1  " gets length 04.
    const int none = int(LineEnd::None);
    QTest::newRow("G") << 'G' << QByteArray() << none << QByteArray("\x02G0057\x03");
    QTest::newRow("S") << 'S' << QByteArray() << none << QByteArray("\x02S004B\x03");
    QTest::newRow("D") << 'D' << QByteArray() << none << QByteArray("\x02" "D005A\x03");
    QTest::newRow("K") << 'K' << QByteArray("-1  ") << none << QByteArray("\x02K04-1  B1\x03");
    QTest::newRow("Y") << 'Y' << QByteArray("10000") << none << QByteArray("\x02Y05100004F\x03");
    QTest::newRow("G with LF") << 'G' << QByteArray() << int(LineEnd::Lf)
                               << QByteArray("\x02G0057\x03\n");
    // A 10-character field with one two-byte character is 11 bytes long.
    const QByteArray field = QStringLiteral("Modèle").leftJustified(10).toUtf8();
    // The length digits count bytes in hex, so the field gives 0B and not 0A.
    QByteArray body = "M0B" + field;
    // The checksum covers STX, letter, length digits and data, written as two upper-case hex
    // digits with a leading zero below 0x10.
    body += QByteArray::number(checksum(STX + body), 16).toUpper().rightJustified(2, '0');
    QTest::newRow("UTF-8 field counts bytes") << 'M' << field << none << framed(body);
}

void TestCommandFrame::encodes()
{
    QFETCH(char, letter);
    QFETCH(QByteArray, data);
    QFETCH(int, end);
    QFETCH(QByteArray, expected);
    const QByteArray frame = encode(letter, data, LineEnd(end));
    QCOMPARE(frame, expected);

    // What the writer gives, the reader takes back unchanged.
    QByteArray line = frame;
    const Checked back = check(cut(line, Cut::AsReceived));
    QCOMPARE(back.error, Error::None);
    QCOMPARE(back.frames.size(), 1);
    QCOMPARE(back.frames.first().letter(), letter);
    QCOMPARE(back.frames.first().data(), data);
}

void TestCommandFrame::encodeRefusesOverLength()
{
    // 255 is the most two hex digits hold (FF); the frame adds 7 bytes: STX, letter, two length
    // digits, two checksum digits and ETX.
    const QByteArray full = encode('A', QByteArray(255, 'x'));
    QCOMPARE(full.mid(1, 3), QByteArray("AFF"));
    QCOMPARE(full.size(), 255 + 7);
    // One data byte more gives an empty result, with or without a line end.
    QVERIFY(encode('A', QByteArray(256, 'x')).isEmpty());
    QVERIFY(encode('A', QByteArray(256, 'x'), LineEnd::Lf).isEmpty());
}

void TestCommandFrame::reads_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("error");

    const int asReceived = int(Cut::AsReceived);
    const int resync = int(Cut::Resync);
    const QByteArray g = framed("G0057");
    const QByteArray y = framed("Y05100004F");
    // Same as y with the last checksum digit changed, so only the checksum is wrong.
    const QByteArray badY = framed("Y05100004E");
    const int none = int(Error::None);

    QTest::newRow("G") << g << asReceived << QStringList{"G:"} << none;
    QTest::newRow("two frames, in order") << g + y << asReceived << QStringList{"G:", "Y:10000"} << none;
    QTest::newRow("line end between frames") << g + "\n" + y + "\n" << asReceived
                                             << QStringList{"G:", "Y:10000"} << none;
    QTest::newRow("valid then bad checksum") << g + badY << asReceived << QStringList{"G:"}
                                             << int(Error::Checksum);
    // A bad frame ends the batch: frames after it are not returned, even valid ones.
    QTest::newRow("bad checksum stops the batch") << badY + g << asReceived << QStringList{}
                                                  << int(Error::Checksum);
    QTest::newRow("lower-case hex") << framed("Y05100004f") << asReceived << QStringList{"Y:10000"} << none;
    // A letter of 0x15 reports Nak, and the G frame after it is not read.
    QTest::newRow("NAK whatever follows") << framed("\x15" "0057") + g << asReceived << QStringList{}
                                          << int(Error::Nak);
    QTest::newRow("junk before STX") << "abc" + g << asReceived << QStringList{"G:"} << none;
    // In AsReceived mode an ETX with no STX before it stops cutting, so the valid frame after it
    // is not returned and no error is raised.
    QTest::newRow("stray ETX blocks a line") << "a\x03" + g << asReceived << QStringList{} << none;
    QTest::newRow("stray ETX skipped when resynchronising") << "a\x03" + g << resync
                                                            << QStringList{"G:"} << none;
    QTest::newRow("stray ETX between frames, resynchronising") << g + "\x03x" + y << resync
                                                               << QStringList{"G:", "Y:10000"} << none;
    // encode takes the ETX as data, but the reader cuts at that ETX, so the length digits no
    // longer match the bytes received.
    QTest::newRow("data holding ETX") << encode('K', "a\x03" "bc") << asReceived << QStringList{}
                                      << int(Error::Length);
    QTest::newRow("STX ETX") << framed("") << asReceived << QStringList{} << int(Error::Length);
    QTest::newRow("STX G ETX") << framed("G") << asReceived << QStringList{} << int(Error::Length);
    QTest::newRow("STX G0 ETX") << framed("G0") << asReceived << QStringList{} << int(Error::Length);
    QTest::newRow("NAK alone") << framed("\x15") << asReceived << QStringList{} << int(Error::Nak);
    // "-1" is no length: it reads as 0, so a 4-byte frame with a matching
    // checksum cannot pass as a frame of -1 data bytes.
    QTest::newRow("signed length") << framed("\xB5-1C") << asReceived << QStringList{} << int(Error::Length);
    // The checksum is made to match, so the blank length digit alone must cause the Length error.
    QByteArray blank = "G 1x";
    blank += QByteArray::number(checksum(STX + blank), 16).toUpper().rightJustified(2, '0');
    QTest::newRow("blank in length") << framed(blank) << asReceived << QStringList{} << int(Error::Length);
}

void TestCommandFrame::reads()
{
    QFETCH(QByteArray, input);
    QFETCH(int, mode);
    QFETCH(QStringList, frames);
    QFETCH(int, error);
    const Checked result = check(cut(input, Cut(mode)));
    QCOMPARE(describe(result.frames), frames);
    QCOMPARE(int(result.error), error);
    // errorIndex counts the frames accepted before the bad one, e.g. 1 for valid then bad
    // checksum.
    if (error != int(Error::None))
        QCOMPARE(result.errorIndex, frames.size());
}

void TestCommandFrame::lengthErrorReportsBothSizes()
{
    QByteArray line = framed("G0357");
    const Checked result = check(cut(line, Cut::AsReceived));
    QCOMPARE(result.error, Error::Length);
    // The length digits say 3 while the frame holds no data bytes.
    QCOMPARE(result.receivedLength, 3);
    QCOMPARE(result.computedLength, 0);

    // The LAN list keeps letter, length digits and data.
    QByteArray reply = encode('D', "0102");
    QCOMPARE(check(cut(reply, Cut::AsReceived)).frames.first().withoutChecksum(), QByteArray("D040102"));
}

void TestCommandFrame::keepsUnfinishedFrame_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("remaining");

    const QByteArray g = framed("G0057");
    // AsReceived removes only the accepted frame, so the junk on both sides ends up joined.
    QTest::newRow("as received keeps junk") << "ab" + g + "cd" << int(Cut::AsReceived) << QByteArray("abcd");
    QTest::newRow("as received keeps a blocked line") << QByteArray("\x03" "\x02G") << int(Cut::AsReceived)
                                                      << QByteArray("\x03\x02G");
    // Resync drops the junk before the unfinished frame and keeps that frame.
    QTest::newRow("resync keeps the unfinished frame") << g + "zz\x02S00" << int(Cut::Resync)
                                                       << QByteArray("\x02S00");
    QTest::newRow("resync drops bytes without STX") << g + "zz\x03" << int(Cut::Resync) << QByteArray();
}

void TestCommandFrame::keepsUnfinishedFrame()
{
    QFETCH(QByteArray, input);
    QFETCH(int, mode);
    QFETCH(QByteArray, remaining);
    cut(input, Cut(mode));
    QCOMPARE(input, remaining);
}

void TestCommandFrame::joinsReads_data()
{
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("joined");
    QTest::addColumn<int>("dropped");

    const int none = int(LineEnd::None);
    const int lf = int(LineEnd::Lf);
    const QByteArray g = framed("G0057");
    QTest::newRow("nothing kept") << QByteArray() << g << none << g << 0;
    QTest::newRow("the kept frame goes on") << QByteArray("\x02G0") << QByteArray("057\x03") << none << g << 0;
    // When a new STX arrives before any ETX, the kept unfinished frame (3 bytes) is dropped, and
    // join returns the count of dropped bytes.
    QTest::newRow("a new frame replaces the unfinished one") << QByteArray("\x02S0") << g << none << g << 3;
    // The 3 kept bytes plus the 2 bytes before the new STX give 5.
    QTest::newRow("with the bytes before its STX") << QByteArray("\x02S0") << "0x" + g << lf << g << 5;
    // An ETX arriving first completes the kept frame, which stays for the reader to judge.
    QTest::newRow("ETX first ends the kept frame") << QByteArray("\x02S0") << "\x03" + g << none
                                                   << "\x02S0\x03" + g << 0;
    QTest::newRow("LF first ends a player's line") << QByteArray("\x02S0") << "\n" + g << lf << "\x02S0\n" + g << 0;
    // With LineEnd::None the LF is frame data, so it goes along with the 3 kept bytes: 4.
    QTest::newRow("LF is data on the camera link") << QByteArray("\x02S0") << "\n" + g << none << g << 4;
    QTest::newRow("a finished frame stays") << framed("S004B") << g << none << framed("S004B") + g << 0;
    // Only the unfinished frame's 3 bytes go; the junk before its STX stays and is not counted.
    QTest::newRow("junk before the unfinished frame stays") << QByteArray("ab\x02S0") << g << lf << "ab" + g << 3;
}

void TestCommandFrame::joinsReads()
{
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, received);
    QFETCH(int, end);
    QFETCH(QByteArray, joined);
    QFETCH(int, dropped);
    QCOMPARE(join(kept, received, LineEnd(end)), dropped);
    QCOMPARE(kept, joined);
}

void TestCommandFrame::receiveBufferLimits()
{
    ReceiveBuffer buffer;
    ReceiveBuffer::Emptied emptied;

    // A frame split across reads comes out whole once its end arrives.
    const QByteArray a = encode('A', "0000F25H40");
    // The first 6 bytes hold no ETX, so nothing comes out and they wait in pending.
    QVERIFY(buffer.read(a.left(6), &emptied).isEmpty());
    QCOMPARE(buffer.pending(), a.left(6));
    // read returns frame bodies without STX and ETX.
    QCOMPARE(buffer.read(a.mid(6), &emptied), QList<QByteArray>{a.mid(1, a.size() - 2)});
    QVERIFY(buffer.pending().isEmpty());

    // A frame that never gets its end gives way to the next one.
    int lost = 0;
    QVERIFY(buffer.read(a.left(6), &emptied, &lost).isEmpty());
    QCOMPARE(lost, 0);
    // A new STX before the first frame's ETX drops the 6 pending bytes and reports them through
    // lost.
    QCOMPARE(buffer.read(a, &emptied, &lost), QList<QByteArray>{a.mid(1, a.size() - 2)});
    QCOMPARE(lost, 6);
    QVERIFY(buffer.pending().isEmpty());

    // 201 ETX in the buffer: everything goes, before cutting.
    QByteArray burst;
    for (int i = 0; i < 201; ++i)
        burst += encode('S', QByteArray());
    // 201 frames bring 201 ETX; the buffer is emptied before cutting, so none of them is returned.
    QVERIFY(buffer.read(burst, &emptied).isEmpty());
    QCOMPARE(emptied, ReceiveBuffer::Emptied::TooManyEtx);
    QVERIFY(buffer.pending().isEmpty());
    // Every frame here has the same size, so this chops exactly one; the 200 left are all read, so
    // 200 ETX stays within the limit.
    burst.chop(burst.size() / 201);
    QCOMPARE(buffer.read(burst, &emptied).size(), 200);
    QCOMPARE(emptied, ReceiveBuffer::Emptied::No);

    // A frame that never ends is dropped past 64 KiB, and the next one is read.
    buffer.read(QByteArray("\x02") + QByteArray(ReceiveBuffer::MaxBytes - 1, 'x'), &emptied);
    // A frame of exactly MaxBytes is still kept.
    QCOMPARE(buffer.pending().size(), ReceiveBuffer::MaxBytes);
    // One byte more passes the limit and empties the buffer.
    buffer.read("x", &emptied);
    QCOMPARE(emptied, ReceiveBuffer::Emptied::TooLarge);
    QVERIFY(buffer.pending().isEmpty());
    QCOMPARE(buffer.read(encode('G', QByteArray()), &emptied).size(), 1);
}

void TestCommandFrame::randomInputNeverBreaksTheBuffer()
{
    // Bytes biased towards the frame's own alphabet, so that real frames,
    // broken frames and floods all turn up.
    static const char alphabet[] = "\x02\x03\x15GSA0123456789ABCDEFabcdef-\n\xC3\xA8";
    // A fixed seed gives every run the same bytes, so a failure can be repeated.
    QRandomGenerator rng(20261214);
    ReceiveBuffer buffer;
    int validSeen = 0;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        QByteArray chunk(int(rng.bounded(600)), Qt::Uninitialized);
        for (char &c : chunk)
            c = rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet[rng.bounded(int(sizeof alphabet - 1))];
        if (rng.bounded(8) == 0) // now and then a real frame inside the noise
            chunk.insert(int(rng.bounded(chunk.size() + 1)), encode('A', chunk.left(int(rng.bounded(40)))));

        const Checked result = check(buffer.read(chunk));
        const QByteArray &kept = buffer.pending();
        QVERIFY(kept.size() <= ReceiveBuffer::MaxBytes);
        // pending holds at most one unfinished frame: it begins with STX and has no ETX yet.
        QVERIFY(kept.isEmpty() || (kept.startsWith(STX) && !kept.contains(ETX)));
        for (const Frame &frame : result.frames) {
            QVERIFY2(roundTrips(frame), frame.body.toHex().constData());
            ++validSeen;
        }

        // The same chunk is also cut on its own, as one line.
        QByteArray line = chunk;
        const Checked lineResult = check(cut(line, Cut::AsReceived));
        for (const Frame &frame : lineResult.frames)
            QVERIFY2(roundTrips(frame), frame.body.toHex().constData());
    }
    // Fails a run in which no frame was ever accepted, since the round-trip checks above would
    // then have tested nothing.
    QVERIFY(validSeen > 0);
}

QTEST_GUILESS_MAIN(TestCommandFrame)
#include "tst_commandframe.moc"
