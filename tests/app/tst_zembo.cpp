/*
 * Tests the main window Zembo and the sliding page stack it uses. Before each test, init gives it
 * a fresh temporary data directory on "ubuntu", resets the shared classVersion values and starts a
 * LogCatcher; most checks then read the logged lines or the recorder screen's properties. Each
 * test builds its window through makeWindow, with an exit hook that only logs "exit hook". Cleanup
 * destroys the window before reading the log, fails on any QObject::connect warning, and then
 * restores the classVersion values that initTestCase saved.
 */
#include "animationstackedwidget.h"
#include "classnetwork.h"
#include "classtcpserver.h"
#include "classusine.h"
#include "classversion.h"
#include "dialogdriver.h"
#include "fendra.h"
#include "kioskpointer.h"
#include "listnetworkdevices.h"
#include "settings.h"
#include "tempdatadir.h"
#include "varnelle.h"
#include "zembo.h"

#include "logcatcher.h"

#include <QMenu>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Keys = QList<QPair<QString, QString>>;

namespace {

// The window with access to how many receivers its signals have.
class ProbeZembo : public Zembo
{
public:
    // receivers() is protected in QObject; these two let playerInputConnectedOnce count how many
    // connections the window's click and touch signals have.
    int clickReceivers() const { return receivers(SIGNAL(signalMouseClick())); }
    int touchReceivers() const { return receivers(SIGNAL(signalTouchEvent())); }
};

} // namespace

// The main window: what it builds on each platform, how it wires its
// children, page switching, status, keys and the application-wide input watch.
class TestZembo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionPerPlatform_data();
    void constructionPerPlatform();
    void trayMenu_data();
    void trayMenu();
    void connectionsCarrySignals();
    void pageRequests_data();
    void pageRequests();
    void playerInputConnectedOnce();
    void statusValues_data();
    void statusValues();
    void resizeReachesEveryScreen();
    void mobilePagesFillTheWindow();
    void slideAndRequestDuringIt();
    void barcodeBuffer();
    void keypadEnterAsksToQuit();
    void eventFilterSignals();
    void closing();

private:
    std::unique_ptr<ProbeZembo> makeWindow();
    void writePlayerFile(const Keys &keys);
    // Reads what the recorder screen has noted. It returns an empty string when the player's
    // screen has no root object, so a contains() check then fails instead of crashing.
    QString journal() const
    {
        QObject *root = m_window->player()->screen().root();
        return root ? root->property("journal").toString() : QString();
    }

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<LogCatcher> m_log;
    std::unique_ptr<ProbeZembo> m_window;
    // Saved classVersion values, in this order: MARQUE, TELECOMMANDE, SYSTEMTRAYTIME,
    // NOMCOMPTEASSOCIATION, system. The indices must match between initTestCase and cleanup.
    QString m_saved[5];
};

void TestZembo::initTestCase()
{
    // The player's screen loads a recorder QML file from the source tree; the tests read its
    // "journal" and "values" properties to see what the window asked the screen to do.
    Varnelle::screenSource = QUrl::fromLocalFile(qEnvironmentVariable("KORVO_SOURCE_DIR")
                                                 + QStringLiteral("/tests/player/recorder/EcranRecorder.qml"));
    // A free port: tests run side by side.
    Zembo::commandPort = 0;
    // Tests overwrite these shared values, so the originals are kept here and put back after each
    // test.
    m_saved[0] = classVersion::MARQUE;
    m_saved[1] = classVersion::TELECOMMANDE;
    m_saved[2] = classVersion::SYSTEMTRAYTIME;
    m_saved[3] = classVersion::NOMCOMPTEASSOCIATION;
    m_saved[4] = classVersion::System();
}

void TestZembo::init()
{
    // A baseline for every test: ubuntu, remote mode "0", tray time "0" and no account. A test
    // changes what it needs before it calls makeWindow.
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    m_tmp->dataFile(QStringLiteral("DATA/SCREEN.txt"));
    classVersion::MARQUE = QStringLiteral("TALVO");
    classVersion::TELECOMMANDE = QStringLiteral("0");
    classVersion::SYSTEMTRAYTIME = QStringLiteral("0");
    classVersion::NOMCOMPTEASSOCIATION = QString();
    classVersion::setSystem(QStringLiteral("ubuntu"));
    m_log = std::make_unique<LogCatcher>();
}

void TestZembo::cleanup()
{
    // The window goes first, so anything it logs while it is destroyed is still caught and
    // checked.
    m_window.reset();
    if (m_log) {
        // Every connection is made by member pointer: none may fail at run
        // time. (Qt's own tray icon finds no tray on the test platform.)
        QStringList failed = m_log->messages().filter(QStringLiteral("QObject::connect"));
        // Drops every line that mentions QPlatformNativeInterface anywhere. Any other connect
        // warning is left in and fails the test.
        failed = failed.filter(QRegularExpression(QStringLiteral("^((?!QPlatformNativeInterface).)*$")));
        // The catcher is released before QVERIFY, which returns from cleanup when it fails.
        m_log.reset();
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }
    m_tmp.reset();
    classVersion::MARQUE = m_saved[0];
    classVersion::TELECOMMANDE = m_saved[1];
    classVersion::SYSTEMTRAYTIME = m_saved[2];
    classVersion::NOMCOMPTEASSOCIATION = m_saved[3];
    classVersion::setSystem(m_saved[4]);
}

std::unique_ptr<ProbeZembo> TestZembo::makeWindow()
{
    auto window = std::make_unique<ProbeZembo>();
    // The hook only logs, so a test can see from the "exit hook" line that the window asked to
    // exit.
    window->setExitHook([] { qDebug("exit hook"); });
    window->resize(800, 450);
    return window;
}

void TestZembo::writePlayerFile(const Keys &keys)
{
    // Creates the player's data file first; each key is then written into it in turn.
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"));
    for (const auto &key : keys)
        QVERIFY(setParam(key.first, key.second, QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
}

void TestZembo::constructionPerPlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("telecommande");
    QTest::addColumn<bool>("stack");
    QTest::addColumn<bool>("localLink");
    QTest::addColumn<bool>("lanList");
    QTest::addColumn<bool>("tray");
    // Columns: stack is whether pages() exists, localLink whether the network screen and command
    // server exist, lanList whether lanDevices() exists, and tray whether a tray icon is made.
    // Only ubuntu in remote mode 4 builds the LAN list, only windows makes a tray icon, android
    // and ios have no stack, and osx and ios have no local link.
    QTest::newRow("ubuntu") << "ubuntu" << "0" << true << true << false << false;
    QTest::newRow("ubuntu, remote mode 4") << "ubuntu" << "4" << true << true << true << false;
    QTest::newRow("raspberry4, remote mode 5") << "raspberry4" << "5" << true << true << false << false;
    QTest::newRow("raspbian") << "raspbian" << "1" << true << true << false << false;
    QTest::newRow("osx, remote mode 4") << "osx" << "4" << true << false << false << false;
    QTest::newRow("android") << "android" << "0" << false << true << false << false;
    QTest::newRow("ios") << "ios" << "4" << false << false << false << false;
    QTest::newRow("windows") << "windows" << "0" << true << true << false << true;
}

void TestZembo::constructionPerPlatform()
{
    QFETCH(QString, platform);
    QFETCH(QString, telecommande);
    QFETCH(bool, stack);
    QFETCH(bool, localLink);
    QFETCH(bool, lanList);
    QFETCH(bool, tray);
    classVersion::setSystem(platform);
    classVersion::TELECOMMANDE = telecommande;
    m_window = makeWindow();
    Zembo *w = m_window.get();

    QCOMPARE(bool(w->pages()), stack);
    QVERIFY(w->synchronisation() && w->player());
    // Both pages are children drawn inside the window, never windows of their own.
    QVERIFY(!w->synchronisation()->isWindow());
    QVERIFY(!w->player()->isWindow());
    // With a stack, both pages live in it with synchronisation at index 0, and that page is shown
    // first. Without one, both pages are direct children of the window and the player starts
    // hidden.
    if (stack) {
        QCOMPARE(w->pages()->parent(), w);
        QCOMPARE(w->pages()->count(), 2);
        QCOMPARE(w->pages()->widget(0), w->synchronisation());
        QCOMPARE(w->pages()->widget(1), w->player());
        QCOMPARE(w->pages()->currentIndex(), 0);
    } else {
        QCOMPARE(w->synchronisation()->parent(), w);
        QCOMPARE(w->player()->parent(), w);
        QVERIFY(w->player()->isHidden());
    }
    QCOMPARE(bool(w->networkScreen()), localLink);
    QCOMPARE(bool(w->commandServer()), localLink);
    if (localLink) {
        QVERIFY(w->networkScreen()->isHidden());
        QVERIFY(w->commandServer()->isListening());
        QCOMPARE(w->commandServer()->parent(), w);
        // The remote mode read at construction is logged with its value, for example
        // "classVersion::Telecommande()=4".
        QVERIFY(m_log->contains(QStringLiteral("classVersion::Telecommande()=") + telecommande));
    }
    QCOMPARE(bool(w->lanDevices()), lanList);
    QVERIFY(w->factoryScreen());
    QCOMPARE(w->factoryScreen()->parent(), w);
    QVERIFY(w->factoryScreen()->isHidden());
    QCOMPARE(bool(w->trayIcon()), tray);

    // Timers as built; the pointer watch waits for the tray mode.
    QCOMPARE(w->clickTimer()->interval(), 100);
    QVERIFY(w->clickTimer()->isSingleShot());
    QCOMPARE(w->appsTimer()->interval(), 50);
    QVERIFY(!w->appsTimer()->isActive());
    QCOMPARE(w->pointerTimer()->interval(), 500);
    QVERIFY(!w->pointerTimer()->isActive());
    QCOMPARE(w->maximizeTimer()->interval(), 3000);
    QVERIFY(w->maximizeTimer()->isSingleShot());
    QCOMPARE(w->executeProcess()->parent(), nullptr);
    QCOMPARE(w->pointerProcess()->parent(), w->pointerWatch());
    QCOMPARE(w->pointerWatch()->parent(), w);

    // Translucency is expected only on raspbian or raspberry3; since no row uses raspberry3, only
    // the raspbian row expects it.
    QCOMPARE(w->testAttribute(Qt::WA_TranslucentBackground),
             platform == QLatin1String("raspbian") || platform == QLatin1String("raspberry3"));
    QVERIFY(m_log->contains(QStringLiteral("Zembo")));
    QVERIFY(m_log->contains(QStringLiteral("Lancement Synch")));
}

void TestZembo::trayMenu_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("trayTime");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("pointerWatch");
    // Empty strings stand for separators, because the loop in trayMenu turns each separator into
    // an empty QString.
    const QStringList full = {"Mi&nimize", "Ma&ximize", "", "Time(s)", "", "&Quit"};
    // The pointer watch runs only for a positive tray time: "0" and "-1" leave it off and "30"
    // starts it. The retail account keeps only Quit in the menu.
    QTest::newRow("tray mode off") << "" << "0" << full << false;
    QTest::newRow("tray mode unset") << "" << "-1" << full << false;
    QTest::newRow("tray mode 30 s") << "" << "30" << full << true;
    QTest::newRow("retail account") << "34130_SOLVANE" << "30" << QStringList{"&Quit"} << true;
}

void TestZembo::trayMenu()
{
    QFETCH(QString, account);
    QFETCH(QString, trayTime);
    QFETCH(QStringList, entries);
    QFETCH(bool, pointerWatch);
    classVersion::setSystem(QStringLiteral("windows"));
    classVersion::NOMCOMPTEASSOCIATION = account;
    classVersion::SYSTEMTRAYTIME = trayTime;
    m_window = makeWindow();
    QStringList texts;
    for (QAction *action : m_window->trayMenu()->actions())
        texts << (action->isSeparator() ? QString() : action->text());
    QCOMPARE(texts, entries);
    QVERIFY(m_window->trayIcon()->isVisible());
    QCOMPARE(m_window->pointerTimer()->isActive(), pointerWatch);

    // Maximise: the minimise count starts again and the player restarts.
    QSignalSpy restart(m_window.get(), &Zembo::signalPlayerRestart);
    // Two polls read the cursor once, whatever step the watch is at.
    m_window->pointerWatch()->setCursorProvider([] { return QPoint(5, 5); });
    m_window->pointerWatch()->slotMouse();
    m_window->pointerWatch()->slotMouse();
    // The count rises only when the watch is running, so the rows with the timer off expect it to
    // stay at zero.
    QCOMPARE(m_window->pointerWatch()->minimiseCount() > 0, pointerWatch);
    // Called by name through the meta-object. It must set the minimise count back to zero and emit
    // signalPlayerRestart exactly once.
    QMetaObject::invokeMethod(m_window.get(), "slotShowMaximize");
    QCOMPARE(m_window->pointerWatch()->minimiseCount(), 0);
    QCOMPARE(restart.count(), 1);
}

// One signal of each table, followed to its receiver.
void TestZembo::connectionsCarrySignals()
{
    // Remote mode 4 on ubuntu builds the network screen and command server, which the cancel and
    // WebSocket checks below need.
    classVersion::TELECOMMANDE = QStringLiteral("4");
    m_window = makeWindow();
    Zembo *w = m_window.get();
    FENDRA *sync = w->synchronisation();

    // Table 1: page requests and status from the synchronisation window.
    emit sync->signalButton(4);
    // Button 4 has the same effect as slotButtons(4) in pageRequests: the factory screen is shown
    // and "Lancement Usine" is logged.
    QVERIFY(!w->factoryScreen()->isHidden());
    QVERIFY(m_log->contains(QStringLiteral("Lancement Usine")));
    emit sync->signalStatus(2);
    QVERIFY(journal().contains(QStringLiteral("showCurrentStatus(s)")));

    // Table 1: the window's own signals reach both pages.
    emit w->signalFastPass(2);
    QVERIFY(m_log->contains(QStringLiteral("Démarrage rapide!!!!!!!!!!!!")));
    // Each of the window's player signals sets its own guide interval on the synchronisation page:
    // fast pass 10 ms, stop 5000 ms and restart 1000 ms.
    QCOMPARE(sync->guideTimer()->interval(), 10);
    emit w->signalPlayerStop();
    QCOMPARE(sync->guideTimer()->interval(), 5000);
    emit w->signalPlayerRestart();
    QCOMPARE(sync->guideTimer()->interval(), 1000);

    // Tables 2 and 4: the set-up screens' cancel buttons.
    sync->settingsButton()->setEnabled(false);
    emit w->networkScreen()->signalButtonAnnuler();
    QVERIFY(sync->settingsButton()->isEnabled());
    sync->factoryButton()->setEnabled(false);
    emit w->factoryScreen()->signalButtonAnnuler();
    QVERIFY(sync->factoryButton()->isEnabled());

    // Table 2: the WebSocket state reaches the local command server.
    emit sync->signalWebSocket(1);
    // WebSocket state 1 gives support code 0; state 0 gives -1.
    QCOMPARE(w->commandServer()->state().supportCode, 0);
    emit sync->signalWebSocket(0);
    QCOMPARE(w->commandServer()->state().supportCode, -1);

    // Table 2: the four debug switches are relayed by the window.
    QSignalSpy debugOn(w, &Zembo::signalActiveDebug);
    QSignalSpy debugOff(w, &Zembo::signaldesActiveDebug);
    QSignalSpy liveOn(w, &Zembo::signalActiveDebugLive);
    QSignalSpy liveOff(w, &Zembo::signaldesActiveDebugLive);
    emit sync->signalActiveDebug();
    emit sync->signaldesActiveDebug();
    emit sync->signalActiveDebugLive();
    emit sync->signaldesActiveDebugLive();
    // Counts of at least zero that sum to 4 and multiply to 1 must all be 1: a zero makes the
    // product 0, and a 2 would leave another count at zero. So each debug signal was relayed
    // exactly once.
    QCOMPARE(debugOn.count() + debugOff.count() + liveOn.count() + liveOff.count(), 4);
    QCOMPARE(debugOn.count() * debugOff.count() * liveOn.count() * liveOff.count(), 1);

    // Table 2: a LAN request to end the program.
    emit w->commandServer()->signalCloseApps();
    QVERIFY(m_log->contains(QStringLiteral("Fermeture de l'application!!!")));
    // The LAN close request runs the exit hook set in makeWindow.
    QVERIFY(m_log->contains(QStringLiteral("exit hook")));

    // The window's two signals that nothing emits yet reach the synchronisation window.
    emit w->signalDefaultBluetoothAddress(QStringLiteral("AA:BB"));
    QCOMPARE(sync->defaultBluetoothAddress(), QStringLiteral("AA:BB"));
    emit w->signalBarCode(QStringLiteral("4006381333931"), QStringLiteral("badge"));
    QVERIFY(m_log->anyContains(QStringLiteral("4006381333931")));
}

void TestZembo::pageRequests_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("webApp");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("touchScreen");
    QTest::addColumn<bool>("networkShown");
    QTest::addColumn<bool>("factoryShown");
    // index is the stack page after the slide. Only request 1 moves to the player. Requests 3 and
    // 4 keep synchronisation current and show a set-up screen, and 7 changes nothing and logs no
    // "Lancement" line.
    QTest::newRow("0 synchronisation") << "ubuntu" << 0 << "" << 0 << "Lancement Synch" << false << false << false;
    QTest::newRow("1 player without file")
        << "ubuntu" << 1 << "" << 1 << "Lancement Player: NULL" << false << false << false;
    // A real web app address makes the player open its touch screen. With no file, or with the
    // address "NULL", the log shows "Lancement Player: NULL" and there is no touch screen.
    QTest::newRow("1 player, web app") << "ubuntu" << 1 << "https://shop.example/app" << 1
                                       << "Lancement Player: https://shop.example/app" << true << false << false;
    QTest::newRow("1 player, radio") << "ubuntu" << 1 << "http://radio.example/#RADIO#" << 1
                                     << "Lancement Player: http://radio.example/#RADIO#" << true << false << false;
    QTest::newRow("1 player, no address") << "ubuntu" << 1 << "NULL" << 1 << "Lancement Player: NULL" << false
                                          << false << false;
    QTest::newRow("3 network") << "ubuntu" << 3 << "" << 0 << "Lancement Configuration" << false << true << false;
    // osx has no network screen, so the check of its visibility is skipped and nothing is shown.
    QTest::newRow("3 network, osx") << "osx" << 3 << "" << 0 << "Lancement Configuration" << false << false
                                    << false;
    QTest::newRow("4 factory") << "ubuntu" << 4 << "" << 0 << "Lancement Usine" << false << false << true;
    QTest::newRow("7 nothing") << "ubuntu" << 7 << "" << 0 << "" << false << false << false;
}

void TestZembo::pageRequests()
{
    QFETCH(QString, platform);
    QFETCH(int, page);
    QFETCH(QString, webApp);
    QFETCH(int, index);
    QFETCH(QString, logged);
    QFETCH(bool, touchScreen);
    QFETCH(bool, networkShown);
    QFETCH(bool, factoryShown);
    classVersion::setSystem(platform);
    // An empty webApp means no player file is written at all.
    if (!webApp.isEmpty())
        writePlayerFile({{"WEBAPPURL", webApp}, {"WEBAPPTIMEOUT", "30"}});
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Only lines logged after this point come from the request under test.
    const int before = m_log->messages().size();

    m_window->slotButtons(page);
    // The index and visibility are read only after any slide has ended.
    QTRY_VERIFY(!m_window->pages()->isSliding());
    QCOMPARE(m_window->pages()->currentIndex(), index);
    QVERIFY(!m_window->pages()->widget(index)->isHidden());
    // 1 - index is the other of the two pages.
    QVERIFY(m_window->pages()->widget(1 - index)->isHidden());
    const QStringList after = m_log->messages().mid(before);
    if (!logged.isEmpty())
        QVERIFY2(after.contains(logged), qPrintable(after.join('\n')));
    else
        QVERIFY(after.filter(QStringLiteral("Lancement")).isEmpty());
    // The player is reloaded, which logs UpdateVarnelle, only for request 1.
    QCOMPARE(after.contains(QStringLiteral("-----------------UpdateVarnelle()-----------------")), page == 1);
    QCOMPARE(journal().contains(QStringLiteral("showTouchEcran()")), touchScreen);
    if (m_window->networkScreen())
        QCOMPARE(!m_window->networkScreen()->isHidden(), networkShown);
    QCOMPARE(!m_window->factoryScreen()->isHidden(), factoryShown);
}

void TestZembo::playerInputConnectedOnce()
{
    m_window = makeWindow();
    // No input connection exists before the player is first shown.
    QCOMPARE(m_window->clickReceivers(), 0);
    // Three round trips to the player and back still leave one connection each, so showing the
    // player again does not add receivers.
    for (int i = 0; i < 3; ++i) {
        m_window->slotButtons(1);
        QTRY_VERIFY(!m_window->pages()->isSliding());
        m_window->slotButtons(0);
        QTRY_VERIFY(!m_window->pages()->isSliding());
    }
    QCOMPARE(m_window->clickReceivers(), 1);
    QCOMPARE(m_window->touchReceivers(), 1);
}

void TestZembo::statusValues_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("reload");
    // Statuses 0, 1, 2, 8 and 9 are shown as their own number. 100 shows nothing but reloads the
    // player, and 3 and -1 do neither.
    for (int status : {0, 1, 2, 8, 9})
        QTest::addRow("%d", status) << status << QString::number(status) << false;
    QTest::newRow("100") << 100 << QString() << true;
    QTest::newRow("3") << 3 << QString() << false;
    QTest::newRow("-1") << -1 << QString() << false;
}

void TestZembo::statusValues()
{
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(bool, reload);
    writePlayerFile({{"WEBAPPURL", "NULL"}});
    m_window = makeWindow();
    QObject *root = m_window->player()->screen().root();
    QVERIFY(root);
    // Cleared so that only this call's output is checked.
    root->setProperty("values", QString());
    const int before = m_log->messages().size();

    m_window->slotStatus(status);
    const QString values = root->property("values").toString();
    if (shown.isEmpty())
        QVERIFY2(!values.contains(QStringLiteral("showCurrentStatus")), qPrintable(values));
    else
        QVERIFY2(values.contains(QStringLiteral("showCurrentStatus[\"%1\"]").arg(shown)), qPrintable(values));
    QCOMPARE(m_log->messages().mid(before).contains(QStringLiteral("-----------------UpdateVarnelle()-----------------")),
             reload);
}

void TestZembo::resizeReachesEveryScreen()
{
    m_window = makeWindow();
    QSignalSpy resize(m_window.get(), &Zembo::signalResize);
    m_window->resize(1024, 600);
    m_window->show();
    QTRY_VERIFY(!resize.isEmpty());
    // signalResize carries width, height and a third value, which is expected to be 0 here.
    QCOMPARE(resize.constLast(), (QVariantList{1024, 600, 0}));
    // The new size must reach the stack, the synchronisation page's width, the player and the
    // window's own screen width, and be written to the events log.
    QCOMPARE(m_window->pages()->geometry(), QRect(0, 0, 1024, 600));
    QCOMPARE(m_window->synchronisation()->m_Largeur, 1024);
    QCOMPARE(m_window->player()->playerSize(), QSize(1024, 600));
    QCOMPARE(m_window->screenWidth(), 1024);
    QVERIFY(m_log->anyContains(QStringLiteral("Largeur de l'écran! 1024")));
    const QString events = QString::fromUtf8(TempDataDir::readFile(m_tmp->dataDir() + "DATA/LOG/Events.orvik"));
    QVERIFY2(events.contains(QStringLiteral("Démarrage Logiciel Fendra Résolution largeur:1024hauteur600")),
             qPrintable(events));
}

void TestZembo::mobilePagesFillTheWindow()
{
    classVersion::setSystem(QStringLiteral("android"));
    m_window = makeWindow();
    m_window->resize(640, 360);
    // android has no stack, so updateScreens must size both pages to the window directly.
    m_window->updateScreens();
    QCOMPARE(m_window->synchronisation()->geometry(), QRect(0, 0, 640, 360));
    QCOMPARE(m_window->player()->geometry(), QRect(0, 0, 640, 360));
    // Without a stack, the player is shown at once, with no slide to wait for.
    m_window->slotButtons(1);
    QVERIFY(!m_window->player()->isHidden());
}

void TestZembo::slideAndRequestDuringIt()
{
    QWidget host;
    host.resize(400, 300);
    // A bare stack in a 400 by 300 host, tested apart from the window.
    auto *stack = new AnimationStackedWidget(&host);
    stack->setGeometry(0, 0, 400, 300);
    auto *first = new QWidget;
    auto *second = new QWidget;
    stack->addWidget(first);
    stack->addWidget(second);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // To the current page: nothing happens.
    stack->slideIndex(0);
    QVERIFY(!stack->isSliding());

    // Up the stack: the new page comes in from the right.
    stack->slideIndex(1);
    QVERIFY(stack->isSliding());
    QCOMPARE(stack->animation()->duration(), AnimationStackedWidget::SlideMs);
    // The incoming page starts at x = 400, the host's width, just past the right edge.
    QCOMPARE(second->pos(), QPoint(400, 0));
    QVERIFY(!second->isHidden());
    // A second request during the slide is kept, and run when it ends. Page 1
    // is current only for the second slide's half second, which a late look
    // can miss: the pages made current are recorded and read at the end.
    QSignalSpy current(stack, &QStackedWidget::currentChanged);
    stack->slideIndex(0);
    QCOMPARE(stack->pendingIndex(), 0);
    // While the first slide runs, the current index stays 0; the stack becomes page 1 only when
    // that slide ends, and then the pending slide back to 0 starts.
    QCOMPARE(stack->currentIndex(), 0);
    QTRY_VERIFY(!stack->isSliding() && stack->currentIndex() == 0);
    QList<int> pages;
    for (const QList<QVariant> &args : qAsConst(current))
        pages << args.at(0).toInt();
    QCOMPARE(pages, (QList<int>{1, 0}));
    // Once it has run, the pending request is cleared to -1, and the page that left is hidden and
    // moved back to the origin.
    QCOMPARE(stack->pendingIndex(), -1);
    QVERIFY(second->isHidden());
    QCOMPARE(second->pos(), QPoint(0, 0));
    QCOMPARE(first->pos(), QPoint(0, 0));
    QVERIFY(!first->isHidden());
}

void TestZembo::barcodeBuffer()
{
    m_window = makeWindow();
    // Plain keys are gathered into the window's buffer instead of acting at once.
    for (char c : QByteArray("123"))
        QTest::keyClick(m_window.get(), c);
    QCOMPARE(m_window->keyBuffer(), QStringLiteral("123"));
    // The arrows are swallowed and add nothing.
    QTest::keyClick(m_window.get(), Qt::Key_Left);
    QTest::keyClick(m_window.get(), Qt::Key_Down);
    QCOMPARE(m_window->keyBuffer(), QStringLiteral("123"));
    // Return sends the buffer out as a scanned code and empties it.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(m_log->contains(QStringLiteral("Code-barres scanné:123")));
    QCOMPARE(m_window->keyBuffer(), QString());
    // A reader's Latin-1 bytes of a UTF-8 text come back as that text.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1("\xc3\xa9"));
    QCoreApplication::sendEvent(m_window.get(), &accented);
    QCOMPARE(m_window->keyBuffer(), QStringLiteral("é"));
}

void TestZembo::keypadEnterAsksToQuit()
{
    m_window = makeWindow();
    bool quit = false;
    m_window->synchronisation()->setQuitHook([&quit] { quit = true; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    DialogDriver driver;
    // Answer 1 is cancel, so the quit hook must not run.
    driver.answerBox(1); // cancel
    QTest::keyClick(m_window.get(), '7');
    // Keypad Enter flushes "7" as a scanned code and opens exactly one quit question.
    QTest::keyClick(m_window.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(driver.seen().size(), 1);
    QVERIFY(driver.seen().first().labels.contains(QStringLiteral("Voulez vous quitter l'application?")));
    QVERIFY(m_log->contains(QStringLiteral("Touch enter!!!!!!!!!!!!!!!!!!!!")));
    QVERIFY(m_log->contains(QStringLiteral("Code-barres scanné:7")));
    QVERIFY(!quit);
}

void TestZembo::eventFilterSignals()
{
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy position(m_window.get(), &Zembo::signalMousePosition);
    QSignalSpy click(m_window.get(), &Zembo::signalMouseClick);
    QSignalSpy touch(m_window.get(), &Zembo::signalTouchEvent);

    // Positions relative to the object that receives the event, for any object.
    QObject plain;
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 34), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plain, &move);
    QCOMPARE(position.count(), 1);
    QCOMPARE(position.first(), (QVariantList{12, 34}));

    // Presses close together give one click, 100 ms after the last.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Each press restarts the single-shot 100 ms timer, so two quick presses give no click yet and
    // then exactly one.
    QCoreApplication::sendEvent(m_window->synchronisation(), &press);
    QCoreApplication::sendEvent(m_window->synchronisation(), &press);
    QVERIFY(click.isEmpty());
    QVERIFY(m_window->clickTimer()->isActive());
    QTRY_COMPARE(click.count(), 1);
    // The single-shot timer has fired and nothing restarted it: no second click can follow.
    QVERIFY(!m_window->clickTimer()->isActive());
    QCOMPARE(click.count(), 1);

    // A touch update is signalled at once.
    QTouchEvent update(QEvent::TouchUpdate);
    QCoreApplication::sendEvent(&plain, &update);
    QCOMPARE(touch.count(), 1);
    // A touch begin counts as a press and gives a second click through the same timer.
    QTouchEvent begin(QEvent::TouchBegin);
    QCoreApplication::sendEvent(&plain, &begin);
    QTRY_COMPARE(click.count(), 2);

    // The events still reach their receiver.
    QVERIFY(move.isAccepted());
}

void TestZembo::closing()
{
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy closeSpy(m_window.get(), &Zembo::closeEvent);
    // A close request ends the event loop; the close itself is accepted.
    QEventLoop loop;
    // The close is queued so that it runs inside loop.exec.
    QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
    // A ten-second guard; the elapsed-time check shows whether the close or the guard ended the
    // loop.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    loop.exec();
    QVERIFY(elapsed.elapsed() < 10000);
    QCOMPARE(closeSpy.count(), 1);
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_log->anyContains(QStringLiteral("Event Fermeture:")));

    // Still works after the window has closed: it logs the closing and runs the exit hook.
    m_window->slotCloseAllApps();
    QVERIFY(m_log->contains(QStringLiteral("Fermeture de toutes les applications!!!")));
    QVERIFY(m_log->contains(QStringLiteral("exit hook")));
}

QTEST_MAIN(TestZembo)
#include "tst_zembo.moc"
