/*
 * Checks the player watchdog two ways: read sequences are fed to read() one value at a time,
 * recording which 1-based reads return Restart and comparing those, the restart count and the
 * final unchanged-read counter; and a per-platform table checks whether restarting applies at all.
 * Each row gets a fresh watchdog, and message output is silenced for every test.
 */
#include "playerwatchdog.h"
#include "tempdatadir.h"

#include <QtTest>

class TestPlayerWatchdog : public QObject
{
    Q_OBJECT
private slots:
    // The previous handler is kept in m_log so cleanup() can put it back; the empty lambda drops
    // every message the watchdog logs.
    void init() { m_log = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); }
    void cleanup() { qInstallMessageHandler(m_log); }
    void reads_data();
    void reads();
    void platforms_data();
    void platforms();

private:
    QtMessageHandler m_log = nullptr;
};

// Reads are written "value*count"; an empty value is a missing file or key.
void TestPlayerWatchdog::reads_data()
{
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<bool>("canRestart");
    QTest::addColumn<QList<int>>("restartAt"); // 1-based read numbers
    QTest::addColumn<int>("unchangedAfter");

    QStringList moving;
    for (int i = 1; i <= 200; ++i)
        moving << QStringLiteral("%1*1").arg(i);

    // An empty value already counts as unchanged on the very first read, so the 61st read is the
    // first restart.
    QTest::newRow("absent from the start") << QStringList{"*61"} << true << QList<int>{61} << 0;
    // With restarting refused the counter still starts over at 61, so 63 reads leave 2 and no
    // restart is counted.
    QTest::newRow("absent, player not restartable") << QStringList{"*63"} << false << QList<int>() << 2;
    QTest::newRow("moving on every read") << moving << true << QList<int>() << 0;
    // Read 3 is the last change; reads 4 to 64 are the 61 unchanged ones, and read 65 leaves the
    // counter at 1.
    QTest::newRow("stops after moving") << QStringList{"1*1", "2*1", "3*63"} << true << QList<int>{64} << 1;
    // Reads 2 to 61 make 60 unchanged reads, one short; the change at read 62 starts over, and
    // reads 63 to 123 reach 61.
    QTest::newRow("moves again just in time") << QStringList{"5*61", "6*62"} << true << QList<int>{123} << 0;
    QTest::newRow("not a number reads as 0") << QStringList{"abc*61"} << true << QList<int>{61} << 0;
    QTest::newRow("every 61 unchanged reads") << QStringList{"*183"} << true << QList<int>{61, 122, 183} << 0;
    // Dropping from 9 to 3 resets the counter just as a rise would.
    QTest::newRow("a value going back also moves") << QStringList{"9*1", "3*1", "3*60", "4*1"} << true << QList<int>() << 0;
}

void TestPlayerWatchdog::reads()
{
    QFETCH(QStringList, sequence);
    QFETCH(bool, canRestart);
    QFETCH(QList<int>, restartAt);
    QFETCH(int, unchangedAfter);

    PlayerWatchdog watchdog;
    QList<int> restarts;
    int read = 0;
    for (const QString &item : qAsConst(sequence)) {
        const QString value = item.section(QLatin1Char('*'), 0, 0);
        const int count = item.section(QLatin1Char('*'), 1).toInt();
        for (int i = 0; i < count; ++i) {
            ++read;
            if (watchdog.read(value, canRestart) == PlayerWatchdog::Restart)
                restarts << read;
        }
    }
    QCOMPARE(restarts, restartAt);
    QCOMPARE(watchdog.restarts(), restartAt.size());
    QCOMPARE(watchdog.unchangedReads(), unchangedAfter);
}

void TestPlayerWatchdog::platforms_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("windows") << "windows" << true;
    QTest::newRow("display") << "dedevuvuz-stft-hawk" << true;
    QTest::newRow("ubuntu") << "ubuntu" << false;
    QTest::newRow("raspbian") << "raspbian" << false;
    QTest::newRow("raspberry4") << "raspberry4" << false;
    QTest::newRow("android") << "android" << false;
}

void TestPlayerWatchdog::platforms()
{
    QFETCH(QString, platform);
    QFETCH(bool, restarts);
    // Only windows and the display model are expected to restart the player.
    TempDataDir tmp(platform);
    QCOMPARE(PlayerWatchdog::restartsOnThisPlatform(), restarts);
}

QTEST_GUILESS_MAIN(TestPlayerWatchdog)
#include "tst_playerwatchdog.moc"
