/*
 * Tests the root screen in a real window through ScreenView, calling its QML functions by name and
 * setting properties the way the player and its child items would. Each test then checks item
 * geometry, opacity, properties and emitted signals. init writes a small local HTML page into the
 * temporary folder and creates a fresh screen for every slot, with an empty waiting address and a
 * local exit page; cleanup destroys it. Most tests first lay out zones through showLocalSizeEcran,
 * which takes a rotation, a width, a height, one "x-y-width-height" percentage entry per zone, and
 * four more strings, the last of which selects the LED-wall state. Timed behaviour is checked with
 * QTRY waits against the screen's QML timers.
 */
#include "screenfixture.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The root screen: layout, end of loop, clicks, touch web application, camera.
class TestEcranPrincipal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void clockOverlayOnlyForItsExactGeometry();
    void endOfLoopWaitsForEveryZone();
    void endOfLoopHeldWhileTicketShown();
    void clickCounter_data();
    void clickCounter();
    void touchViewTimesOut();
    void permanentTouchViewStopsZonesUntilExitPage();
    void cameraRelay();
    void statusIconAndLogo();

private:
    // Zone n is the child object named ecranN, searched under the root.
    QObject *zone(int n) const { return m_screen->child(QStringLiteral("ecran%1").arg(n)); }
    QQuickItem *item(const QString &name) const { return m_screen->child<QQuickItem>(name); }
    // Two side-by-side half-width zones on a 960 x 540 screen.
    void layoutTwoZones();

    std::unique_ptr<ScreenView> m_screen;
    // The folder lives as long as the test object; init rewrites the page in it before every slot.
    QTemporaryDir m_dir;
    QString m_page;
};

void TestEcranPrincipal::init()
{
    QVERIFY(m_dir.isValid());
    m_page = m_dir.filePath(QStringLiteral("app.html"));
    QFile page(m_page);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body style='background:#204080'>app</body></html>");
    page.close();
    // No address of the maker's servers: tests talk only to this machine.
    m_screen = std::make_unique<ScreenView>(
            "import QtQuick 2.15\nEcranPrincipal {}\n",
            QVariantMap{{QStringLiteral("urlAttente"), QString()},
                        {QStringLiteral("urlExitTablette"),
                         QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("exitTablette.html"))).toString()}});
    QVERIFY2(m_screen->root(), qPrintable(m_screen->errors()));
}

void TestEcranPrincipal::cleanup()
{
    m_screen.reset();
}

void TestEcranPrincipal::layoutTwoZones()
{
    m_screen->call("showLocalSizeEcran", {"0", "960", "540", QStringList{"0-0-50-100", "50-0-50-100"}, "TALVO",
                                          "PLAYER", "NON", "NON"});
}

void TestEcranPrincipal::layout_data()
{
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QStringList>("zones");
    QTest::addColumn<QString>("led");
    QTest::addColumn<QSize>("inner");
    QTest::addColumn<qreal>("angle");
    QTest::addColumn<QString>("state");
    // x, y, width, height of zones 1 to 4; an empty rectangle is a hidden zone.
    QTest::addColumn<QList<QRect>>("placed");
    QTest::addColumn<QList<int>>("rssOrientation");

    // A null rectangle marks a zone that is expected to be hidden.
    const QRect none;
    QTest::newRow("one zone, landscape") << "0" << "1920" << "1080" << QStringList{"0-0-100-100"} << "NON"
                                         << QSize(1920, 1080) << 0.0 << "NORMAL"
                                         << QList<QRect>{QRect(0, 0, 1920, 1080), none, none, none}
                                         << QList<int>{0, 0, 0, 0};
    // The percentages scale the inner area: 33% of 1000 is 330, and 67% is 670.
    QTest::newRow("two zones, LED wall") << "0" << "1000" << "500" << QStringList{"0-0-33-100", "33-0-67-100"}
                                         << "OUI" << QSize(1000, 500) << 0.0 << "ECRANLED"
                                         << QList<QRect>{QRect(0, 0, 330, 500), QRect(330, 0, 670, 500), none, none}
                                         << QList<int>{0, 0, 0, 0};
    // The 90% height gives 972 of 1080, which leaves a 108-pixel band below.
    QTest::newRow("three zones, band below") << "0" << "1920" << "1080"
                                             << QStringList{"0-0-50-90", "50-0-50-90", "0-90-100-10"} << "NON"
                                             << QSize(1920, 1080) << 0.0 << "NORMAL"
                                             << QList<QRect>{QRect(0, 0, 960, 972), QRect(960, 0, 960, 972),
                                                             QRect(0, 972, 1920, 108), none}
                                             << QList<int>{0, 0, 1, 0};
    // Turned by 90 on a 1920 x 1080 screen, the inner area becomes 1080 x 1920, so each quarter
    // zone is 540 x 960.
    QTest::newRow("four zones, turned on a landscape screen")
            << "90" << "1920" << "1080" << QStringList{"0-0-50-50", "50-0-50-50", "0-50-50-50", "50-50-50-50"} << "NON"
            << QSize(1080, 1920) << 90.0 << "NORMAL"
            << QList<QRect>{QRect(0, 0, 540, 960), QRect(540, 0, 540, 960), QRect(0, 960, 540, 960),
                            QRect(540, 960, 540, 960)}
            << QList<int>{1, 1, 1, 1};
    // The screen is already portrait, so the requested turn is not applied and the angle stays 0.
    QTest::newRow("turn asked on a portrait screen") << "90" << "1080" << "1920" << QStringList{"0-0-100-100"} << "NON"
                                                     << QSize(1080, 1920) << 0.0 << "NORMAL"
                                                     << QList<QRect>{QRect(0, 0, 1080, 1920), none, none, none}
                                                     << QList<int>{0, 0, 0, 0};
    // 10% of 800 x 600 puts the zone at (80, 60), and 80% makes it 640 x 480.
    QTest::newRow("no rotation given") << "NULL" << "800" << "600" << QStringList{"10-10-80-80"} << "NON"
                                       << QSize(800, 600) << 0.0 << "NORMAL"
                                       << QList<QRect>{QRect(80, 60, 640, 480), none, none, none}
                                       << QList<int>{1, 0, 0, 0};
    // "x" is not a number and "50-0-50" has only three parts, so zones 2 and 3 stay hidden.
    QTest::newRow("malformed entry leaves its zone hidden")
            << "0" << "800" << "600" << QStringList{"0-0-50-100", "50-0-x-100", "50-0-50"} << "NON"
            << QSize(800, 600) << 0.0 << "NORMAL" << QList<QRect>{QRect(0, 0, 400, 600), none, none, none}
            << QList<int>{0, 0, 0, 0};
    // Only four zones exist, so the full-screen fifth entry has no effect.
    QTest::newRow("fifth entry ignored") << "0" << "400" << "400"
                                         << QStringList{"0-0-50-50", "50-0-50-50", "0-50-50-50", "50-50-50-50",
                                                        "0-0-100-100"}
                                         << "NON" << QSize(400, 400) << 0.0 << "NORMAL"
                                         << QList<QRect>{QRect(0, 0, 200, 200), QRect(200, 0, 200, 200),
                                                         QRect(0, 200, 200, 200), QRect(200, 200, 200, 200)}
                                         << QList<int>{0, 0, 0, 0};
}

void TestEcranPrincipal::layout()
{
    QFETCH(QString, rotation);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QStringList, zones);
    QFETCH(QString, led);
    QFETCH(QSize, inner);
    QFETCH(qreal, angle);
    QFETCH(QString, state);
    QFETCH(QList<QRect>, placed);
    QFETCH(QList<int>, rssOrientation);

    // A previous layout must not leak into this one.
    m_screen->call("showLocalSizeEcran", {"0", "640", "480", QStringList{"0-0-25-25", "25-0-25-25", "50-0-25-25",
                                                                        "75-0-25-25"}, "TALVO", "PLAYER", "NON", "NON"});
    m_screen->call("showLocalSizeEcran", {rotation, width, height, zones, "TALVO", "PLAYER", "NON", led});

    QQuickItem *root = qobject_cast<QQuickItem *>(m_screen->root());
    QCOMPARE(root->size(), QSizeF(width.toInt(), height.toInt()));
    QQuickItem *principal = item(QStringLiteral("rectanglePrincipal"));
    QCOMPARE(principal->size(), QSizeF(inner));
    QCOMPARE(principal->rotation(), angle);
    QCOMPARE(principal->state(), state);
    for (int n = 1; n <= 4; ++n) {
        auto *z = qobject_cast<QQuickItem *>(zone(n));
        const QRect expected = placed.at(n - 1);
        // Hidden zones are checked for opacity only.
        if (expected.isNull()) {
            QCOMPARE(z->opacity(), 0.0);
            continue;
        }
        QCOMPARE(z->opacity(), 1.0);
        QCOMPARE(QRect(int(z->x()), int(z->y()), int(z->width()), int(z->height())), expected);
        QCOMPARE(z->property("screenNumber").toInt(), n);
        QCOMPARE(z->property("largeurEcran").toInt(), inner.width());
        QCOMPARE(z->property("hauteurEcran").toInt(), inner.height());
        QCOMPARE(z->property("playlistRssOrientation").toInt(), rssOrientation.at(n - 1));
        // The orientation property is checked only when a rotation was given.
        if (rotation != QLatin1String("NULL"))
            QCOMPARE(z->property("orientation").toString(), angle == 90.0 ? QStringLiteral("90") : QStringLiteral("0"));
    }
    // The ticket item takes zone 1's rectangle.
    auto *ticket = item(QStringLiteral("mySolvane"));
    QCOMPARE(QRect(int(ticket->x()), int(ticket->y()), int(ticket->width()), int(ticket->height())), placed.at(0));
    // None of these layouts matches the clock overlay's geometry, so it stays hidden.
    QCOMPARE(item(QStringLiteral("mynumercialClock"))->opacity(), 0.0);
}

void TestEcranPrincipal::clockOverlayOnlyForItsExactGeometry()
{
    const QStringList three{"0-0-100-80", "20-80-40-20", "60-80-40-20"};
    // The fourth entry is exactly the bottom-left corner, so the clock overlay is shown there
    // instead of zone 4: x 0, y 0.8 x 500 = 400, width 0.2 x 1000 = 200, height 0.2 x 500 = 100.
    m_screen->call("showLocalSizeEcran", {"0", "1000", "500", QStringList(three) << "0-80-20-20", "TALVO", "PLAYER",
                                          "NON", "NON"});
    auto *clock = item(QStringLiteral("mynumercialClock"));
    QCOMPARE(clock->opacity(), 1.0);
    QCOMPARE(QRectF(clock->x(), clock->y(), clock->width(), clock->height()), QRectF(0, 400, 200, 100));
    QCOMPARE(qobject_cast<QQuickItem *>(zone(4))->opacity(), 0.0);
    // Its size rule reads the 1000 x 500 inner area, not the corner it fills.
    QObject *digital = nullptr;
    // The digital clock may appear only later, hence the retry.
    QTRY_VERIFY((digital = m_screen->child(QStringLiteral("numericalClock"), clock)));
    QObject *time = m_screen->child(QStringLiteral("timeText"), digital);
    QVERIFY(time);
    // 500 / 1.8 truncates to 277, and the text must be within one pixel of 0.28 x 277 / 2, about
    // 38.8.
    const int taille = int(500 / 1.8);
    QCOMPARE(digital->property("tailleHorloge").toInt(), taille);
    QVERIFY(qAbs(time->property("font").value<QFont>().pixelSize() - 0.28 * taille / 2) <= 1);

    // A height of 21% no longer matches exactly, so zone 4 is shown instead, 0.21 x 500 = 105
    // pixels high.
    m_screen->call("showLocalSizeEcran", {"0", "1000", "500", QStringList(three) << "0-80-20-21", "TALVO", "PLAYER",
                                          "NON", "NON"});
    QCOMPARE(clock->opacity(), 0.0);
    auto *z4 = qobject_cast<QQuickItem *>(zone(4));
    QCOMPARE(z4->opacity(), 1.0);
    QCOMPARE(z4->height(), 105.0);
}

void TestEcranPrincipal::endOfLoopWaitsForEveryZone()
{
    layoutTwoZones();
    QSignalSpy ended(m_screen->root(), SIGNAL(qmlSignalTimeBoucle()));
    // Both zones report media, so each one has to finish.
    for (int n = 1; n <= 2; ++n)
        zone(n)->setProperty("mediaEcranPresent", true);
    // Non-zero position values make it possible to see them reset when the loop ends.
    m_screen->root()->setProperty("indexEcran2", 3);
    m_screen->root()->setProperty("tempsEcouleEcran1", 4000);

    // One finished zone alone does not end the loop.
    zone(1)->setProperty("boucleTerminee", true);
    QCOMPARE(ended.count(), 0);
    // A zone that is hidden but still playing a video holds the loop too.
    zone(2)->setProperty("opacity", 0.0);
    zone(2)->setProperty("validOpacity", false);
    // Clearing and setting the flag again makes its change handler run a second time.
    zone(1)->setProperty("boucleTerminee", false);
    zone(1)->setProperty("boucleTerminee", true);
    QCOMPARE(ended.count(), 0);

    // Once both zones are finished, the loop ends once, both flags are cleared and the saved
    // positions return to 0.
    zone(2)->setProperty("boucleTerminee", true);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(zone(1)->property("boucleTerminee").toBool(), false);
    QCOMPARE(zone(2)->property("boucleTerminee").toBool(), false);
    QCOMPARE(m_screen->root()->property("indexEcran2").toInt(), 0);
    QCOMPARE(m_screen->root()->property("tempsEcouleEcran1").toInt(), 0);

    // A visible zone without lists counts as finished.
    zone(2)->setProperty("mediaEcranPresent", false);
    zone(1)->setProperty("boucleTerminee", true);
    QCOMPARE(ended.count(), 2);
}

void TestEcranPrincipal::endOfLoopHeldWhileTicketShown()
{
    layoutTwoZones();
    QSignalSpy ended(m_screen->root(), SIGNAL(qmlSignalTimeBoucle()));
    QSignalSpy ticket(m_screen->root(), SIGNAL(qmlSignalTicketSolvane()));
    QObject *solvane = m_screen->child(QStringLiteral("mySolvane"));
    // ready together with a readyJson change shows the ticket and emits its signal.
    solvane->setProperty("ready", true);
    solvane->setProperty("readyJson", 1);
    QCOMPARE(ticket.count(), 1);

    // While the ticket is shown, a finished zone does not end the loop.
    zone(1)->setProperty("boucleTerminee", true);
    QCOMPARE(ended.count(), 0);

    // The ticket leaves: the loop ends at once.
    solvane->setProperty("ready", false);
    // The signal for a ticket is not emitted again when the ticket leaves.
    solvane->setProperty("readyJson", 2);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ticket.count(), 1);
}

void TestEcranPrincipal::clickCounter_data()
{
    QTest::addColumn<bool>("webApp");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("opened");

    // Thirty clicks open the web app; the 31st asks for the code instead, whether or not a web app
    // is set.
    QTest::newRow("web app, 30 quick clicks open it") << true << 30 << false << true;
    QTest::newRow("web app, the 31st quick click asks the code") << true << 31 << true << false;
    QTest::newRow("no web app, 30 clicks do nothing") << false << 30 << false << false;
    QTest::newRow("no web app, the 31st click asks the code") << false << 31 << true << false;
}

void TestEcranPrincipal::clickCounter()
{
    QFETCH(bool, webApp);
    QFETCH(int, clicks);
    QFETCH(bool, password);
    QFETCH(bool, opened);

    layoutTwoZones();
    if (webApp) {
        m_screen->root()->setProperty("urlSiteWeb", QUrl::fromLocalFile(m_page).toString());
        m_screen->call("showLocalSiteWebTactile", {QUrl::fromLocalFile(m_page).toString(), "60000"});
    }
    QSignalSpy asked(m_screen->root(), SIGNAL(qmlSignalPassword()));
    QSignalSpy shown(m_screen->root(), SIGNAL(qmlSignalStopExecuteMouse()));
    for (int i = 1; i <= clicks; ++i)
        m_screen->root()->setProperty("mouseClick", QString::number(i));
    QCOMPARE(asked.count(), password ? 1 : 0);
    // nbreTouch counts the clicks and returns to 0 once the code has been asked for.
    QCOMPARE(m_screen->root()->property("nbreTouch").toInt(), password ? 0 : (webApp ? clicks : clicks));

    auto *web = item(QStringLiteral("webtactile"));
    if (opened)
        QTRY_VERIFY_WITH_TIMEOUT(web->isVisible(), 20000); // after the touch validation delay
    else
        QTest::qWait(1200); // past that delay: nothing opens
    QCOMPARE(web->isVisible(), opened);
    QCOMPARE(shown.count(), opened ? 1 : 0);
    // The ends of the check below confirm that opening the app clears the counter and leaves zone
    // 1 opaque and its loop unfinished.
    if (opened) {
        // Opening the web app stops the zones.
        QCOMPARE(m_screen->root()->property("nbreTouch").toInt(), 0);
        QCOMPARE(zone(1)->property("opacity").toReal(), 1.0);
        QVERIFY(!zone(1)->property("boucleTerminee").toBool());
    }
}

void TestEcranPrincipal::touchViewTimesOut()
{
    layoutTwoZones();
    const QString url = QUrl::fromLocalFile(m_page).toString();
    m_screen->root()->setProperty("urlSiteWeb", url);
    // A long idle time: the page opens and loads within it, however slowly.
    m_screen->call("showLocalSiteWebTactile", {url, "60000"});
    QSignalSpy exits(m_screen->root(), SIGNAL(qmlSignalExit()));
    QSignalSpy visibility(m_screen->root(), SIGNAL(qmlSignalSiteWebVisible()));
    QSignalSpy urls(m_screen->root(), SIGNAL(qmlSignalUrlTactile(QString)));

    // A single click is enough to open the view here.
    m_screen->root()->setProperty("mouseClick", "1");
    auto *web = item(QStringLiteral("webtactile"));
    QTRY_VERIFY_WITH_TIMEOUT(web->isVisible(), 20000);
    QVERIFY(visibility.count() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(!urls.isEmpty(), 20000);
    QCOMPARE(urls.last().at(0).toString(), url);
    // The timer's interval comes from the second argument given with the address.
    auto *idle = m_screen->child<QObject>(QStringLiteral("idleTimer"));
    QVERIFY(idle);
    QCOMPARE(idle->property("interval").toInt(), 60000); // the time given with the address

    // Each pointer move starts the idle time again, even while it runs: moved
    // part-way through it, the page closes no sooner than one whole idle time
    // after the last move. That is a lower bound, which a late machine only
    // lengthens; the idle time is long beside the pause between the moves, so
    // that the page is surely still open at the second one. A QML timer keeps
    // the animation clock's pace: it may end up to a frame or so early.
    constexpr int kIdleMs = 4000;
    constexpr int kPartWayMs = 600;
    constexpr int kFrameSlackMs = 100;
    QElapsedTimer clock;
    clock.start();
    qint64 closedAt = -1;
    QObject watching; // the connection ends with this test
    // Records the first moment the view becomes hidden.
    connect(web, &QQuickItem::visibleChanged, &watching, [&] {
        if (!web->isVisible() && closedAt < 0)
            closedAt = clock.elapsed();
    });
    // The idle time is shortened to 4 s so the test does not wait a full minute.
    idle->setProperty("interval", kIdleMs);
    // mouseX takes a new value at each move, so the change is seen every time.
    m_screen->root()->setProperty("mouseX", 10);
    QTest::qWait(kPartWayMs); // the idle time runs on meanwhile
    QVERIFY(web->isVisible());
    const qint64 lastMove = clock.elapsed();
    m_screen->root()->setProperty("mouseX", 11);

    // Left alone for its idle time, it closes.
    QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, 30000);
    QVERIFY(!web->isVisible());
    // With the last move at about 600 ms, the view must close no earlier than about 4500 ms, that
    // is at least 3900 ms after the move.
    QVERIFY2(closedAt - lastMove >= kIdleMs - kFrameSlackMs,
             qPrintable(QStringLiteral("closed %1 ms after the last move").arg(closedAt - lastMove)));
}

void TestEcranPrincipal::permanentTouchViewStopsZonesUntilExitPage()
{
    layoutTwoZones();
    for (int n = 1; n <= 2; ++n) {
        // Each zone gets one 30-second WIDGETHEURE item named horloge, and showNext starts it
        // playing.
        m_screen->call(qPrintable(QStringLiteral("showLocalMediaEcran%1V2").arg(n)),
                       {QStringList{"ON"}, QStringList{"WIDGETHEURE"}, QStringList{"30"}, QStringList{""},
                        QStringList{""}, QStringList{"100"}, QStringList{""}, QStringList{"horloge"}});
        m_screen->call(qPrintable(QStringLiteral("showNextMediaEcran%1").arg(n)));
    }
    QTRY_COMPARE(zone(1)->property("nomAfficheEnCours").toString(), QStringLiteral("horloge"));

    QSignalSpy exits(m_screen->root(), SIGNAL(qmlSignalExit()));
    // "OFF" in place of an idle time makes the view permanent.
    m_screen->call("showLocalSiteWebTactile", {QUrl::fromLocalFile(m_page).toString(), "OFF"});
    // The zones stop at once and the view never times out.
    QCOMPARE(zone(1)->property("opacity").toReal(), 0.0);
    QCOMPARE(zone(1)->property("nomAfficheEnCours").toString(), QString());
    auto *web = item(QStringLiteral("webtactile"));
    QTRY_VERIFY(web->isVisible());
    // The wait runs well past the 10-second mark, and the view must still be open with no exit
    // signal.
    QTest::qWait(11000);
    QVERIFY(web->isVisible());
    QCOMPARE(exits.count(), 0);

    // The exit page closes it; the visible zones start again.
    m_screen->call("showLocalSizeEcran", {"0", "960", "540", QStringList{"0-0-50-100", "50-0-50-100"}, "TALVO",
                                          "PLAYER", "NON", "NON"});
    m_screen->call("showLocalMediaEcran1V2", {QStringList{"ON"}, QStringList{"WIDGETHEURE"}, QStringList{"30"},
                                              QStringList{""}, QStringList{""}, QStringList{"100"}, QStringList{""},
                                              QStringList{"horloge"}});
    // Passing the exit page address closes the view and emits the exit signal at once.
    m_screen->call("showLocalSiteWebTactile", {m_screen->root()->property("urlExitTablette"), "5000"});
    QCOMPARE(exits.count(), 1);
    QVERIFY(!web->isVisible());
    QTRY_COMPARE(zone(1)->property("nomAfficheEnCours").toString(), QStringLiteral("horloge"));
}

void TestEcranPrincipal::cameraRelay()
{
    QSignalSpy detected(m_screen->root(), SIGNAL(qmlSignalDetectionCamera(QString)));
    QSignalSpy connected(m_screen->root(), SIGNAL(qmlSignalConnexionCameraOK()));
    QObject *camera = m_screen->child(QStringLiteral("myIvrel"));
    // Of the four lists, only {"F", "H"} and {"H"} give a detection, Femme and Homme; "?" and the
    // empty list give none.
    camera->setProperty("genderList", QStringList{"F", "H"});
    camera->setProperty("genderList", QStringList{"H"});
    camera->setProperty("genderList", QStringList{"?"});
    camera->setProperty("genderList", QStringList{});
    QCOMPARE(detected.count(), 2);
    QCOMPARE(detected.at(0).at(0).toString(), QStringLiteral("Femme"));
    QCOMPARE(detected.at(1).at(0).toString(), QStringLiteral("Homme"));

    // Becoming ready emits the connection signal; losing readiness does not.
    camera->setProperty("ready", true);
    camera->setProperty("ready", false);
    QCOMPARE(connected.count(), 1);
}

void TestEcranPrincipal::statusIconAndLogo()
{
    m_screen->root()->setProperty("systemMarque", "VELTRANO");
    auto *status = item(QStringLiteral("myStatus"));
    // Status 1 shows the update icon at opacity 0.8, and status 0 hides it at once.
    m_screen->call("showCurrentStatus", {"1"});
    QCOMPARE(status->property("source").toUrl(), QUrl(QStringLiteral("qrc:/img/Update.png")));
    QCOMPARE(status->opacity(), 0.8);
    m_screen->call("showCurrentStatus", {"0"});
    QCOMPARE(status->opacity(), 0.0);

    // After status 2, status 0 leaves the icon at 0.99 rather than hiding it straight away.
    m_screen->call("showCurrentStatus", {"2"});
    QCOMPARE(status->opacity(), 1.0);
    m_screen->call("showCurrentStatus", {"0"});
    QCOMPARE(status->opacity(), 0.99);
    // The next status tick hides it and shows the brand's logo, fading in.
    QTRY_COMPARE_WITH_TIMEOUT(status->opacity(), 0.0, 4000);
    // The logo path is built from the systemMarque value set at the start of this test.
    QCOMPARE(item(QStringLiteral("myMarque"))->property("source").toUrl(),
             QUrl(QStringLiteral("qrc:/img/MarqueLogo/LogoVELTRANO.png")));
    QTRY_COMPARE(item(QStringLiteral("rectangleMarque"))->opacity(), 1.0);
}

// Its own main, rather than QTEST_MAIN, lets runScreenTest prepare everything before the test
// object runs.
int main(int argc, char **argv)
{
    TestEcranPrincipal test;
    return runScreenTest(argc, argv, &test);
}

#include "tst_ecranprincipal.moc"
