/*
 * Drives RemoteCommandPoll one tick at a time against a real UpdateCycle and TransferFlags, with
 * actions that only record what the poll asks for: uploads, status ticks, state sends and the
 * command file URL. Before each tick the tests set the cycle step and the transfer flags to mark
 * the device busy or idle. They then compare when status goes out, which file each upload request
 * names and where, and how the poll fills and clears the cycle's download fields. init fixes the
 * clock, so every dated file name is known in advance.
 */
#include "clock.h"
#include "remotecommandpoll.h"
#include "settings.h"
#include "tempdatadir.h"
#include "transferflags.h"
#include "updatecycle.h"

#include <QtTest>

#include <functional>
#include <memory>

using serverexchange::UploadTarget;

class TestRemoteCommandPoll : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusPeriodWithTheChannelDown_data();
    void statusPeriodWithTheChannelDown();
    void channelUpSendsStateInstead();
    void uploadRequests_data();
    void uploadRequests();
    void requestsWaitForAnIdleCycle();
    void commandFileIsPreparedNotFetched();

private:
    void writeSerial(const QString &serial);

    std::unique_ptr<TempDataDir> m_device;
    std::unique_ptr<UpdateCycle> m_cycle;
    TransferFlags m_flags;
    QList<UploadTarget> m_uploads;
    // Value of m_tick at each status call, so the expected lists hold tick numbers.
    QList<int> m_statusTicks;
    // Stays 0 while the channel is down and rises by one per tick while it is up.
    int m_states = 0;
    int m_tick = 0;
    std::unique_ptr<RemoteCommandPoll> m_poll;
};

void TestRemoteCommandPoll::init()
{
    m_device = std::make_unique<TempDataDir>();
    // Fixed day: dated names such as Fendra24-05-17.txt and 24-05-17x.txt come from it.
    korvo::setClock(QDateTime(QDate(2024, 5, 17), QTime(10, 0)));
    m_cycle = std::make_unique<UpdateCycle>(nullptr);
    // 91 counts as an idle step and 250 ticks is the status period; statusPeriodWithTheChannelDown
    // checks both.
    m_cycle->Indice_guide = 91;
    m_cycle->m_remoteCommandPeriod = 250;
    m_flags = TransferFlags();
    m_uploads.clear();
    m_statusTicks.clear();
    m_states = 0;
    m_tick = 0;
    // Actions in order: record an upload, record the status tick, count a state send, give the
    // command file URL. The tests change *m_cycle and m_flags after this and expect the poll to
    // act on the new values.
    m_poll = std::make_unique<RemoteCommandPoll>(
        *m_cycle, m_flags,
        RemoteCommandPoll::Actions{[this](const UploadTarget &target) { m_uploads << target; },
                                   [this] { m_statusTicks << m_tick; }, [this] { ++m_states; },
                                   [] { return QStringLiteral("http://srv/zembo/qo_A/S/COMMAND.orvik"); }});
    // Default serial; uploadRequests writes its own per row, where NULL gives no box upload.
    writeSerial("K0042");
}

void TestRemoteCommandPoll::cleanup()
{
    m_poll.reset();
    m_device.reset();
}

void TestRemoteCommandPoll::writeSerial(const QString &serial)
{
    m_device->dataFile("DATA/BOX.orvik");
    // Encrypted parameter file whose SHOP key holds the serial that the box-file request reads.
    QVERIFY(writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE"}, {"SHOP", serial}}, "DATA/BOX.orvik"));
}

void TestRemoteCommandPoll::statusPeriodWithTheChannelDown_data()
{
    QTest::addColumn<int>("busyFrom");
    QTest::addColumn<int>("busyTo");
    QTest::addColumn<QString>("busyWhat");
    QTest::addColumn<QList<int>>("statusTicks");

    // Idle: one status each time 251 ticks have passed, the first tick past the 250-tick period,
    // so at 251 and 251 + 251 = 502.
    QTest::newRow("idle throughout") << 0 << 0 << "" << QList<int>{251, 502};
    // Busy ticks hold the status to the first idle tick and the period restarts there: 251 falls
    // in 200 to 300, so status goes at 301, then 301 + 251 = 552.
    QTest::newRow("update cycle busy") << 200 << 300 << "cycle" << QList<int>{301, 552};
    QTest::newRow("download running") << 240 << 260 << "download" << QList<int>{261, 512};
    // Even six busy ticks move the status off 251, to 256, and the next to 256 + 251 = 507.
    QTest::newRow("upload running") << 250 << 255 << "upload" << QList<int>{256, 507};
    // The local MD5 step counts as idle for the tick.
    QTest::newRow("local MD5 step") << 1 << 600 << "md5" << QList<int>{251, 502};
}

void TestRemoteCommandPoll::statusPeriodWithTheChannelDown()
{
    QFETCH(int, busyFrom);
    QFETCH(int, busyTo);
    QFETCH(QString, busyWhat);
    QFETCH(QList<int>, statusTicks);
    for (m_tick = 1; m_tick <= 600; ++m_tick) {
        const bool busy = m_tick >= busyFrom && m_tick <= busyTo;
        // Step 12 and a transfer flag of 1 mark the device busy; step 22, step 91 and flags of 2
        // count as idle.
        m_cycle->Indice_guide = busy && busyWhat == "cycle" ? 12 : busy && busyWhat == "md5" ? 22 : 91;
        m_flags.m_FLAG_FichierTelecharge = busy && busyWhat == "download" ? 1 : 2;
        m_flags.m_FLAG_FichierEnvoye = busy && busyWhat == "upload" ? 1 : 2;
        m_poll->tick();
    }
    QCOMPARE(m_statusTicks, statusTicks);
    QCOMPARE(m_states, 0);
}

void TestRemoteCommandPoll::channelUpSendsStateInstead()
{
    // With the channel up, every tick sends state and no status goes out.
    m_cycle->m_webSocketUp = 1;
    for (m_tick = 1; m_tick <= 600; ++m_tick)
        m_poll->tick();
    QVERIFY(m_statusTicks.isEmpty());
    QCOMPARE(m_states, 600);
    // Down again: the period counts from there.
    m_cycle->m_webSocketUp = 0;
    for (m_tick = 1; m_tick <= 251; ++m_tick)
        m_poll->tick();
    // The 600 up ticks leave no count behind: the first status comes on the 251st tick after the
    // channel went down.
    QCOMPARE(m_statusTicks, QList<int>{251});
}

void TestRemoteCommandPoll::uploadRequests_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("typePath");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("step");

    // Columns: request, its argument, serial in BOX.orvik, then the expected upload name and path
    // (empty for none), typePath, upload flag and step after one tick.
    QTest::newRow("event log") << 1 << "" << "K0042" << "EVENTS.orvik" << "DATA/LOG/Events.orvik" << 0 << 1 << 5;
    QTest::newRow("box file") << 2 << "" << "K0042" << "BOX.orvik" << "DATA/BOX.orvik" << 0 << 1 << 0;
    QTest::newRow("box file without serial") << 2 << "" << "NULL" << "" << "" << 0 << 0 << 0;
    // The name and the path both carry the clock's date as yy-MM-dd, and the name drops the dash
    // after the prefix.
    QTest::newRow("synchronisation log") << 3 << "" << "K0042" << "Fendra24-05-17.txt"
                                         << "DATA/LOG/Fendra-24-05-17.txt" << 0 << 1 << 0;
    QTest::newRow("playing log") << 4 << "" << "K0042" << "VarnelingLive.txt" << "DATA/LOG/PlayingLive.txt" << 0 << 1
                                 << 0;
    // This file sits at the data folder root, not under DATA/LOG.
    QTest::newRow("debug log") << 7 << "" << "K0042" << "Qdebug-24-05-17.txt" << "Qdebug-24-05-17.txt" << 0 << 1
                               << 0;
    // The argument gives the path; the name on the server is the date followed by its file name,
    // and this kind leaves the upload flag at 0.
    QTest::newRow("named file") << 5 << "DATA/LOG/x.txt" << "K0042" << "24-05-17x.txt" << "DATA/LOG/x.txt" << 0 << 0
                                << 5;
    // Absolute paths and paths that climb with .. give no upload, yet the step still goes to 5, as
    // for an accepted named file.
    QTest::newRow("named file, absolute") << 5 << "/etc/shadow" << "K0042" << "" << "" << 0 << 0 << 5;
    QTest::newRow("named file, parent folder") << 5 << "DATA/../../x" << "K0042" << "" << "" << 0 << 0 << 5;
    QTest::newRow("no request") << 0 << "" << "K0042" << "" << "" << 0 << 0 << 0;
    // An unknown request stays in m_NeedUploadEvents; every other row clears it.
    QTest::newRow("unknown request") << 6 << "" << "K0042" << "" << "" << 0 << 0 << 0;
}

void TestRemoteCommandPoll::uploadRequests()
{
    QFETCH(int, request);
    QFETCH(QString, argument);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(int, typePath);
    QFETCH(int, flag);
    QFETCH(int, step);
    writeSerial(serial);
    m_poll->m_NeedUploadEvents = request;
    m_poll->m_command_Upload_Argu = argument;
    m_poll->tick();
    if (name.isEmpty()) {
        QVERIFY(m_uploads.isEmpty());
    } else {
        QCOMPARE(m_uploads.size(), 1);
        QCOMPARE(m_uploads.first().nameOnServer, name);
        QCOMPARE(m_uploads.first().path, path);
        QCOMPARE(m_uploads.first().typePath, typePath);
    }
    QCOMPARE(m_poll->m_NeedUploadEvents, request == 6 ? 6 : 0);
    QCOMPARE(m_flags.m_FLAG_FichierEnvoye, flag);
    QCOMPARE(m_poll->m_step, step);
}

void TestRemoteCommandPoll::requestsWaitForAnIdleCycle()
{
    m_poll->m_NeedUploadEvents = 1;
    // Step 33 holds the request back, like step 12 in the status test.
    m_cycle->Indice_guide = 33;
    m_poll->tick();
    m_cycle->Indice_guide = 91;
    // Back at an idle step, a running download still holds it.
    m_flags.m_FLAG_FichierTelecharge = 1;
    m_poll->tick();
    QVERIFY(m_uploads.isEmpty());
    m_flags.m_FLAG_FichierTelecharge = 2;
    m_poll->tick();
    QCOMPARE(m_uploads.size(), 1);
    // A pause of a few ticks follows before the next request is taken.
    m_flags.m_FLAG_FichierEnvoye = 2;
    m_poll->m_NeedUploadEvents = 3;
    // pauseTicks + 1 ticks pass with no new upload; only the tick after them takes request 3.
    for (int i = 0; i <= RemoteCommandPoll::pauseTicks; ++i)
        m_poll->tick();
    QCOMPARE(m_uploads.size(), 1);
    m_poll->tick();
    QCOMPARE(m_uploads.size(), 2);
    QCOMPARE(m_uploads.last().nameOnServer, QString("Fendra24-05-17.txt"));
}

void TestRemoteCommandPoll::commandFileIsPreparedNotFetched()
{
    // Non-zero values that the command-file step must clear.
    m_cycle->m_TimerGeneral = 77;
    m_cycle->m_waitTicks = 5;
    // Within 30 ticks the poll points the cycle's download at the URL from the fourth action and
    // returns to step 0.
    for (m_tick = 1; m_tick <= 30; ++m_tick)
        m_poll->tick();
    QCOMPARE(m_cycle->m_urlDownload, QString("http://srv/zembo/qo_A/S/COMMAND.orvik"));
    QCOMPARE(m_cycle->m_downloadDestination, QString("FENDRA/DOWNLOAD/DATA/"));
    QCOMPARE(m_cycle->m_TimerGeneral, 0);
    QCOMPARE(m_cycle->m_waitTicks, 0);
    QCOMPARE(m_poll->m_step, 0);
    // Preparing the fetch sends nothing.
    QVERIFY(m_uploads.isEmpty());
}

QTEST_MAIN(TestRemoteCommandPoll)
#include "tst_remotecommandpoll.moc"
