/*
 * Builds a small QML scene around each clock, scrolling text, banner, countdown and slide-timer
 * component and checks its properties and painting. show() compiles a snippet with the shared
 * imports, creates it with the test's engine, then sizes and parents it into a fresh window that
 * must be exposed before checks begin. child() finds parts by objectName and rendersSomething
 * grabs the window. cleanup destroys scene and window after each test and restores the clock that
 * countdownShowsTimeLeft fixes.
 */
#include "api_countdown.h"
#include "api_timer.h"
#include "clock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The clocks, scrolling text, picture banner, countdown and slide timer, each
// loaded from the program's resources into a shown window of a given size.
class TestClockWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void clocksShowTheSetTime_data();
    void clocksShowTheSetTime();
    void scrollingTextSize_data();
    void scrollingTextSize();
    void scrollingTextMoves();
    void bannerStep_data();
    void bannerStep();
    void bannerWithoutPictures();
    void countdownShowsTimeLeft();
    void slideTimerTriggersAndCounts();

private:
    // Loads `qml` (which imports the components' folders) into a window of w x h.
    QQuickItem *show(const QByteArray &qml, int w, int h);
    QObject *child(const char *name) const;
    static bool rendersSomething(QQuickWindow &window);

    // Created once and owned by the test object, so every scene shares it.
    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    // Declared after m_window, so on destruction the item goes before its window.
    std::unique_ptr<QQuickItem> m_root;
};

// Prepended to every snippet so the components in the resource folders resolve by name.
static const QByteArray imports = "import QtQuick 2.15\n"
                                  "import \"qrc:/qml\"\n"
                                  "import \"qrc:/qml/horloge\"\n"
                                  "import \"qrc:/qml/countdown\"\n";

void TestClockWidgets::initTestCase()
{
    // Registered under module names and versions that QML can import these models by.
    qmlRegisterType<API_COUNTDOWN>("CountDownInfo", 1, 0, "API_COUNTDOWN");
    qmlRegisterType<API_TIMER>("TimerInfo", 1, 1, "API_TIMER");
    m_engine = new QQmlEngine(this);
}

void TestClockWidgets::cleanup()
{
    // The root item is released before the window whose content item holds it.
    m_root.reset();
    m_window.reset();
    // Undoes the fixed time set by countdownShowsTimeLeft so later tests are not affected.
    korvo::resetClock();
}

QQuickItem *TestClockWidgets::show(const QByteArray &qml, int w, int h)
{
    QQmlComponent component(m_engine);
    component.setData(imports + qml, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    // On a compile or creation error the messages are printed and null returned; callers check it
    // with QVERIFY.
    if (!item) {
        qWarning() << component.errors();
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(w, h);
    // m_root owns the item; setParentItem only places it in the window's scene.
    m_root.reset(item);
    item->setSize(QSizeF(w, h));
    item->setParentItem(m_window->contentItem());
    m_window->show();
    // Waiting for exposure lets timers, animations and grabs act on a shown window.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return item;
}

QObject *TestClockWidgets::child(const char *name) const
{
    // Searches all descendants of the current scene, so show must have succeeded first.
    return m_root->findChild<QObject *>(QLatin1String(name));
}

bool TestClockWidgets::rendersSomething(QQuickWindow &window)
{
    // Samples every third pixel each way and reports whether any differs from the top-left one, so
    // a single-colour window or a failed grab counts as nothing rendered.
    const QImage image = window.grabWindow();
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

void TestClockWidgets::clocksShowTheSetTime_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    // The expected size is the shorter side divided by a factor set by clock type and orientation,
    // truncated: 300 / 1.8 gives 166, 300 / 1.6 gives 187.
    QTest::newRow("analogue, wide") << QByteArray("Clock") << 400 << 300 << int(300 / 1.8);
    QTest::newRow("analogue, tall") << QByteArray("Clock") << 300 << 400 << int(300 / 1.6);
    QTest::newRow("digital, wide") << QByteArray("NumericalClock") << 400 << 300 << int(300 / 1.8);
    QTest::newRow("digital, tall") << QByteArray("NumericalClock") << 300 << 400 << int(300 / 1.2);
}

void TestClockWidgets::clocksShowTheSetTime()
{
    QFETCH(QByteArray, type);
    QFETCH(int, width);
    QFETCH(int, height);
    // The scene overrides currentDate with a fixed time; JavaScript months start at 0, so 2 is
    // March.
    QQuickItem *root = show("Item {\n  " + type
                                + " { objectName: \"clock\"; city: \"Paris\"\n"
                                  "    function currentDate() { return new Date(2026, 2, 10, 21, 8, 30) } } }",
                            width, height);
    QVERIFY(root);
    QObject *clock = child("clock");
    QVERIFY(clock);
    // QTRY waits for the first update of the text after creation.
    QTRY_COMPARE(child("timeText")->property("text").toString(), QStringLiteral("21:08:30"));
    QVERIFY(child("dateText")->property("text").toString().contains(QLatin1String("2026")));
    QCOMPARE(clock->property("hours").toInt(), 21);
    QCOMPARE(clock->property("minutes").toInt(), 8);
    QCOMPARE(clock->property("seconds").toInt(), 30);
    QCOMPARE(clock->property("night").toBool(), true);
    QTEST(clock->property("tailleHorloge").toInt(), "size");
    if (QObject *hand = child("hourRotation")) { // the analogue dial
        // 21 h 08 on a twelve-hour dial, once the spring has settled.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(hand->property("angle").toReal() - 274) < 0.5, 10000);
        // 8 minutes at 6 degrees each give 48, so the seconds do not move this hand.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(child("minuteRotation")->property("angle").toReal() - 48) < 0.5, 10000);
        // 30 seconds at 6 degrees each give 180.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(child("secondRotation")->property("angle").toReal() - 180) < 0.5, 10000);
    }
    QVERIFY(rendersSomething(*m_window));
}

void TestClockWidgets::scrollingTextSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("wide band") << 1000 << 100 << 50;
    QTest::newRow("narrow zone") << 150 << 100 << 25;
}

void TestClockWidgets::scrollingTextSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QVERIFY(show("Item { TextDefilement { objectName: \"scroll\"; textDefilement: \"SOLDES\" } }", width, height));
    // The font follows the zone: half the height, 50, in the wide band, and 25 in the narrow zone.
    QTEST(child("textLine")->property("font").value<QFont>().pixelSize(), "pixelSize");
}

void TestClockWidgets::scrollingTextMoves()
{
    QVERIFY(show("Item { TextDefilement { objectName: \"scroll\"; textColor: \"#FFFF00\";"
                 " textBackgroundColor: \"#000080\" } }",
                 1000, 100));
    QObject *scroll = child("scroll");
    QObject *line = child("textLine");
    // With no text set the component shows its default text.
    QCOMPARE(line->property("text").toString(), QStringLiteral("BIENVENUE CHEZ TALVO"));
    // It starts by itself, from the right edge.
    QTRY_VERIFY(line->property("x").toReal() < 990);
    const qreal before = line->property("x").toReal();
    // A second, lower position proves the text keeps moving, not only that it started left of the
    // edge.
    QTRY_VERIFY(line->property("x").toReal() < before - 5);

    // The same text again does not restart the run.
    const qreal running = line->property("x").toReal();
    // The text it already shows.
    scroll->setProperty("textDefilement", QStringLiteral("BIENVENUE CHEZ TALVO"));
    QTRY_VERIFY(line->property("x").toReal() < 900);
    // Still left of the earlier position, so the run went on rather than restarting from the
    // right.
    QVERIFY(line->property("x").toReal() < running);
    QVERIFY(rendersSomething(*m_window));

    // A new text starts again from the right edge. It stays there for less
    // than a second, which a late look can miss: every position it takes is
    // kept, and the check comes once the run has moved on.
    auto *moving = qobject_cast<QQuickItem *>(line);
    QVERIFY(moving);
    qreal rightmost = moving->x();
    const QMetaObject::Connection seen =
        connect(moving, &QQuickItem::xChanged, this, [&] { rightmost = qMax(rightmost, moving->x()); });
    // Disconnects when the function ends, even on a failed check, before the captured locals go
    // away.
    const auto forget = qScopeGuard([&] { disconnect(seen); });
    scroll->setProperty("textDefilement", QStringLiteral("FERMETURE A 19H"));
    // Passes once the text has been back near the right edge and has moved left of it again.
    QTRY_VERIFY(rightmost > 950 && moving->x() < 950);
}

void TestClockWidgets::bannerStep_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("nextIndex");
    QTest::addColumn<int>("nextY");
    QTest::addColumn<int>("nextInterval");
    QTest::addColumn<bool>("painted");
    // Entry 0 has an unreadable delay and entry 1 no picture: shown as an empty frame.
    QTest::newRow("first to second") << 0 << 1 << -200 << 5000 << false;
    QTest::newRow("second to third") << 1 << 2 << -400 << 7000 << true;
    QTest::newRow("last wraps to the top") << 2 << 0 << 0 << 6000 << true;
}

void TestClockWidgets::bannerStep()
{
    QFETCH(int, startIndex);
    QFETCH(int, nextIndex);
    QVERIFY(show("Item { BacheImage { objectName: \"banner\";"
                 " playlistImage: [\"qrc:/qml/horloge/clock.png\", \"\", \"qrc:/qml/horloge/backgroundClock.jpg\"];"
                 " playlistDelay: [\"x\", \"2\", \"1\"] } }",
                 300, 200));
    QObject *banner = child("banner");
    QObject *strip = child("strip");
    QObject *timer = child("stepTimer");
    // Twice the list, one banner high each.
    QCOMPARE(strip->property("height").toInt(), 6 * 200);
    // Set before the timer starts so the step leaves from the chosen entry.
    banner->setProperty("currentIndex", startIndex);
    QVERIFY(QMetaObject::invokeMethod(banner, "startTimer"));
    // Every row's first step waits 1000 ms, whatever the delays list holds.
    QCOMPARE(timer->property("interval").toInt(), 1000);

    QTRY_COMPARE_WITH_TIMEOUT(banner->property("currentIndex").toInt(), nextIndex, 5000);
    // The strip moves up one banner height per entry, so entry 2 sits at -400 and the wrap to
    // entry 0 at 0.
    QTEST(qRound(strip->property("y").toReal()), "nextY");
    QTEST(timer->property("interval").toInt(), "nextInterval");
    QTEST(rendersSomething(*m_window), "painted");
}

void TestClockWidgets::bannerWithoutPictures()
{
    QVERIFY(show("Item { BacheImage { objectName: \"banner\" } }", 300, 200));
    QObject *banner = child("banner");
    QVERIFY(QMetaObject::invokeMethod(banner, "startTimer"));
    // Longer than the 1000 ms first step, yet with no pictures nothing moves.
    QTest::qWait(1300);
    QCOMPARE(banner->property("currentIndex").toInt(), 0);
    QCOMPARE(child("strip")->property("y").toReal(), 0.0);
}

void TestClockWidgets::countdownShowsTimeLeft()
{
    // Fixed 30 seconds before the end time set below.
    korvo::setClock(QDateTime(QDate(2026, 3, 10), QTime(17, 59, 30)));
    QVERIFY(show("Countdown {}", 960, 540));
    QObject *countdown = m_root.get();
    countdown->setProperty("countdown_dateDebut", QStringLiteral("NULL"));
    countdown->setProperty("countdown_heureDebut", QStringLiteral("08,00"));
    countdown->setProperty("countdown_dateFin", QStringLiteral("2026,03,10"));
    countdown->setProperty("countdown_heureFin", QStringLiteral("18,00"));
    QVERIFY(QMetaObject::invokeMethod(countdown, "start"));

    auto *model = qobject_cast<API_COUNTDOWN *>(child("countdownModel"));
    QVERIFY(model);
    // The end hour given as 18,00 comes back in colon form.
    QCOMPARE(model->heureFin(), QStringLiteral("18:00:00"));
    QVERIFY(model->isTicking());
    // One update by hand, so the text shows 18:00:00 minus 17:59:30 without waiting for a timer.
    QMetaObject::invokeMethod(model, "GuideStart");
    QCOMPARE(child("countDownText")->property("text").toString(), QStringLiteral("00:00:30"));
    QVERIFY(rendersSomething(*m_window));
}

void TestClockWidgets::slideTimerTriggersAndCounts()
{
    QVERIFY(show("Hourlo { interval: 150 }", 192, 128));
    QObject *hourlo = m_root.get();
    QSignalSpy triggered(hourlo, SIGNAL(triggered()));
    QVERIFY(QMetaObject::invokeMethod(hourlo, "start"));
    QTRY_COMPARE_WITH_TIMEOUT(triggered.count(), 1, 5000);
    // The elapsed count read at the trigger must keep growing afterwards.
    const int atTrigger = hourlo->property("elapseSlideTime").toInt();
    QVERIFY(atTrigger > 0);
    QTRY_VERIFY(hourlo->property("elapseSlideTime").toInt() > atTrigger);
    QVERIFY(QMetaObject::invokeMethod(hourlo, "stop"));
    const int stopped = hourlo->property("elapseSlideTime").toInt();
    // After stop neither count changes, and one start gave a single trigger.
    QTest::qWait(60);
    QCOMPARE(hourlo->property("elapseSlideTime").toInt(), stopped);
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(TestClockWidgets)
#include "tst_clockwidgets.moc"
