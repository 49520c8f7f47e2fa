/*
 * Runs one EcranSimple zone on its real slide timer and checks slide order, slide times, date and
 * time windows, end-of-loop reports, remote freezing and elapsed-time reporting. setLists fills
 * every playlist property, using defaults for the keys a test leaves out, and start asks the zone
 * for its next media. recordIndex logs the index, the slide timer's interval and the elapsed
 * milliseconds each time the index changes. init gives each test a fresh data folder and zone, and
 * points the fake video player at that folder. Tests that need a fixed time set fixedNow, which
 * the zone's now() reads.
 */
#include "screenfixture.h"

#include "api_timer.h"
#include "slideelapsedtime.h"

#include "tempdatadir.h"

#include <QElapsedTimer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

// Stands for the root screen: receives the zone's elapsed time.
class ElapsedRelay : public QObject
{
    Q_OBJECT
signals:
    // A QSignalSpy connected to this signal is what gives the zone a listener in
    // elapsedTimeTicksOnlyForListeners.
    void qmlSignalTempsEcoule(int tps);
};

// One zone playing its slides on real (short) timers.
class TestZoneLoop : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void slideSequenceWithDisplayTimes();
    void slideDuration_data();
    void slideDuration();
    void dateTimeWindows_data();
    void dateTimeWindows();
    void slidesOutsideTheirWindowsAreSkipped();
    void zoneWithNothingInItsWindowsStops();
    void endOfLoopReport();
    void remoteCommandFreezesAndResumes();
    void elapsedTimeTicksOnlyForListeners();
    void stopCancelsTheScheduledStart();
    void pictureWithoutOpacityShowsFully();

public slots:
    void recordIndex();

private:
    // One index move, as recorded by recordIndex.
    struct Change {
        int index;
        int interval; // of the slide timer when the index moved
        qint64 at;    // ms since the start
    };
    QObject *layer(const QString &name) const { return m_zone->child(name); }
    QObject *slideTimer() const { return layer(QStringLiteral("timeSlide")); }
    void setLists(const QVariantMap &lists);
    void start() { m_zone->call("goToNextMedia"); }
    // Writes bytes under VARNELLE/name in the data folder and returns the file's URL for a
    // playlist.
    QString fileUrl(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TempDataDir> m_data;
    // Rebuilt by init for each test, so no timer or list carries over.
    std::unique_ptr<ScreenView> m_zone;
    QElapsedTimer m_clock;
    QList<Change> m_changes;
};

// When fixedNow is 0, now() gives the real time, so only tests that set fixedNow run on a fixed
// moment.
static const QByteArray kZone =
        "import QtQuick 2.15\n"
        "EcranSimple {\n"
        "    property double fixedNow: 0\n"
        "    function now() { return fixedNow > 0 ? new Date(fixedNow) : new Date() }\n"
        "}\n";

static QStringList repeated(int count, const QString &value)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list;
}

// A solid 64×48 PNG in memory. Each distinct colour gives distinct bytes and file content.
static QByteArray png(const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void TestZoneLoop::init()
{
    m_data = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    // The fake video player writes its calls.log into this folder, which
    // slideSequenceWithDisplayTimes reads.
    qputenv("FAKEVIDEO_DIR", m_data->root().toUtf8());
    // currentdayOfWeek "1" is Monday, which matches the Monday of 14 December 2026 used in the day
    // lists below.
    m_zone = std::make_unique<ScreenView>(kZone, QVariantMap{{QStringLiteral("systemProduct"), QStringLiteral("ubuntu")},
                                                             {QStringLiteral("currentdayOfWeek"), QStringLiteral("1")}},
                                          QSize(640, 360));
    QVERIFY2(m_zone->root(), qPrintable(m_zone->errors()));
    m_zone->root()->setProperty("opacity", 1.0);
    m_zone->root()->setProperty("mediaEcranPresent", true);
}

void TestZoneLoop::cleanup()
{
    // The zone goes first, so it never outlives the folder holding the files it plays.
    m_zone.reset();
    m_data.reset();
}

QString TestZoneLoop::fileUrl(const QString &name, const QByteArray &bytes)
{
    const QString path = m_data->dataFile(QStringLiteral("VARNELLE/") + name);
    m_data->writeFile(path, bytes);
    return QUrl::fromLocalFile(path).toString();
}

// Every list the root gives, one entry per slide, "NULL" windows unless given.
void TestZoneLoop::setLists(const QVariantMap &lists)
{
    // The slide count comes from playlistType alone. Every list a caller gives must have that many
    // entries, and without playlistType every default list is empty.
    const int count = lists.value(QStringLiteral("playlistType")).toStringList().size();
    const QStringList nulls = repeated(count, QStringLiteral("NULL"));
    const QStringList empty = repeated(count, QString());
    const QStringList on = repeated(count, QStringLiteral("ON"));
    // Defaults: every slide enabled, 1 s long, fully opaque, always inside its windows, with white
    // text on black.
    QVariantMap all{{"playlistEnable", on},          {"playlistDelay", repeated(count, "1")},
                    {"playlistVideo", empty},        {"playlistImage", empty},
                    {"playlistOpacity", repeated(count, "100")},
                    {"playlistTxt", empty},          {"playlistNomAffiche", empty},
                    {"playlistDateDebut", nulls},    {"playlistDateFin", nulls},
                    {"playlistTimeDebut", nulls},    {"playlistTimeFin", nulls},
                    {"playlistDateDebut2", nulls},   {"playlistDateFin2", nulls},
                    {"playlistTimeDebut2", nulls},   {"playlistTimeFin2", nulls},
                    {"playlistDayOfWeek", nulls},    {"playlistDayOfWeek2", nulls},
                    {"playlistWebAdress", empty},    {"playlistWebRefresh", empty},
                    {"playlistWebJs", empty},        {"playlistText", empty},
                    {"playlistTextColor", repeated(count, "#FFFFFF")},
                    {"playlistTextBackgroundColor", repeated(count, "#000000")}};
    // A caller's list replaces the default of the same key.
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        all.insert(it.key(), it.value());
    // A QVariantMap is iterated in sorted key order, so properties are set in that order, not in
    // the order written above.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        m_zone->root()->setProperty(it.key().toUtf8().constData(), it.value());
}

void TestZoneLoop::slideSequenceWithDisplayTimes()
{
    const QString picture = fileUrl(QStringLiteral("IMAGE/a.png"), png(Qt::red));
    // The fake player reads the clip's length in ms from the file.
    const QString clip = fileUrl(QStringLiteral("VIDEO/clip.mp4"), "60000");
    const QString page = fileUrl(QStringLiteral("page.html"), "<html><body>page</body></html>");
    setLists({{"playlistType", QStringList{"IMAGE", "WIDGETTEXT", "VIDEO", "WIDGETSITEWEB"}},
              {"playlistImage", QStringList{picture, "", "", ""}},
              {"playlistVideo", QStringList{"", "", clip, ""}},
              {"playlistText", QStringList{"", "Bonjour", "", ""}},
              {"playlistWebAdress", QStringList{"", "", "", page}},
              {"playlistNomAffiche", QStringList{"image", "texte", "video", "page"}}});

    QObject *zone = m_zone->root();
    QSignalSpy ended(zone, SIGNAL(boucleTermineeChanged()));
    m_changes.clear();
    QQmlProperty(zone, QStringLiteral("index")).connectNotifySignal(this, SLOT(recordIndex()));

    // Started just before the loop, so each recorded time counts from the first step.
    m_clock.start();
    start();
    QTRY_COMPARE(zone->property("nomAfficheEnCours").toString(), QStringLiteral("image"));
    QTRY_COMPARE(layer("myImage")->property("opacity").toReal(), 1.0);
    QCOMPARE(layer("myImage")->property("source").toString(), picture);
    // The next web page loads behind the other slides.
    QCOMPARE(zone->property("saveUrl").toString(), page);

    QTRY_COMPARE_WITH_TIMEOUT(zone->property("nomAfficheEnCours").toString(), QStringLiteral("texte"), 4000);
    QTRY_COMPARE(layer("textLayer")->property("opacity").toReal(), 1.0);
    QCOMPARE(layer("myImage")->property("opacity").toReal(), 0.0);

    // The zone names the playing clip as soon as the video slide starts. The fake player's log
    // then shows mpv launched with that clip.
    QTRY_COMPARE_WITH_TIMEOUT(zone->property("nomVideoEnCours").toString(), clip, 4000);
    QTRY_VERIFY_WITH_TIMEOUT(TempDataDir::readFile(m_data->root() + QStringLiteral("/calls.log")).contains("mpv"), 4000);
    QVERIFY(TempDataDir::readFile(m_data->root() + QStringLiteral("/calls.log")).contains(clip.toUtf8()));

    QTRY_COMPARE_WITH_TIMEOUT(zone->property("nomAfficheEnCours").toString(), QStringLiteral("page"), 4000);
    auto *web = m_zone->child<QQuickItem>(QStringLiteral("rectangleSiteWeb"));
    QTRY_VERIFY(web->isVisible());
    QVERIFY(!m_zone->child<QQuickItem>(QStringLiteral("webviewImageBlack"))->isVisible());
    // The video name is cleared once the page replaces the clip.
    QCOMPARE(zone->property("nomVideoEnCours").toString(), QString());

    // Past the last slide: the end of the loop is reported and slide 0 comes back.
    QTRY_COMPARE_WITH_TIMEOUT(zone->property("nomAfficheEnCours").toString(), QStringLiteral("image"), 4000);
    QVERIFY(ended.count() >= 1);
    // Stopped so no further moves are added while m_changes is checked.
    m_zone->call("initStop");

    QVERIFY(m_changes.size() >= 5);
    // The index passes through 4, one past the last slide, before returning to 0.
    const QList<int> expected{1, 2, 3, 4, 0};
    QList<int> intervals;
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(m_changes.at(i).index, expected.at(i));
        // Each move records the interval of the slide that just ended, so the timer is set for the
        // next slide only after the index has moved.
        intervals << m_changes.at(i).interval;
    }
    // Picture 1 s + 800 ms, text 1 s, video 1 s + 100 ms, page 1 s.
    QCOMPARE(intervals.mid(0, 4), (QList<int>{1800, 1000, 1100, 1000}));
    // Allows 20 ms below each interval for timer granularity between successive moves.
    QVERIFY(m_changes.at(0).at >= 1800);
    for (int i = 1; i < 4; ++i)
        QVERIFY2(m_changes.at(i).at - m_changes.at(i - 1).at >= intervals.at(i) - 20,
                 qPrintable(QStringLiteral("slide %1 ended early").arg(i)));
}

void TestZoneLoop::recordIndex()
{
    m_changes.append({m_zone->root()->property("index").toInt(), slideTimer()->property("interval").toInt(),
                      m_clock.elapsed()});
}

void TestZoneLoop::slideDuration_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("resume");
    QTest::addColumn<int>("interval");

    // Length is delay × 1000 plus 800 ms for a picture, plus 100 ms for a video, plus nothing for
    // widgets. For 10 s: 10800, 10100 and 10000.
    QTest::newRow("picture") << "IMAGE" << true << false << 0 << 10800;
    // A resumed picture subtracts the time already shown: 10000 − 4000 + 800 = 6800.
    QTest::newRow("resumed picture") << "IMAGE" << true << false << 4000 << 6800;
    QTest::newRow("video") << "VIDEO" << false << true << 0 << 10100;
    QTest::newRow("clock") << "WIDGETHEURE" << false << false << 0 << 10000;
    QTest::newRow("resumed clock") << "WIDGETHEURE" << false << false << 4000 << 6000;
    // Text ignores settempsEcoule and always runs its full 10000.
    QTest::newRow("resumed text keeps its whole time") << "WIDGETTEXT" << false << false << 4000 << 10000;
}

void TestZoneLoop::slideDuration()
{
    QFETCH(QString, type);
    QFETCH(bool, picture);
    QFETCH(bool, video);
    QFETCH(int, resume);
    QFETCH(int, interval);

    setLists({{"playlistType", QStringList{type}},
              {"playlistDelay", QStringList{"10"}},
              {"playlistImage", QStringList{picture ? fileUrl("IMAGE/p.png", png(Qt::blue)) : QString()}},
              {"playlistVideo", QStringList{video ? fileUrl("VIDEO/v.mp4", "60000") : QString()}}});
    m_zone->root()->setProperty("settempsEcoule", resume);
    start();
    QTRY_COMPARE(slideTimer()->property("interval").toInt(), interval);
    QTRY_VERIFY(m_zone->root()->property("slideEnCours").toBool());
    // The elapsed count starts from the resumed value, not from 0.
    QCOMPARE(m_zone->root()->property("tempsEcoule").toInt() >= resume, true);
    m_zone->call("initStop");
}

void TestZoneLoop::dateTimeWindows_data()
{
    QTest::addColumn<QStringList>("window"); // dates 1, times 1, dates 2, times 2, days 1, days 2
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<bool>("plays");

    const QDate day(2026, 12, 14); // a Monday
    const QStringList anyTime{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"};
    QStringList night = anyTime;
    // Times are "HH,MM". This window runs past midnight, from 22:00 to 02:00, so 23:30 and 01:30
    // are inside it and noon is not.
    night[2] = "22,00";
    night[3] = "02,00";
    QTest::newRow("night window, evening") << night << "IMAGE" << QDateTime(day, QTime(23, 30)) << true;
    QTest::newRow("night window, morning") << night << "IMAGE" << QDateTime(day, QTime(1, 30)) << true;
    QTest::newRow("night window, noon") << night << "IMAGE" << QDateTime(day, QTime(12, 0)) << false;

    QStringList endsToday = anyTime;
    // Dates are "YYYY,MM,DD".
    endsToday[0] = "2026,12,01";
    endsToday[1] = "2026,12,14";
    // The last day counts up to 23:59:00. One second later the slide is out.
    QTest::newRow("last day, 23:59:00") << endsToday << "IMAGE" << QDateTime(day, QTime(23, 59, 0)) << true;
    QTest::newRow("last day, 23:59:01") << endsToday << "IMAGE" << QDateTime(day, QTime(23, 59, 1)) << false;
    QTest::newRow("before the first day") << endsToday << "IMAGE" << QDateTime(QDate(2026, 11, 30), QTime(12, 0))
                                          << false;
    QStringList secondDates = endsToday;
    // 10 January 2027 is outside the first date range but inside this second one, which is enough.
    secondDates[4] = "2027,01,01";
    secondDates[5] = "2027,01,31";
    QTest::newRow("second date window") << secondDates << "IMAGE" << QDateTime(QDate(2027, 1, 10), QTime(8, 0))
                                        << true;

    QStringList datesAndHours = endsToday;
    datesAndHours[2] = "08,00";
    datesAndHours[3] = "10,00";
    // Inside its dates a countdown plays outside its hours, while a picture with the same windows
    // does not.
    QTest::newRow("countdown within dates, outside hours") << datesAndHours << "WIDGETCOUNT"
                                                           << QDateTime(day, QTime(12, 0)) << true;
    QTest::newRow("picture within dates, outside hours") << datesAndHours << "IMAGE" << QDateTime(day, QTime(12, 0))
                                                         << false;
    QTest::newRow("countdown outside dates") << datesAndHours << "WIDGETCOUNT"
                                             << QDateTime(QDate(2026, 12, 20), QTime(9, 0)) << false;

    QStringList days = anyTime;
    days[2] = "08,00";
    days[3] = "10,00";
    days[6] = "14,00";
    days[7] = "16,00";
    // Days are digit lists. "2345" leaves out Monday (1), so at 9:00 the first time window does
    // not count. At 15:00 the second window with day list "1" does.
    days[8] = "2345";
    days[9] = "1";
    QTest::newRow("first window, not today") << days << "IMAGE" << QDateTime(day, QTime(9, 0)) << false;
    QTest::newRow("second window, second day list") << days << "IMAGE" << QDateTime(day, QTime(15, 0)) << true;
    QStringList anyDay = days;
    // "NULL" means any day, so the first time window now counts at 9:00.
    anyDay[8] = "NULL";
    QTest::newRow("first window, every day") << anyDay << "IMAGE" << QDateTime(day, QTime(9, 0)) << true;
}

void TestZoneLoop::dateTimeWindows()
{
    QFETCH(QStringList, window);
    QFETCH(QString, type);
    QFETCH(QDateTime, at);
    QFETCH(bool, plays);

    setLists({{"playlistType", QStringList{type}},
              {"playlistDateDebut", QStringList{window[0]}}, {"playlistDateFin", QStringList{window[1]}},
              {"playlistTimeDebut", QStringList{window[2]}}, {"playlistTimeFin", QStringList{window[3]}},
              {"playlistDateDebut2", QStringList{window[4]}}, {"playlistDateFin2", QStringList{window[5]}},
              {"playlistTimeDebut2", QStringList{window[6]}}, {"playlistTimeFin2", QStringList{window[7]}},
              {"playlistDayOfWeek", QStringList{window[8]}}, {"playlistDayOfWeek2", QStringList{window[9]}}});
    m_zone->root()->setProperty("fixedNow", jsTime(at));
    // checkDateTime(0) answers for slide 0 and sets useDateTime to 1 or 0 to match.
    QCOMPARE(m_zone->call("checkDateTime", {0}).toBool(), plays);
    QCOMPARE(m_zone->root()->property("useDateTime").toInt(), plays ? 1 : 0);
}

void TestZoneLoop::slidesOutsideTheirWindowsAreSkipped()
{
    const QDateTime monday(QDate(2026, 12, 14), QTime(12, 0));
    m_zone->root()->setProperty("fixedNow", jsTime(monday));
    QStringList images;
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)})
        images << fileUrl(c.name().mid(1) + ".png", png(c));
    setLists({{"playlistType", QStringList{"IMAGE", "IMAGE", "IMAGE", "IMAGE"}},
              {"playlistImage", images},
              {"playlistDelay", QStringList{"0", "0", "0", "0"}},
              {"playlistDateDebut", QStringList{"2026,01,01", "NULL", "NULL", "NULL"}},
              {"playlistDateFin", QStringList{"2026,01,31", "NULL", "NULL", "NULL"}},
              {"playlistTimeDebut", QStringList{"NULL", "08,00", "11,00", "NULL"}},
              {"playlistTimeFin", QStringList{"NULL", "09,00", "13,00", "NULL"}},
              {"playlistDayOfWeek", QStringList{"NULL", "NULL", "67", "NULL"}}});
    QStringList shown;
    QSignalSpy sources(layer("myImage"), SIGNAL(sourceChanged(QUrl)));
    QSignalSpy rounds(m_zone->root(), SIGNAL(boucleTermineeChanged()));
    start();
    // Two rounds of the list.
    QTRY_VERIFY_WITH_TIMEOUT(rounds.count() >= 4, 8000);
    m_zone->call("initStop");
    for (const auto &args : sources)
        shown << args.at(0).toUrl().toString();
    // Only the last slide is in its windows: it plays every time round.
    shown.removeDuplicates();
    QCOMPARE(shown, QStringList{images.at(3)});
}

void TestZoneLoop::zoneWithNothingInItsWindowsStops()
{
    m_zone->root()->setProperty("fixedNow", jsTime(QDateTime(QDate(2026, 12, 14), QTime(12, 0))));
    // At noon neither the 08–09 nor the 20–21 window is open.
    setLists({{"playlistType", QStringList{"WIDGETHEURE", "WIDGETHEURE"}},
              {"playlistTimeDebut", QStringList{"08,00", "20,00"}},
              {"playlistTimeFin", QStringList{"09,00", "21,00"}}});
    QSignalSpy changes(m_zone->root(), SIGNAL(boucleTermineeChanged()));
    start();
    QTRY_VERIFY(m_zone->root()->property("boucleTerminee").toBool());
    // Taken once the loop reports its end. The index must not move during the wait.
    const int index = m_zone->root()->property("index").toInt();
    QTest::qWait(300);
    // Stopped: nothing shown, no further step.
    QCOMPARE(m_zone->root()->property("index").toInt(), index);
    QVERIFY(m_zone->root()->property("boucleTerminee").toBool());
    QVERIFY(!m_zone->root()->property("slideEnCours").toBool());
}

void TestZoneLoop::endOfLoopReport()
{
    // Single-playlist mode: the zone goes round without reporting.
    setLists({{"playlistType", QStringList{"WIDGETHEURE", "WIDGETHEURE"}}, {"playlistDelay", QStringList{"", ""}}});
    m_zone->root()->setProperty("pasNessaireDeTerminerLaBoucle", true);
    QSignalSpy changes(m_zone->root(), SIGNAL(boucleTermineeChanged()));
    start();
    QTest::qWait(1500);
    QVERIFY(!m_zone->root()->property("boucleTerminee").toBool());
    QCOMPARE(changes.count(), 0);

    // Every slide switched off: reported at once, nothing shown, no further step.
    m_zone->call("initStop");
    m_zone->root()->setProperty("pasNessaireDeTerminerLaBoucle", false);
    setLists({{"playlistType", QStringList{"IMAGE", "IMAGE"}},
              {"playlistEnable", QStringList{"OFF", "OFF"}},
              {"playlistImage", QStringList{fileUrl("IMAGE/x.png", png(Qt::red)), fileUrl("IMAGE/y.png", png(Qt::red))}}});
    start();
    QTRY_VERIFY(m_zone->root()->property("boucleTerminee").toBool());
    QTest::qWait(300);
    QVERIFY(m_zone->root()->property("boucleTerminee").toBool());
    QCOMPARE(layer("myImage")->property("opacity").toReal(), 0.0);
    QVERIFY(!m_zone->root()->property("slideEnCours").toBool());
}

void TestZoneLoop::remoteCommandFreezesAndResumes()
{
    setLists({{"playlistType", QStringList{"IMAGE"}},
              {"playlistDelay", QStringList{"3"}},
              {"playlistImage", QStringList{fileUrl("IMAGE/z.png", png(Qt::green))}}});
    // The player's usual command: pictures and videos play.
    m_zone->root()->setProperty("commandManuel", 3);
    start();
    QTRY_VERIFY(m_zone->root()->property("slideEnCours").toBool());
    // Half a second of the slide has been counted.
    QTRY_VERIFY(m_zone->root()->property("tempsEcoule").toInt() >= 500);
    m_zone->root()->setProperty("commandManuel", 1);
    QVERIFY(!m_zone->root()->property("slideEnCours").toBool());
    const int frozen = m_zone->root()->property("tempsEcoule").toInt();
    QVERIFY(frozen >= 400);
    QTest::qWait(300);
    QCOMPARE(m_zone->root()->property("tempsEcoule").toInt(), frozen);

    m_zone->root()->setProperty("commandManuel", 3);
    // The remaining time plus the picture's extra 800 ms: frozen at 520 gives 3000 − 520 + 800 =
    // 3280.
    QCOMPARE(slideTimer()->property("interval").toInt(), 3000 - frozen + 800);
    // The frozen value is kept as the resume point, so counting goes on from it.
    QCOMPARE(m_zone->root()->property("settempsEcoule").toInt(), frozen);
    QTRY_VERIFY(m_zone->root()->property("tempsEcoule").toInt() > frozen);
    m_zone->call("initStop");
}

void TestZoneLoop::elapsedTimeTicksOnlyForListeners()
{
    setLists({{"playlistType", QStringList{"IMAGE"}},
              {"playlistDelay", QStringList{"30"}},
              {"playlistImage", QStringList{fileUrl("IMAGE/e.png", png(Qt::blue))}}});
    ElapsedRelay relay;
    // The zone sends its elapsed time through this object. Whether anything listens to it decides
    // whether the time ticks.
    m_zone->root()->setProperty("relaisTempsEcoule", QVariant::fromValue<QObject *>(&relay));
    auto *elapsed = m_zone->root()->findChild<SlideElapsedTime *>();
    QVERIFY(elapsed);
    // The slide timer's stopwatch, checked through API_TIMER to see whether it ticks.
    QObject *stopwatch = qvariant_cast<QObject *>(slideTimer()->property("timerModel"));
    QVERIFY(stopwatch);

    // Nobody follows the time: nothing ticks, and a read still gives the time of the slide.
    start();
    QTRY_VERIFY(m_zone->root()->property("slideEnCours").toBool());
    QVERIFY(!elapsed->isTicking());
    QVERIFY(!qobject_cast<API_TIMER *>(stopwatch)->isTicking());
    // Reading tempsEcoule still gives the slide's time even though nothing ticks.
    QTRY_VERIFY(m_zone->root()->property("tempsEcoule").toInt() >= 200);
    QVERIFY(!elapsed->isTicking());
    m_zone->call("initStop");

    // With a receiver of the relay, the values go out as the slide runs, resumed time included.
    QSignalSpy relayed(&relay, &ElapsedRelay::qmlSignalTempsEcoule);
    m_zone->root()->setProperty("settempsEcoule", 5000);
    // Back to the first slide, so the resumed 5000 ms applies to the same picture.
    m_zone->root()->setProperty("index", 0);
    start();
    QTRY_VERIFY(m_zone->root()->property("slideEnCours").toBool());
    QVERIFY(elapsed->isTicking());
    // Relayed values start from the resumed 5000, so 5200 means at least 200 ms of play was
    // reported.
    QTRY_VERIFY(!relayed.isEmpty() && relayed.last().at(0).toInt() >= 5200);
    int previous = 0;
    // Reported times never go backwards and never run ahead of the value read last.
    for (const QList<QVariant> &values : qAsConst(relayed)) {
        QVERIFY(values.at(0).toInt() >= previous);
        previous = values.at(0).toInt();
    }
    QVERIFY(previous <= m_zone->root()->property("tempsEcoule").toInt());
    m_zone->call("initStop");
}

void TestZoneLoop::stopCancelsTheScheduledStart()
{
    setLists({{"playlistType", QStringList{"IMAGE"}},
              {"playlistImage", QStringList{fileUrl("IMAGE/s.png", png(Qt::green))}}});
    // One step, then a stop before its start 10 ms later.
    m_zone->call("goToNextMediaTime");
    // The picture shows at once, before the delayed start.
    QCOMPARE(layer("myImage")->property("opacity").toReal(), 1.0);
    m_zone->call("initStop");
    QTest::qWait(200);
    QVERIFY(!m_zone->root()->property("slideEnCours").toBool());
    // The cancelled start never began counting.
    QCOMPARE(m_zone->root()->property("tempsEcoule").toInt(), 0);
}

void TestZoneLoop::pictureWithoutOpacityShowsFully()
{
    setLists({{"playlistType", QStringList{"IMAGE", "IMAGE"}},
              {"playlistOpacity", QStringList{"", "40"}},
              {"playlistImage", QStringList{fileUrl("IMAGE/o.png", png(Qt::red)), fileUrl("IMAGE/q.png", png(Qt::red))}}});
    m_zone->call("goToNextMediaTime");
    // An empty opacity shows the picture at full opacity.
    QCOMPARE(layer("myImage")->property("opacity").toReal(), 1.0);
    m_zone->root()->setProperty("index", 1);
    // With the index set to 1, this call shows the second picture. Its "40" is a percentage and
    // gives 0.4.
    m_zone->call("goToNextMediaTime");
    QCOMPARE(layer("myImage")->property("opacity").toReal(), 0.4);
    m_zone->call("initStop");
}

int main(int argc, char **argv)
{
    TestZoneLoop test;
    return runScreenTest(argc, argv, &test);
}

#include "tst_zoneloop.moc"
