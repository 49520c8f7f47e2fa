/*
 * Drives the real player screen through a Varnelle player object. One test calls each player
 * operation and writes the screen properties that later operations use, then checks that no call
 * was logged as refused. The other test sets up a two-zone showing and follows it from the slide
 * on screen to status reports and the end-of-loop signal. init prepares the data files, starts
 * catching log messages and then shows the player. cleanup destroys those objects in the reverse
 * order and resets the clock.
 */
#include "screenfixture.h"

#include "classversion.h"
#include "clock.h"
#include "settings.h"
#include "tempdatadir.h"
#include "varnelle.h"

#include "logcatcher.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

// The player object driving the real screen: every call it makes is one the
// screen has, and a showing plays in the zones and reports back.
class TestPlayerScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyPlayerCallIsAccepted();
    void showingPlaysAndReportsZoneOne();

private:
    // Looks up the zone object under the screen's root by object name: zone(4) looks for "ecran4".
    QObject *zone(int n) const
    {
        return m_player->screen().root()->findChild<QObject *>(QStringLiteral("ecran%1").arg(n));
    }
    // Keeps only the caught messages that contain "impossible". Both tests fail on any of them and
    // print them all, one per line.
    QStringList refused() const { return m_log->messages().filter(QStringLiteral("impossible")); }

    // Each object is held by a unique_ptr, so cleanup decides the order in which they are
    // destroyed.
    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<Varnelle> m_player;
    std::unique_ptr<LogCatcher> m_log;
};

void TestPlayerScreen::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    m_tmp->dataFile(QStringLiteral("DATA/SCREEN.txt"));
    // setParam below writes into this second path.
    m_tmp->dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"));
    // A version: the screen's signals reach the player.
    QVERIFY(setParam(QStringLiteral("VERSION"), QStringLiteral("1"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
    QVERIFY(setParam(QStringLiteral("LOGOMARQUE"), QStringLiteral("TALVO"),
                     QStringLiteral("VARNELLE/DATA/PLAYER.orvik")));
    // The catcher is created before the player, so messages from building the player and loading
    // its screen are caught too.
    m_log = std::make_unique<LogCatcher>();
    m_player = std::make_unique<Varnelle>();
    // A null root means the screen's QML did not load, and no call below could reach it.
    QVERIFY(m_player->screen().root());
    m_player->resize(960, 540);
    m_player->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_player.get()));
}

void TestPlayerScreen::cleanup()
{
    m_player.reset();
    m_log.reset();
    m_tmp.reset();
    // Resets the clock that everyPlayerCallIsAccepted reads through korvo::now().
    korvo::resetClock();
}

void TestPlayerScreen::everyPlayerCallIsAccepted()
{
    Varnelle &p = *m_player;
    // Each list has one entry per slide, four here. zones gives each slide's zone, so zone 1 gets
    // two slides and zone 3 none.
    const QStringList types{"IMAGE", "WIDGETMETEO", "WIDGETSITEWEB", "WIDGETTEXT"};
    const QStringList zones{"1", "2", "1", "4"};
    const QStringList four{"", "", "", ""};
    const QStringList nulls{"NULL", "NULL", "NULL", "NULL"};
    const QStringList delays{"5", "5", "5", "5"};
    p.qmlInit();
    p.slotPlayerStop();
    p.slotPlayerRestart();
    p.showTouchEcran();
    p.setPlaylistSlide(3, 0, false);
    p.setBacheImage(false);
    p.setBoucleUnique();
    p.synchroVideo(0);
    p.showMusique(QString());
    p.showCommandPlayeur(3);
    p.showSinglePlayeur(true);
    p.showCurrentStatus(QStringLiteral("2"));
    p.showCurrentIndicePlayer(1);
    p.slotSendCurrentDayOfWeek();
    // One layout string per zone, for the 960×540 window that init sized.
    p.showLocalSizeEcran("0", "960", "540", {"0-0-50-50", "50-0-50-50", "0-50-50-50", "50-50-50-50"}, "TALVO",
                         "NON", "NON");
    p.showLocalSiteWebTactile(QString(), QStringLiteral("5000"));
    p.showLocalMeteo(types, delays, four, four, four, zones);
    p.showDateTime(nulls, nulls, nulls, nulls, nulls, nulls, nulls, nulls, nulls, nulls, zones);
    p.showLocalText(types, delays, four, four, four, zones);
    p.showLocalFlashCode(types, delays, four, zones);
    p.showLocalAvalanches(types, delays, four, zones);
    p.showLocalTransports(types, delays, four, zones);
    p.showLocalAffluence(types, delays, four, zones);
    p.showLocalPageWeb(types, four, four, four, four, zones);
    p.showLocalFluxRss(types, four, four, zones);
    p.showLocalMediaV2(QStringList{"OFF", "OFF", "OFF", "OFF"}, types, delays, four, four,
                       QStringList{"100", "100", "100", "100"}, four, four, zones);
    p.setSystemProduct();
    p.setSystemPath();
    p.setUrlSiteWeb(QString());
    p.setTicketVisible(false);
    // These screen functions take no arguments and have no player method, so they are called on
    // the screen directly.
    for (const char *function : {"startTactile", "statusPlayer", "setActiveRadio"})
        p.screen().call(QString::fromLatin1(function));
    p.screen().call(QStringLiteral("setVolume"), {80});
    // The properties the later player operations write.
    QVariantMap properties{{"mouseX", 5}, {"mouseY", 5}, {"intervalTimeRefresh", 5}, {"mouseClick", "1"},
                           {"touchEvent", "1"}};
    // Adds indexEcran1…4, positionVideoEcran1…4 and tempsEcouleEcran1…4, which makes 17 properties
    // with the five above.
    for (int z = 1; z <= 4; ++z) {
        for (const char *saved : {"indexEcran", "positionVideoEcran", "tempsEcouleEcran"})
            properties.insert(QString::fromLatin1(saved) + QString::number(z), 0);
    }
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        p.screen().setProperty(it.key().toLatin1().constData(), it.value());
    // Lets queued signals and timers run before the log is read.
    QTest::qWait(200);
    QVERIFY2(refused().isEmpty(), qPrintable(refused().join(QLatin1Char('\n'))));
    // The day sent by slotSendCurrentDayOfWeek reaches zone 1 as Qt's day number in text, "1" for
    // a Monday.
    QCOMPARE(zone(1)->property("currentdayOfWeek").toString(),
             QString::number(korvo::now().date().dayOfWeek()));
    // The volume set on the screen shows up in zone 4.
    QCOMPARE(zone(4)->property("volume").toInt(), 80);
}

void TestPlayerScreen::showingPlaysAndReportsZoneOne()
{
    Varnelle &p = *m_player;
    // A small solid picture, saved where the media list below names it with a path relative to the
    // data folder.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_tmp->dataFile(QStringLiteral("VARNELLE/IMAGE/a.png"))));
    QSignalSpy status(&p, &Varnelle::signalStatus);
    // The loop's end is a QML signal, so it is spied on with the string SIGNAL form.
    QSignalSpy ended(p.screen().root(), SIGNAL(qmlSignalTimeBoucle()));

    p.setSystemProduct();
    p.setSystemPath();
    p.showLocalSizeEcran("0", "960", "540", {"0-0-50-100", "50-0-50-100"}, "TALVO", "NON", "NON");
    const QStringList types{"IMAGE", "WIDGETTEXT"};
    const QStringList zones{"1", "2"};
    const QStringList nulls{"NULL", "NULL"};
    p.showDateTime(nulls, nulls, nulls, nulls, nulls, nulls, nulls, nulls, nulls, nulls, zones);
    p.showLocalText(types, {"1", "1"}, {"", "Bonjour"}, {"", "#FFFFFF"}, {"", "#000000"}, zones);
    // Both slides are enabled and shown for 1 s. Zone 1 shows the picture and zone 2 the text,
    // with display names "image" and "texte".
    p.showLocalMediaV2({"ON", "ON"}, types, {"1", "1"}, {"", ""}, {"VARNELLE/IMAGE/a.png", ""}, {"100", "100"},
                       {"", ""}, {"image", "texte"}, zones);

    QTRY_COMPARE(zone(1)->property("nomAfficheEnCours").toString(), QStringLiteral("image"));
    // The relative path given to the screen comes back as a local file URL under the temporary
    // data folder.
    QCOMPARE(zone(1)->findChild<QObject *>(QStringLiteral("myImage"))->property("source").toUrl(),
             QUrl::fromLocalFile(m_tmp->dataFile(QStringLiteral("VARNELLE/IMAGE/a.png"))));
    QTRY_COMPARE(zone(2)->property("nomAfficheEnCours").toString(), QStringLiteral("texte"));
    // Zone 1's elapsed time reaches the player as status reports.
    QTRY_VERIFY(!status.isEmpty());
    // Both zones pass the end of their lists: the loop ends once for the screen.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QVERIFY2(refused().isEmpty(), qPrintable(refused().join(QLatin1Char('\n'))));
}

int main(int argc, char **argv)
{
    TestPlayerScreen test;
    return runScreenTest(argc, argv, &test);
}

#include "tst_playerscreen.moc"
