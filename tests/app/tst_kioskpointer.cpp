/*
 * Tests PointerWatch in two modes. In one it polls a fake xdotool script installed through FakeBin
 * and turns changes in the reported pointer location into position and click signals. In the
 * other, tray mode, a cursor provider lambda feeds it; each movement asks for minimising and
 * restarts a quiet period whose length comes from classVersion's system tray time. Tests that
 * change the search path or the tray time put the old value back afterwards.
 */
#include "logcatcher.h"
#include "classversion.h"
#include "fakebin.h"
#include "kioskpointer.h"
#include "tempdatadir.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// An xdotool that answers the next line of its script on every call and the
// last one once the script is used up.
QByteArray fakeXdotool(const QString &script)
{
    return QStringLiteral(
               "#!/bin/sh\n"
               "echo \"xdotool $*\" >> \"$KORVO_FAKEBIN_LOG\"\n"
               "n=$(cat '%1.n' 2>/dev/null || echo 1)\n"
               "line=$(sed -n \"${n}p\" '%1')\n"
               "[ -z \"$line\" ] && line=$(tail -n 1 '%1')\n"
               "echo $((n + 1)) > '%1.n'\n"
               "echo \"$line\"\n")
        .arg(script)
        .toUtf8();
}

// Builds one line in the parser's format; location(20, 10) gives "x:20 y:10 screen:0
// window:41943047".
QString location(int x, int y)
{
    return QStringLiteral("x:%1 y:%2 screen:0 window:41943047").arg(x).arg(y);
}

} // namespace

class TestKioskPointer : public QObject
{
    Q_OBJECT

private slots:
    void parseLocation_data();
    void parseLocation();
    void movementsBecomePositionsAndClicks_data();
    void movementsBecomePositionsAndClicks();
    void missingXdotoolEndsTheWatch();
    void trayModeMinimisesTwiceAndCallsBack();
    void trayTimeZeroOnlyReports();
};

void TestKioskPointer::parseLocation_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("window");
    // The rows cover coordinates of one to four digits and a trailing newline. A missing window
    // field still parses, giving an empty window. A missing y or unrelated error text must fail.
    QTest::newRow("one digit") << "x:5 y:7 screen:0 window:12\n" << true << 5 << 7 << "12";
    QTest::newRow("two digits") << "x:50 y:70 screen:0 window:12" << true << 50 << 70 << "12";
    QTest::newRow("three digits") << "x:500 y:700 screen:0 window:1" << true << 500 << 700 << "1";
    QTest::newRow("four digits") << "x:1919 y:1079 screen:0 window:9" << true << 1919 << 1079 << "9";
    QTest::newRow("no window") << "x:3 y:4 screen:0" << true << 3 << 4 << "";
    QTest::newRow("no y") << "x:3 screen:0" << false << 0 << 0 << "";
    QTest::newRow("error text") << "Can't open display" << false << 0 << 0 << "";
}

void TestKioskPointer::parseLocation()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, window);
    int readX = 0, readY = 0;
    QString readWindow;
    // Results come back through the out-pointers, and they are checked only when parsing succeeds.
    QCOMPARE(PointerWatch::parseLocation(line, &readX, &readY, &readWindow), ok);
    if (!ok)
        return;
    QCOMPARE(readX, x);
    QCOMPARE(readY, y);
    QCOMPARE(readWindow, window);
}

void TestKioskPointer::movementsBecomePositionsAndClicks_data()
{
    QTest::addColumn<QList<QPoint>>("readings");
    QTest::newRow("two digits") << QList<QPoint>{{10, 10}, {20, 10}, {30, 10}};
    QTest::newRow("one to three digits") << QList<QPoint>{{5, 5}, {50, 5}, {500, 5}};
}

void TestKioskPointer::movementsBecomePositionsAndClicks()
{
    QFETCH(QList<QPoint>, readings);
    TempDataDir tmp;
    FakeBin bin;
    // The script sits in a fresh temporary folder, so its ".n" counter restarts at 1 for each data
    // row.
    const QString script = tmp.root() + "/locations.txt";
    QString text;
    for (const QPoint &p : readings)
        text += location(p.x(), p.y()) + '\n';
    tmp.writeFile(script, text.toUtf8());
    bin.addProgram("xdotool", fakeXdotool(script));

    PointerWatch watch;
    watch.setInterval(5);
    QSignalSpy positions(&watch, &PointerWatch::signalMousePosition);
    QSignalSpy clicks(&watch, &PointerWatch::signalMouseClick);
    watch.startWatch();

    // The first reading is only remembered; the last one repeats unchanged.
    // Each reading is a program run: bounded for a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(bin.calls().size() >= readings.size() + 3, 30000);
    // With three readings, waiting for six calls makes sure the repeated last reading has been
    // polled several times. Readings 2 and 3 each give one position and the repeats give none, so
    // there are exactly two positions and one click.
    QCOMPARE(positions.size(), 2);
    QCOMPARE(positions.at(0), (QList<QVariant>{readings.at(1).x(), readings.at(1).y()}));
    QCOMPARE(positions.at(1), (QList<QVariant>{readings.at(2).x(), readings.at(2).y()}));
    QCOMPARE(clicks.size(), 1);
    // The script's log line shows that the first run asked xdotool for getmouselocation.
    QCOMPARE(bin.calls().first(), QString("xdotool getmouselocation"));

    // The watch is stopped and the test waits until it no longer runs before its locals are
    // destroyed.
    watch.setWatching(false);
    QTRY_VERIFY(!watch.isRunning());
}

void TestKioskPointer::missingXdotoolEndsTheWatch()
{
    TempDataDir tmp;
    const QByteArray path = qgetenv("PATH");
    // The search path holds only the empty temporary folder, so xdotool cannot be found; the old
    // path comes back after the watch has stopped.
    qputenv("PATH", tmp.root().toLocal8Bit());
    LogCatcher log;
    PointerWatch watch;
    watch.setInterval(5);
    watch.startWatch();
    QTRY_VERIFY(!watch.isRunning());
    qputenv("PATH", path);
    QVERIFY(!watch.watching());
    // The failure clears the watching flag and is logged with the program's name.
    QVERIFY(log.anyContains("xdotool"));
}

void TestKioskPointer::trayModeMinimisesTwiceAndCallsBack()
{
    TempDataDir tmp(QStringLiteral("windows"));
    const QString savedTray = classVersion::SystemTrayTime();
    // "30" is read back through quietPeriodRestarted as 30000, that is 30 * 1000.
    classVersion::setSystemTrayTime("30");
    QPoint cursor(100, 100);
    PointerWatch watch;
    watch.setInterval(5);
    // The lambda captures cursor by reference, so each later assignment is what the next poll
    // reads.
    watch.setCursorProvider([&] { return cursor; });
    QSignalSpy positions(&watch, &PointerWatch::signalMousePosition);
    QSignalSpy minimise(&watch, &PointerWatch::minimiseWanted);
    QSignalSpy quiet(&watch, &PointerWatch::quietPeriodRestarted);
    watch.start();

    // The first reading counts as a movement.
    QTRY_COMPARE(positions.size(), 1);
    // The first movement asks for minimising once and restarts the quiet period once.
    QCOMPARE(minimise.size(), 1);
    QCOMPARE(quiet.size(), 1);
    QCOMPARE(quiet.first().first().toInt(), 30000);

    cursor = QPoint(110, 100);
    QTRY_COMPARE(positions.size(), 2);
    cursor = QPoint(120, 100);
    QTRY_COMPARE(positions.size(), 3);
    // Three movements restart the quiet period three times, but minimising is asked only twice.
    QCOMPARE(minimise.size(), 2); // at most twice before the next maximise
    QCOMPARE(quiet.size(), 3);

    // After the reset, the next movement may ask for minimising again, making a third request.
    watch.resetMinimiseCount();
    cursor = QPoint(130, 100);
    QTRY_COMPARE(positions.size(), 4);
    QCOMPARE(minimise.size(), 3);
    QVERIFY(watch.isRunning());
    QCOMPARE(positions.last(), (QList<QVariant>{130, 100}));
    classVersion::setSystemTrayTime(savedTray);
}

void TestKioskPointer::trayTimeZeroOnlyReports()
{
    TempDataDir tmp(QStringLiteral("windows"));
    const QString savedTray = classVersion::SystemTrayTime();
    // With a tray time of "0", movements are still reported, but nothing is minimised and no quiet
    // period starts.
    classVersion::setSystemTrayTime("0");
    QPoint cursor(1, 1);
    PointerWatch watch;
    watch.setInterval(5);
    watch.setCursorProvider([&] { return cursor; });
    QSignalSpy positions(&watch, &PointerWatch::signalMousePosition);
    QSignalSpy minimise(&watch, &PointerWatch::minimiseWanted);
    QSignalSpy quiet(&watch, &PointerWatch::quietPeriodRestarted);
    watch.start();
    QTRY_COMPARE(positions.size(), 1);
    cursor = QPoint(2, 1);
    QTRY_COMPARE(positions.size(), 2);
    QCOMPARE(minimise.size(), 0);
    QCOMPARE(quiet.size(), 0);
    classVersion::setSystemTrayTime(savedTray);
}

QTEST_MAIN(TestKioskPointer)
#include "tst_kioskpointer.moc"
