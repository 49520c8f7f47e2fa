/*
 * Each test builds a Zembo window through makeWindow on a fresh temporary data folder whose
 * platform the test chooses. Before each test, init sets TELECOMMANDE and SYSTEMTRAYTIME to "0",
 * and cleanup restores them and the system saved once in initTestCase. Helpers are reached through
 * the window's accessors, such as kiosk(), tickets(), pointerWatch() and its timers, and their
 * results are read back from the window's signals.
 */
#include "animationstackedwidget.h"
#include "classversion.h"
#include "fakebin.h"
#include "kiosklauncher.h"
#include "kioskpointer.h"
#include "kioskticket.h"
#include "settings.h"
#include "tempdatadir.h"
#include "varnelle.h"
#include "zembo.h"

#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

// The main window's kiosk, ticket, pointer and screenshot entry points,
// followed to their helpers and back out through the window's signals.
class TestKioskWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void executeCommandTakesThePlayerPage();
    void touchPageTicketsArePrinted();
    void helperSignalsLeaveThroughTheWindow();
    void playerTouchPageStartsAndEndsTheWatch();
    void screenShotIsTheWindow();

private:
    std::unique_ptr<Zembo> makeWindow(const QString &platform);

    std::unique_ptr<TempDataDir> m_tmp;
    QString m_savedSystem, m_savedTray, m_savedRemote;
};

void TestKioskWindow::initTestCase()
{
    // Points Varnelle's screen source at a recorder QML file under the source folder named by
    // KORVO_SOURCE_DIR.
    Varnelle::screenSource = QUrl::fromLocalFile(qEnvironmentVariable("KORVO_SOURCE_DIR")
                                                 + QStringLiteral("/tests/player/recorder/EcranRecorder.qml"));
    Zembo::commandPort = 0;
    // These are saved once for the whole run, since cleanup restores them after every test.
    m_savedSystem = classVersion::System();
    m_savedTray = classVersion::SYSTEMTRAYTIME;
    m_savedRemote = classVersion::TELECOMMANDE;
}

void TestKioskWindow::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    m_tmp->dataFile(QStringLiteral("DATA/SCREEN.txt"));
    classVersion::TELECOMMANDE = QStringLiteral("0");
    classVersion::SYSTEMTRAYTIME = QStringLiteral("0");
}

void TestKioskWindow::cleanup()
{
    m_tmp.reset();
    classVersion::setSystem(m_savedSystem);
    classVersion::SYSTEMTRAYTIME = m_savedTray;
    classVersion::TELECOMMANDE = m_savedRemote;
}

std::unique_ptr<Zembo> TestKioskWindow::makeWindow(const QString &platform)
{
    // The platform is set before the window is constructed.
    m_tmp->setPlatform(platform);
    auto window = std::make_unique<Zembo>();
    // With an empty exit hook, an exit request runs no action.
    window->setExitHook([] {});
    window->resize(800, 450);
    return window;
}

void TestKioskWindow::executeCommandTakesThePlayerPage()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    FakeBin bin;
    // The fake borne logs its arguments, then sleeps for 60 s, so it is still running when the
    // test checks it.
    bin.addProgram("borne", "#!/bin/sh\necho \"borne $*\" >> \"$KORVO_FAKEBIN_LOG\"\nexec sleep 60\n");
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"));
    // A WEBAPPURL starting with #EXECUTE# names a command for the window to run; the 20 ms launch
    // delay keeps the wait short.
    QVERIFY(setParam("WEBAPPURL", "#EXECUTE#borne --plein-ecran", "VARNELLE/DATA/PLAYER.orvik"));
    auto window = makeWindow(QStringLiteral("windows"));
    window->kiosk()->setLaunchDelayMs(20);

    window->slotButtons(1);
    // The command runs instead of the player, under an arrow cursor.
    QCOMPARE(window->pages()->currentIndex(), 0);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    QTRY_VERIFY(bin.calls().contains("borne --plein-ecran"));

    // New player files with the same command do not start it again.
    window->slotStatus(100);
    // With the command unchanged, the launch timer stays idle and borne appears in only one call.
    QVERIFY(!window->appsTimer()->isActive());
    QCOMPARE(bin.calls().filter("borne").size(), 1);
}

void TestKioskWindow::touchPageTicketsArePrinted()
{
    auto window = makeWindow(QStringLiteral("ubuntu"));
    int printed = 0;
    // Each print only increments the counter; the lambda always returns true.
    window->kiosk()->tickets()->setOutput([&](const QImage &) { return ++printed > 0; });
    QSignalSpy exit(window.get(), &Zembo::signalExitTablette);
    // The ticket is built with the same double encoding that the ticket tests use.
    const QString ticket = QString::fromLatin1(QUrl::toPercentEncoding(
        QString::fromLatin1(QUrl::toPercentEncoding(R"({"number":"12","waiting":"5","name":"Zoé"})"))));

    window->slotUrlTactile("http://shop.test/merci?ticket=" + ticket);
    QCOMPARE(printed, 1);
    QVERIFY(QFile::exists(m_tmp->dataDir() + "Num.jpg"));
    // The player's own touch page cannot end the kiosk application.
    window->slotUrlTactile("http://shop.test/exitTablette");
    // This exit URL emits no exit signal from slotUrlTactile, while handlePageUrl below does emit
    // one.
    QCOMPARE(exit.size(), 0);
}

void TestKioskWindow::helperSignalsLeaveThroughTheWindow()
{
    // The tray time is set before the window is built, and the pointer timer is checked as active
    // below.
    classVersion::SYSTEMTRAYTIME = QStringLiteral("30");
    auto window = makeWindow(QStringLiteral("windows"));
    QSignalSpy exit(window.get(), &Zembo::signalExitTablette);
    QSignalSpy position(window.get(), &Zembo::signalMousePosition);
    QSignalSpy stop(window.get(), &Zembo::signalPlayerStop);

    window->kiosk()->handlePageUrl("http://shop.test/exitTablette", true);
    QCOMPARE(exit.size(), 1);

    // Tray mode: a cursor movement minimises the signage and starts the
    // quiet period after which it comes back.
    QVERIFY(window->pointerTimer()->isActive());
    window->pointerWatch()->setCursorProvider([] { return QPoint(321, 123); });
    // Two direct polls; the position then arrives through the window's own signal, the player
    // stops, and the maximize timer holds the 30 s quiet period (30 * 1000).
    window->pointerWatch()->slotMouse();
    window->pointerWatch()->slotMouse();
    QTRY_VERIFY(position.contains(QList<QVariant>{321, 123}));
    QVERIFY(stop.size() >= 1);
    QVERIFY(window->maximizeTimer()->isActive());
    QCOMPARE(window->maximizeTimer()->interval(), 30000);
}

void TestKioskWindow::playerTouchPageStartsAndEndsTheWatch()
{
    auto window = makeWindow(QStringLiteral("raspbian"));
    // No kiosk browser here: only the pointer watch follows the touch page.
    window->slotStartExecuteMouse();
    QVERIFY(window->pointerWatch()->watching());
    QVERIFY(window->pointerTimer()->isActive());
    // Stopping clears the watch's flag and leaves the application timer idle.
    window->slotStopExecuteMouse();
    QVERIFY(!window->pointerWatch()->watching());
    QVERIFY(!window->appsTimer()->isActive());
}

void TestKioskWindow::screenShotIsTheWindow()
{
    auto window = makeWindow(QStringLiteral("android"));
    const QString file = m_tmp->root() + "/shot.png";
    // The PNG must match the window's 800x450 size from makeWindow.
    window->slotScreenShot(file);
    QImage picture(file, "PNG");
    QCOMPARE(picture.size(), window->size());
}

QTEST_MAIN(TestKioskWindow)
#include "tst_kioskwindow.moc"
