/*
 * Checks the videooutput parsers that read playback position and length from the console text of
 * omxplayer and mpv. It also checks the LineJoiner that cuts an incoming byte stream into whole
 * lines before parsing. omxPositionMs and omxDurationMs return -1 when their marker is missing.
 * mpvStatus reports a missing status or length through its found and hasDuration flags. splitLines
 * feeds the joiner in pieces, parses what comes back with mpvStatus, and checks what flush hands
 * back afterwards.
 */
#include "videooutputparser.h"

#include <QtTest>

using namespace videooutput;

class TestVideoOutputParser : public QObject
{
    Q_OBJECT
private slots:
    void omx_data();
    void omx();
    void mpv_data();
    void mpv();
    void splitLines();
};

void TestVideoOutputParser::omx_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    // M: is in microseconds and is cut to milliseconds, so 4500999 gives 4500.
    QTest::newRow("status") << "M:4500000 V:  6.13s  1200k/ 1200k\r" << qint64(4500) << qint64(-1);
    QTest::newRow("padded") << "M:     4500999 V:  6.13s\r" << qint64(4500) << qint64(-1);
    // An M: line without V: gives 0, not -1.
    QTest::newRow("no V:") << "M:4500000 A: 3\r" << qint64(0) << qint64(-1);
    // Status lines end in \r, and the last one in the text gives the position.
    QTest::newRow("two lines, newest wins") << "M:1000000 V: 1s\rM:1100000 V: 1s\r" << qint64(1100) << qint64(-1);
    QTest::newRow("after port settings") << "V:PortSettingsChanged: 1920x1080@25\nM:200000 V: 0.1s\r" << qint64(200) << qint64(-1);
    // Duration: hh:mm:ss.cc is read to milliseconds, so 10.50 s gives 10500.
    QTest::newRow("probe") << "Input #0, mov\n  Duration: 00:00:10.50, start: 0.000000\n" << qint64(-1) << qint64(10500);
    QTest::newRow("long") << "  Duration: 01:02:03.04, start\n" << qint64(-1) << qint64(3723040);
    QTest::newRow("nothing") << "Video codec omx-h264 width 1920\n" << qint64(-1) << qint64(-1);
    // Positions past 32 bits are kept whole in qint64, while a value past 64 bits gives 0.
    QTest::newRow("past 2^31 ms") << "M:2147483648000 V: 1s\r" << qint64(2147483648) << qint64(-1);
    QTest::newRow("past 2^32 ms") << "M:9999999999999999 V: 1s\r" << qint64(9999999999999) << qint64(-1);
    QTest::newRow("past 64 bits") << "M:99999999999999999999 V: 1s\r" << qint64(0) << qint64(-1);
    // The fields are not range-checked: 99 h + 99 min + 99 s + 990 ms = 362439990.
    QTest::newRow("longest probe") << "  Duration: 99:99:99.99, start\n" << qint64(-1) << qint64(362439990);
}

void TestVideoOutputParser::omx()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QCOMPARE(omxPositionMs(text), position);
    QCOMPARE(omxDurationMs(text), duration);
}

void TestVideoOutputParser::mpv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("hasDuration");
    QTest::addColumn<qint64>("duration");
    // Both AV: and V: status lines are read, and the time after the slash is the length.
    QTest::newRow("audio and video") << "AV: 00:01:05 / 00:02:00 (54%) A-V: 0.000\r" << true << qint64(65000) << true << qint64(120000);
    // A terminal escape before V: does not stop the match.
    QTest::newRow("video only") << "\x1b[KV: 00:00:02 / 00:00:03 (88%)\r" << true << qint64(2000) << true << qint64(3000);
    QTest::newRow("hours") << "V: 01:00:01 / 02:00:00\n" << true << qint64(3601000) << true << qint64(7200000);
    QTest::newRow("two lines, newest wins") << "V: 00:00:01 / 00:00:09\rV: 00:00:02 / 00:00:09\r" << true << qint64(2000) << true << qint64(9000);
    // A slash in an earlier line is not taken as the length separator.
    QTest::newRow("slash in an earlier line") << "Playing: /m/ a.mp4\nV: 00:00:04 / 00:00:09\r" << true << qint64(4000) << true << qint64(9000);
    // Without a slash the position is still found, but hasDuration stays false and the length
    // stays 0.
    QTest::newRow("no length") << "V: 00:00:04\r" << true << qint64(4000) << false << qint64(0);
    QTest::newRow("nothing") << "Playing: a.mp4\n (+) Video --vid=1\n" << false << qint64(0) << false << qint64(0);
}

void TestVideoOutputParser::mpv()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(qint64, position);
    QFETCH(bool, hasDuration);
    QFETCH(qint64, duration);
    const MpvStatus s = mpvStatus(text);
    QCOMPARE(s.found, found);
    QCOMPARE(s.positionMs, position);
    QCOMPARE(s.hasDuration, hasDuration);
    QCOMPARE(s.durationMs, duration);
}

void TestVideoOutputParser::splitLines()
{
    LineJoiner joiner;
    // A piece with no \r or \n is held back, and feed returns an empty string.
    QCOMPARE(joiner.feed("AV: 00:0"), QString());
    // feed returns everything up to the last line end, with the held part in front, and keeps what
    // follows.
    const QString whole = joiner.feed("1:05 / 00:02:00 (54%)\rAV: 00:0");
    QCOMPARE(whole, QStringLiteral("AV: 00:01:05 / 00:02:00 (54%)\r"));
    QCOMPARE(mpvStatus(whole).positionMs, qint64(65000));
    // flush hands back the unfinished rest and empties the buffer, so a second flush gives an
    // empty string.
    QCOMPARE(joiner.flush(), QStringLiteral("AV: 00:0"));

    // The rest keeps every byte, a NUL and what follows it included.
    QCOMPARE(joiner.feed(QByteArray("a\nb\0c Connection refused", 24)), QStringLiteral("a\n"));
    QCOMPARE(joiner.flush(), QString::fromLatin1("b\0c Connection refused", 22));
    QCOMPARE(joiner.flush(), QString());

    // A player that never ends its line is still read, in bounded pieces.
    QString longText;
    // Sixteen-byte pieces with no line end are fed until the joiner returns something, for at most
    // 2000 pieces.
    for (int i = 0; i < 2000 && longText.isEmpty(); ++i)
        longText = joiner.feed(QByteArray(16, 'x'));
    QVERIFY(!longText.isEmpty());
    // What comes back is at most 8192 characters plus one fed piece.
    QVERIFY(longText.size() <= 8192 + 16);
}

QTEST_GUILESS_MAIN(TestVideoOutputParser)
#include "tst_videooutputparser.moc"
