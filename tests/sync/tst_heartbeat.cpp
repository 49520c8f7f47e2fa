/*
 * Qt Test cases for Heartbeat and FastRestart, each run in a TempDataDir set to a given platform.
 * Heartbeat writes a WATCHDOG counter to its file that counts from 1 for every new instance, and
 * writes nothing on Android. FastRestart runs the start script on its first call, then counts
 * further ticks and calls its quit hook on the fifth, resetting its index and stopping the timer.
 * Without a start script it neither starts the timer nor quits.
 */
#include "fastrestart.h"
#include "heartbeat.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

// Keeping Korvo alive: its heartbeat for the companion service and its own
// fast restart through the start script.
class TestHeartbeat : public QObject
{
    Q_OBJECT

private slots:
    void heartbeatCountsFromOne();
    void androidWritesNoHeartbeat();

    void fastRestartQuitsOnTheFifthTick();
    void fastRestartRunsOnItsTimer();
    void fastRestartWithoutScriptKeepsRunning();

private:
    // Reads the counter value last written to the heartbeat file.
    static QString beat() { return getParam(QStringLiteral("WATCHDOG"), Heartbeat::fileName()); }
    static QString writeStartScript(const TempDataDir &data);
};

void TestHeartbeat::heartbeatCountsFromOne()
{
    TempDataDir data(QStringLiteral("raspberry4"));
    Heartbeat heartbeat;
    for (int expected = 1; expected <= 6; ++expected) {
        heartbeat.setWatchDog();
        // Each setWatchDog call adds one, so six calls write 1 through 6.
        QCOMPARE(beat(), QString::number(expected));
    }
    // A new start counts again from 1.
    Heartbeat restarted;
    restarted.setWatchDog();
    QCOMPARE(beat(), QStringLiteral("1"));
}

void TestHeartbeat::androidWritesNoHeartbeat()
{
    TempDataDir data(QStringLiteral("android"));
    Heartbeat heartbeat;
    heartbeat.setWatchDog();
    QVERIFY(!QFile::exists(data.dataDir() + Heartbeat::fileName()));
    QCOMPARE(heartbeat.counter(), 0);
}

// Writes an owner-executable shell script that appends its arguments to started.txt and returns
// that record's path, so tests can see how FastRestart called it.
QString TestHeartbeat::writeStartScript(const TempDataDir &data)
{
    const QString record = data.root() + QStringLiteral("/started.txt");
    const QString script = data.systemFile(FastRestart::startScript());
    data.writeFile(script, QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(record).toUtf8());
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return record;
}

void TestHeartbeat::fastRestartQuitsOnTheFifthTick()
{
    TempDataDir data(QStringLiteral("raspberry4"));
    const QString record = writeStartScript(data);
    QTimer timer; // not connected: the ticks are given by hand below
    timer.setInterval(1000);
    FastRestart restart(&timer);
    int quits = 0;
    restart.setQuit([&quits] { ++quits; });

    restart.slotFastRestartKorvo();
    QVERIFY(timer.isActive());
    // The script receives the argument 2; it runs asynchronously, so the record is polled.
    QTRY_COMPARE(TempDataDir::readFile(record), QByteArray("2\n"));
    // The next four ticks only count; the fifth quits, resets the index and stops the timer.
    for (int tick = 1; tick <= 4; ++tick) {
        restart.slotFastRestartKorvo();
        QCOMPARE(quits, 0);
    }
    restart.slotFastRestartKorvo();
    QCOMPARE(quits, 1);
    QCOMPARE(restart.indice_FastRestart, 0);
    QVERIFY(!timer.isActive());
}

void TestHeartbeat::fastRestartRunsOnItsTimer()
{
    TempDataDir data(QStringLiteral("ubuntu"));
    writeStartScript(data);
    QTimer timer;
    timer.setInterval(10);
    FastRestart restart(&timer);
    // Here the timer drives the ticks itself; 10 ms lets the fifth arrive well within QTRY's wait.
    connect(&timer, &QTimer::timeout, &restart, &FastRestart::slotFastRestartKorvo);
    int quits = 0;
    restart.setQuit([&quits] { ++quits; });
    restart.slotFastRestartKorvo();
    QTRY_COMPARE(quits, 1);
    QVERIFY(!timer.isActive());
}

void TestHeartbeat::fastRestartWithoutScriptKeepsRunning()
{
    TempDataDir data(QStringLiteral("raspberry4"));
    QTimer timer;
    FastRestart restart(&timer);
    int quits = 0;
    restart.setQuit([&quits] { ++quits; });
    // With no script nothing is started: index 0, timer idle, no quit.
    restart.slotFastRestartKorvo();
    QCOMPARE(restart.indice_FastRestart, 0);
    QVERIFY(!timer.isActive());
    QCOMPARE(quits, 0);
}

QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_heartbeat.moc"
