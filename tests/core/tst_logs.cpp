/*
 * Tests the log writers against a clock fixed by korvo::setClock. It covers daily logs named
 * prefix-YY-MM-DD.txt, the event log and its once-a-day cleanup of old event files, the
 * size-capped UI log under DATA/LOG, and the sixteen-line FTP status file. Each test makes its own
 * TempDataDir, and the writers given no folder write under its data directory. Failed writes are
 * checked through the exact qERROR debug lines the writers print.
 */
#include "clock.h"
#include "datapath.h"
#include "logs.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Opens the file read-write because QFileDevice::setFileTime needs an open file; a failed QVERIFY
// returns from this helper only, but the test is still marked failed.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

class TestLogs : public QObject
{
    Q_OBJECT
private slots:
    void dailyLine();
    void dailyUnwritable();
    void eventLine();
    void eventCleanup();
    void uiLogCap_data();
    void uiLogCap();
    void uiLogMissingFolder();
    void ftpStatus();
};

void TestLogs::dailyLine()
{
    TempDataDir tmp;
    korvo::setClock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)));
    // Two calls on the same day append to one file; each line is the clock time between double
    // asterisks, a space, the message and a single LF.
    writeDailyLog(tmp.dataDir(), QStringLiteral("Qdebug"), QStringLiteral("Debug: hello"));
    writeDailyLog(tmp.dataDir(), QStringLiteral("Qdebug"), QStringLiteral("é"));
    // The expected bytes go through toLocal8Bit, so the non-ASCII message is expected in the local
    // 8-bit encoding.
    QCOMPARE(TempDataDir::readFile(tmp.dataDir() + "Qdebug-26-03-07.txt"),
             QString("**09:05:02** Debug: hello\n**09:05:02** é\n").toLocal8Bit());
}

void TestLogs::dailyUnwritable()
{
    TempDataDir tmp;
    korvo::setClock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)));
    const QString folder = tmp.dataDir() + "missing/";
    // The folder does not exist, so opening the daily file fails; the test passes only if the
    // writer prints this exact qERROR line with the full file path.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("qERROR: " + folder + "Qdebug-26-03-07.txt write\n"));
    writeDailyLog(folder, QStringLiteral("Qdebug"), QStringLiteral("x"));
}

void TestLogs::eventLine()
{
    TempDataDir tmp;
    korvo::setClock(QDateTime(QDate(2026, 12, 1), QTime(23, 59, 58, 7)));
    // writeEvent takes no folder and writes QEvents-YY-MM-DD.txt in the data directory; a line is
    // [ti], the date and time to milliseconds (7 ms shows as 007), the text with no space before
    // it, and an LF.
    writeEvent(QStringLiteral("[REBOOT]"));
    QCOMPARE(TempDataDir::readFile(tmp.dataDir() + "QEvents-26-12-01.txt"),
             QByteArray("[ti]2026-12-01 23:59:58.007[REBOOT]\n"));
}

void TestLogs::eventCleanup()
{
    TempDataDir tmp;
    const QDateTime now(QDate(2026, 5, 20), QTime(0, 30));
    korvo::setClock(now);
    // Against the clock date of 2026-05-20 these files are eight and seven calendar days old; the
    // third has another prefix and is older still.
    const QString eight = tmp.dataDir() + "QEvents-26-05-12.txt";
    const QString seven = tmp.dataDir() + "QEvents-26-05-13.txt";
    const QString other = tmp.dataDir() + "Other-26-01-01.txt";
    for (const QString &path : {eight, seven, other})
        tmp.writeFile(path, "x\n");
    // Eight calendar days back, even at a late hour: removed. Seven: kept.
    setModified(eight, QDateTime(QDate(2026, 5, 12), QTime(23, 59)));
    // 23:59 on the 12th is only seven days and 31 minutes before the clock's 00:30 on the 20th, so
    // removal counts dates, not 24-hour spans; 00:01 on the 13th is kept.
    setModified(seven, QDateTime(QDate(2026, 5, 13), QTime(0, 1)));
    setModified(other, QDateTime(QDate(2026, 1, 1), QTime(12, 0)));

    // The first event written on this clock day is what triggers the cleanup of old QEvents files.
    writeEvent(QStringLiteral("first"));
    QVERIFY(!QFile::exists(eight));
    QVERIFY(QFile::exists(seven));
    // Only QEvents files are cleaned: the Other file stays although it is months old.
    QVERIFY(QFile::exists(other));

    // Later events of the same day delete nothing.
    tmp.writeFile(eight, "x\n");
    // The rewritten file is dated January, far past any limit, so its survival shows the cleanup
    // ran only once for this day.
    setModified(eight, QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    writeEvent(QStringLiteral("second"));
    QVERIFY(QFile::exists(eight));
}

void TestLogs::uiLogCap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("appended");
    // The limit applies to the size before writing: a file of 100000 bytes still gets the line,
    // while one of 100001 bytes is emptied.
    QTest::newRow("100000 appends") << 100000 << true;
    QTest::newRow("100001 empties") << 100001 << false;
    QTest::newRow("empty appends") << 0 << true;
}

void TestLogs::uiLogCap()
{
    QFETCH(int, size);
    QFETCH(bool, appended);
    TempDataDir tmp;
    korvo::setClock(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
    const QString path = tmp.dataFile("DATA/LOG/ui.txt");
    tmp.writeFile(path, QByteArray(size, 'a'));
    writeUiLog(QStringLiteral("ui.txt"), QStringLiteral("line"));
    const QByteArray bytes = TempDataDir::readFile(path);
    if (appended) {
        // 33 is the length of the added line: a ten-character date, " | ", an eight-character
        // time, " [ui] ", the four-character message and CR LF.
        QCOMPARE(bytes.size(), size + 33);
        QVERIFY(bytes.endsWith("2026-02-03 | 04:05:06 [ui] line\r\n"));
    } else {
        // Over the limit the file is truncated and the new line is not written either, leaving
        // zero bytes.
        QCOMPARE(bytes, QByteArray());
    }
}

void TestLogs::uiLogMissingFolder()
{
    TempDataDir tmp;
    // A fresh TempDataDir has no DATA/LOG folder, so the writer prints the relative folder
    // followed by "write", and the file is not created.
    QTest::ignoreMessage(QtDebugMsg, "qERROR: DATA/LOG/ write\n");
    writeUiLog(QStringLiteral("ui.txt"), QStringLiteral("line"));
    QVERIFY(!QFile::exists(tmp.dataDir() + "DATA/LOG/ui.txt"));
}

void TestLogs::ftpStatus()
{
    TempDataDir tmp;
    QDir().mkpath(tmp.dataDir() + "DATA/LOG");
    korvo::setClock(QDateTime(QDate(2026, 7, 14), QTime(8, 0, 1)));
    const QString path = tmp.dataDir() + "DATA/LOG/ftp-status.orvik";
    // Filling the file with 5000 bytes first shows that writeFtpStatus replaces the whole file
    // instead of appending to it.
    tmp.writeFile(path, QByteArray(5000, 'z'));

    // Too few values still give 16 lines; the rest are empty.
    writeFtpStatus({QStringLiteral("OK"), QStringLiteral("ABC")});
    const QList<QByteArray> lines = TempDataDir::readFile(path).split('\n');
    QCOMPARE(lines.size(), 17); // 16 lines, each ended by CR LF
    QCOMPARE(lines.at(0), QByteArray("CONNECT=\"2026-07-14 | 08:00:01\"\r"));
    QCOMPARE(lines.at(1), QByteArray("STATE=\"OK\"\r"));
    QCOMPARE(lines.at(2), QByteArray("EMPREINTE=\"ABC\"\r"));
    QCOMPARE(lines.at(15), QByteArray("MAC=\"\"\r"));
    QCOMPARE(lines.at(16), QByteArray());

    QStringList values;
    for (int i = 0; i < 15; ++i)
        values << QString::number(i);
    // Fifteen values, one per key of ftpStatusKeys, put value i on line i + 1 after CONNECT, and
    // the file is again replaced rather than grown.
    writeFtpStatus(values);
    const QList<QByteArray> again = TempDataDir::readFile(path).split('\n');
    QCOMPARE(again.size(), 17);
    for (int i = 0; i < 15; ++i)
        QCOMPARE(again.at(i + 1), (ftpStatusKeys().at(i) + "=\"" + QString::number(i) + "\"\r").toLatin1());
}

QTEST_GUILESS_MAIN(TestLogs)
#include "tst_logs.moc"
