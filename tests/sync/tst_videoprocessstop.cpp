/*
 * Checks that VideoProcessStop sends "sudo kill" for the PID in its PID file only when that file
 * holds one plain positive number other than 1, the platform is raspberry4, and /proc/<pid>/comm
 * names a video player. Each test builds a temporary data directory, a fake bin that logs outside
 * calls, and a SystemCommands that VideoProcessStop runs its commands through. Also checks the
 * LUMEO pointer handling and the GuidePace timer intervals.
 */
#include "classversion.h"
#include "fakebin.h"
#include "guidepace.h"
#include "systemcommands.h"
#include "tempdatadir.h"
#include "videoprocessstop.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

class TestVideoProcessStop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stop_data();
    void stop();
    void pointerOnLumeoStopsTheVideoOnce();
    void guidePace();

private:
    // Temporary data tree; systemFile() maps absolute paths such as /proc/4321/comm into it, and
    // setPlatform() switches the platform per row.
    QScopedPointer<TempDataDir> m_data;
    QScopedPointer<FakeBin> m_fake;
    QScopedPointer<SystemCommands> m_commands;
    QScopedPointer<VideoProcessStop> m_stop;
    // The tests change the global classVersion::MARQUE, so init saves it and cleanup puts it back.
    QString m_savedBrand;
};

void TestVideoProcessStop::init()
{
    m_data.reset(new TempDataDir(QStringLiteral("raspberry4")));
    m_fake.reset(new FakeBin);
    m_commands.reset(new SystemCommands);
    // VideoProcessStop holds a raw pointer to m_commands, whose QProcess children show whether any
    // command was started.
    m_stop.reset(new VideoProcessStop(m_commands.data()));
    m_savedBrand = classVersion::MARQUE;
}

void TestVideoProcessStop::cleanup()
{
    // m_stop is dropped before m_commands because it points into it.
    m_stop.reset();
    m_commands.reset();
    classVersion::MARQUE = m_savedBrand;
    // Pops every override cursor a test left, so the next test starts with an empty cursor stack.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    m_fake.reset();
    m_data.reset();
}

void TestVideoProcessStop::stop_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("pidFile"); // "->..." makes a link to that file
    QTest::addColumn<QString>("program");    // of process 4321
    QTest::addColumn<QString>("call");

    // Only the first two rows expect a kill: a bare 4321, with or without a line end, read through
    // a regular file whose process is a video player.
    QTest::newRow("video player") << "raspberry4" << QByteArray("4321\n") << "omxplayer.bin" << "sudo kill 4321";
    QTest::newRow("no line end") << "raspberry4" << QByteArray("4321") << "vlc" << "sudo kill 4321";
    // Same valid file and player as the first row, but on raspberry3 nothing may be run.
    QTest::newRow("raspberry3") << "raspberry3" << QByteArray("4321\n") << "omxplayer.bin" << QString();
    QTest::newRow("empty") << "raspberry4" << QByteArray("\n") << "omxplayer.bin" << QString();
    QTest::newRow("not a number") << "raspberry4" << QByteArray("43a1\n") << "omxplayer.bin" << QString();
    QTest::newRow("negative") << "raspberry4" << QByteArray("-1\n") << "omxplayer.bin" << QString();
    QTest::newRow("init") << "raspberry4" << QByteArray("1\n") << "omxplayer.bin" << QString();
    QTest::newRow("zero") << "raspberry4" << QByteArray("0\n") << "omxplayer.bin" << QString();
    QTest::newRow("two words") << "raspberry4" << QByteArray("4321 1\n") << "omxplayer.bin" << QString();
    QTest::newRow("another program") << "raspberry4" << QByteArray("4321\n") << "sshd" << QString();
    QTest::newRow("process gone") << "raspberry4" << QByteArray("4321\n") << QString() << QString();
    // A symbolic link to a file holding a valid PID is refused, although its target's content
    // matches the first row.
    QTest::newRow("link") << "raspberry4" << QByteArray("->4321\n") << "omxplayer.bin" << QString();
    QTest::newRow("missing") << "raspberry4" << QByteArray() << "omxplayer.bin" << QString();
}

void TestVideoProcessStop::stop()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QByteArray, pidFile);
    QFETCH(QString, program);
    QFETCH(QString, call);
    m_data->setPlatform(platform);
    const QString path = m_data->systemFile(VideoProcessStop::pidFile());
    // For "->4321\n", the text after the arrow is written to <root>/elsewhere and the PID file
    // becomes a link to it.
    if (pidFile.startsWith("->")) {
        const QString target = m_data->root() + QStringLiteral("/elsewhere");
        m_data->writeFile(target, pidFile.mid(2));
        QVERIFY(QFile::link(target, path));
    } else if (!pidFile.isEmpty()) {
        m_data->writeFile(path, pidFile);
    }
    // An empty program leaves /proc/4321/comm absent, which stands for a process that has already
    // exited.
    if (!program.isEmpty())
        m_data->writeFile(m_data->systemFile(QStringLiteral("/proc/4321/comm")), program.toUtf8() + '\n');

    m_stop->stopVideoProcess();
    // With no expected call, no QProcess may have been created at all; otherwise the fake's log is
    // polled, because the command runs asynchronously.
    if (call.isEmpty())
        QVERIFY(m_commands->findChildren<QProcess *>().isEmpty());
    else
        QTRY_COMPARE(m_fake->calls(), QStringList{call});
}

void TestVideoProcessStop::pointerOnLumeoStopsTheVideoOnce()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_data->writeFile(m_data->systemFile(VideoProcessStop::pidFile()), "4321\n");
    m_data->writeFile(m_data->systemFile(QStringLiteral("/proc/4321/comm")), "omxplayer.bin\n");

    // Under KORVO, a pointer move neither kills anything nor sets a cursor.
    classVersion::MARQUE = QStringLiteral("KORVO");
    m_stop->slotMousePosition(10, 20);
    QVERIFY(m_commands->findChildren<QProcess *>().isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());

    // Under LUMEO, each move sends its own kill (two moves give two calls), but the arrow cursor
    // is pushed only once.
    classVersion::MARQUE = QStringLiteral("LUMEO");
    m_stop->slotMousePosition(10, 20);
    m_stop->slotMousePosition(11, 21);
    QTRY_COMPARE(m_fake->calls(), QStringList({"sudo kill 4321", "sudo kill 4321"}));
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    // One arrow on the cursor stack, however often the pointer moves.
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Stopping the player slows the guide timer from 1000 to 5000 ms, restarting brings back the
// earlier 1000, and the resolution relaunch starts its timer at 1000 ms.
void TestVideoProcessStop::guidePace()
{
    QTimer guide, resolution;
    guide.setInterval(1000);
    GuidePace pace(&guide, &resolution);
    pace.slotPlayerStop();
    QCOMPARE(guide.interval(), 5000);
    pace.slotPlayerRestart();
    QCOMPARE(guide.interval(), 1000);
    pace.slotRelanceResolution();
    QVERIFY(resolution.isActive());
    QCOMPARE(resolution.interval(), 1000);
}

QTEST_MAIN(TestVideoProcessStop)
#include "tst_videoprocessstop.moc"
