/*
 * Drives a PlaylistScheduler against a recording fake screen and player files written into a
 * temporary data directory, then checks rotation, interruptions, slide commands, web-app parsing
 * and minute synchronisation. Each test calls start(), which writes the encrypted parameter files,
 * builds loader, screen and scheduler, and calls UpdateVarnelle; loop() then moves the injected
 * clock forward and calls endOfLoop as the screen would. RecorderScreen turns each screen call of
 * interest into a text entry, so assertions compare call sequences and the shows() subset. init
 * fixes the clock and the classVersion globals for every test, and cleanup tears everything down
 * and restores the real clock.
 */
#include "classversion.h"
#include "clock.h"
#include "playerfileloader.h"
#include "playlistscheduler.h"
#include "settings.h"
#include "showingprep.h"
#include "tempdatadir.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Records the screen calls; a shown record is "show:<DISPLAYNAME>:<slides>".
class RecorderScreen : public PlaylistScreen
{
public:
    // Ordered log of screen calls, such as "init", "statusPlayer", "ticketVisible:true",
    // "setPlaylistSlide:3,1,true", "command:2" or "show:P0:0.0"; tests clear it to look only at
    // what follows a given step.
    QStringList calls;
    // Read by zoneValues() and overwritten by setZoneValues(), so after an interruption the tests
    // can check that the saved positions were written back.
    ZoneValues values{};     // the twelve root properties
    // Copied into values when statusPlayer() runs, so a test can choose the positions the screen
    // reports at the moment an interruption starts, e.g. sequence(1) before it and sequence(100)
    // during it.
    ZoneValues onStatus{};   // what statusPlayer() makes the zones report
    // Last value given to setTicketVisible, checked after ticket interruptions end.
    bool ticketVisible = false;
    // SLIDENAMEVIDEO and SLIDETYPE of the last record given to showLocalMediaV2, so a test can see
    // how slides were rewritten before showing.
    QStringList lastVideos;
    QStringList lastTypes;

    // Keeps only the showing entries and strips the five-character "show:" prefix, so
    // "show:P1:1.0,1.1" becomes "P1:1.0,1.1".
    QStringList shows() const
    {
        QStringList out;
        for (const QString &call : calls) {
            if (call.startsWith("show:"))
                out << call.mid(5);
        }
        return out;
    }
    // Counts exact matches only, so "command:1" does not count "command:12".
    int count(const QString &call) const { return calls.count(call); }

    void qmlInit() override { calls << "init"; }
    void statusPlayer() override
    {
        calls << "statusPlayer";
        // Mimics the zones reporting their state: whatever a test put in onStatus becomes the
        // current values.
        values = onStatus;
    }
    ZoneValues zoneValues() override { return values; }
    void setZoneValues(const ZoneValues &v) override { values = v; }
    void setTicketVisible(bool visible) override
    {
        ticketVisible = visible;
        calls << QString("ticketVisible:%1").arg(visible ? "true" : "false");
    }
    void setPlaylistSlide(int cmd, int slide, bool next) override
    {
        calls << QString("setPlaylistSlide:%1,%2,%3").arg(cmd).arg(slide).arg(next ? "true" : "false");
    }
    void showCommandPlayeur(int cmd) override { calls << QString("command:%1").arg(cmd); }
    void setBoucleUnique() override { calls << "boucleUnique"; }
    // Only an active cover is logged; a false call leaves no entry.
    void setBacheImage(bool active) override
    {
        if (active)
            calls << "bache";
    }
    void showCurrentDateDayOfWeek(const QString &) override {}
    void showCurrentIndicePlayer(const QString &) override {}
    void showMusique(const QString &file) override { calls << "musique:" + file; }
    void setActiveRadio() override { calls << "radio"; }
    // Logs the address and time-out as given and reports success, so the test can read the parsed
    // web-app values.
    bool showLocalSiteWebTactile(const QString &url, const QString &timeout) override
    {
        calls << "webapp:" + url + "," + timeout;
        return true;
    }
    void prepareReload() override { calls << "reload"; }
    void prepareShownLists(PlayerRecord &) override {}
    // Fixed size so any sizing done by the scheduler is the same in every test.
    QSize playerSize() override { return QSize(1920, 1080); }
    QString waitingPageUrl() override { return "qrc:/attente.html"; }
    // Every other showing kind reports success without logging, so shows() lists only media
    // records.
    bool showLocalSizeEcran(const QString &, const QString &, const QString &, const QStringList &,
                            const QString &, const QString &, const QString &, const QString &) override
    {
        return true;
    }
    bool showLocalMeteo(const PlayerRecord &) override { return true; }
    bool showDateTime(const PlayerRecord &) override { return true; }
    bool showLocalText(const PlayerRecord &) override { return true; }
    bool showLocalFlashCode(const PlayerRecord &) override { return true; }
    bool showLocalAvalanches(const PlayerRecord &) override { return true; }
    bool showLocalTransports(const PlayerRecord &) override { return true; }
    bool showLocalAffluence(const PlayerRecord &) override { return true; }
    bool showLocalPageWeb(const PlayerRecord &) override { return true; }
    void setRssList(const PlayerRecord &) override {}
    // The only source of "show:" entries: the record's DISPLAYNAME, a colon, then its slide names
    // joined by commas, e.g. record P1 with slides 1.0 and 1.1 gives "show:P1:1.0,1.1".
    bool showLocalMediaV2(const PlayerRecord &shown) override
    {
        calls << "show:" + shown.DISPLAYNAME + ":" + shown.NOMAFFICHE.join(',');
        lastVideos = shown.SLIDENAMEVIDEO;
        lastTypes = shown.SLIDETYPE;
        return true;
    }
};

// Description of one player record for writePlayers; each field left at its default writes the
// plain value or no key.
struct Player
{
    // Written as PRIORITE; tests use "Normal", "Haute", "Evenement", "Homme", "Femme", "Homme
    // VIP", "Deroulante" and "NFC".
    QString priority = "Normal";
    // Each slide is written as an enabled IMAGE with a 5 s delay in zone 1.
    int slides = 1;
    QString powertime;  // empty: key absent
    QString powertime1; // empty: key absent
    // Written as NBREAFFICHEHAUTE only when non-empty.
    QString nbreAffiche;
    // Otherwise written as SLIDEENABLE unchanged, e.g. "ON|OFF" for two slides.
    QString enable;     // empty: all "ON"
    // Other slides get an empty address.
    QString webAddress; // of slide 0
};

} // namespace

// Needed so QList<Player> can be a QTest data column.
Q_DECLARE_METATYPE(Player)

namespace {

// Fills the twelve slots with consecutive numbers, e.g. sequence(1) is 1 to 12; distinct values
// make a restore of the wrong set visible.
ZoneValues sequence(int from)
{
    ZoneValues v{};
    for (int i = 0; i < 12; ++i)
        v[i] = from + i;
    return v;
}

} // namespace

// Each slot is one test; private helpers build the files and objects and step the screen loop.
class TestPlaylistScheduler : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rotation_data();
    void rotation();
    void turnGuardPausesAMinute();
    void haltsWhenRecordZeroHasNothingToPlay();
    void highPrioritySlices_data();
    void highPrioritySlices();
    void versionZeroShowsNothing();
    void noRecordShowsNothing();
    void singleRecordLoopsAlone();
    void streamingLinkBecomesVideo();
    void webApp_data();
    void webApp();
    void permanentWebAppStartsNoMedia();

    void interruptionRoundTrip_data();
    void interruptionRoundTrip();
    void nestedInterruptionResumesTheFirst();
    void refusedHighPriorityKeepsItsPeriod();
    void cameraPicksLastMatchAndWaits();
    void ticketWithoutRecordLeavesNoLayer();

    void slideCommands();
    void eventCommand();
    void synchroMinutes_data();
    void synchroMinutes();

private:
    // Writes one PLAYER.orvik per player plus the top-level file; the optional web app is
    // "<address> <time-out>".
    void writePlayers(const QList<Player> &players, const QString &webApp = QString());
    // Version defaults to 1; versionZeroShowsNothing passes 0.
    void start(const QList<Player> &players, int version = 1);
    // Defaults to 5 s, matching the slide delay written for every slide.
    void loop(int advanceMs = 5000);

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<PlayerFileLoader> m_loader;
    std::unique_ptr<RecorderScreen> m_screen;
    std::unique_ptr<PlaylistScheduler> m_scheduler;
    // Time last given to the injected clock; loop() advances it.
    QDateTime m_now;
};

void TestPlaylistScheduler::init()
{
    // A fresh data directory per test so no files leak between rows.
    m_tmp.reset(new TempDataDir);
    QVERIFY(m_tmp->isValid());
    classVersion::MARQUE = "KORVO";
    classVersion::SYSTEM = "ubuntu";
    classVersion::NOMDEDOMAINEPRODUCTION = "https://srv.test";
    // Fixed at 10:00 so the "20:00|21:00|" windows used by several tests are always closed.
    m_now = QDateTime(QDate(2026, 12, 14), QTime(10, 0)); // a Monday
    korvo::setClock(m_now);
}

void TestPlaylistScheduler::cleanup()
{
    // The scheduler goes first because it was built with raw pointers to the loader and screen;
    // resetting the clock gives later code real time again.
    m_scheduler.reset();
    m_loader.reset();
    m_screen.reset();
    m_tmp.reset();
    korvo::resetClock();
}

// Player k lives in a folder that sorts at position k; its slides are named
// "<k>.<slide>".
void TestPlaylistScheduler::writePlayers(const QList<Player> &players, const QString &webApp)
{
    // Slide k.s lists are built in parallel and joined with "|", so every key has one entry per
    // slide.
    for (int k = 0; k < players.size(); ++k) {
        const Player &p = players.at(k);
        QStringList enable, type, delay, zone, names, web;
        for (int s = 0; s < p.slides; ++s) {
            enable << "ON";
            type << "IMAGE";
            delay << "5";
            zone << "1";
            names << QString("%1.%2").arg(k).arg(s);
            // Only slide 0 carries the player's web address.
            web << (s == 0 ? p.webAddress : QString());
        }
        // Row 0 holds keys and row 1 the matching values, the layout writeParamFileCrypt takes.
        QList<QStringList> table{{}, {}};
        // Appends to both rows together so keys and values stay aligned.
        auto add = [&](const QString &key, const QString &value) {
            table[0] << key;
            table[1] << value;
        };
        add("SLIDEENABLE", p.enable.isEmpty() ? enable.join('|') : p.enable);
        add("SLIDETYPE", type.join('|'));
        add("SLIDEDELAY", delay.join('|'));
        add("NUMEROECRAN", zone.join('|'));
        add("NOMAFFICHE", names.join('|'));
        add("SLIDERWEBADRESSE", web.join('|'));
        // One empty name per slide, e.g. two slides give "|".
        add("SLIDENAMEVIDEO", QStringList(QVector<QString>(p.slides).toList()).join('|'));
        add("PRIORITE", p.priority);
        // The name shows() reports, so P<k> identifies record k in assertions.
        add("DISPLAYNAME", QString("P%1").arg(k));
        add("FREQUENCE", "00:01");
        // Optional keys are left out when empty, giving the loader an absent key rather than an
        // empty one.
        if (!p.nbreAffiche.isEmpty())
            add("NBREAFFICHEHAUTE", p.nbreAffiche);
        if (!p.powertime.isEmpty())
            add("POWERTIME", p.powertime);
        if (!p.powertime1.isEmpty())
            add("POWERTIME1", p.powertime1);
        // Record 0 goes to MAIN and others to PLAYLIST01, PLAYLIST02 and so on; two-digit padding
        // keeps PLAYLIST10 after PLAYLIST09, e.g. k = 3 gives "PLAYLIST03".
        const QString folder = k == 0 ? QString("MAIN") : QString("PLAYLIST%1").arg(k, 2, 10, QChar('0'));
        const QString name = "VARNELLE/DATA/" + folder + "/PLAYER.orvik";
        m_tmp->dataFile(name);
        QVERIFY(writeParamFileCrypt(table, name));
    }
    // The top-level file always has VERSION 1 and, only with a web app, its address and time-out.
    QList<QStringList> top{{"VERSION"}, {"1"}};
    if (!webApp.isEmpty()) {
        top[0] << "WEBAPPURL" << "WEBAPPTIMEOUT";
        top[1] << webApp.section(' ', 0, 0) << webApp.section(' ', 1);
    }
    m_tmp->dataFile("VARNELLE/DATA/PLAYER.orvik");
    QVERIFY(writeParamFileCrypt(top, "VARNELLE/DATA/PLAYER.orvik"));
}

void TestPlaylistScheduler::start(const QList<Player> &players, int version)
{
    // Never writes a web app; permanentWebAppStartsNoMedia builds its objects itself for that
    // reason.
    writePlayers(players);
    m_loader.reset(new PlayerFileLoader);
    m_screen.reset(new RecorderScreen);
    m_scheduler.reset(new PlaylistScheduler(m_loader.get(), m_screen.get()));
    // The version must be set before UpdateVarnelle, which shows record 0 right away in the tests.
    m_scheduler->setVersion(version);
    m_scheduler->UpdateVarnelle();
}

// One end of loop of the screen, some seconds after the last one.
void TestPlaylistScheduler::loop(int advanceMs)
{
    // The clock moves before endOfLoop so the scheduler sees the time pass that a real loop would
    // take.
    m_now = m_now.addMSecs(advanceMs);
    korvo::setClock(m_now);
    m_scheduler->endOfLoop();
}

void TestPlaylistScheduler::rotation_data()
{
    // Every "shows" list starts with P0, shown by UpdateVarnelle before any loop.
    QTest::addColumn<QList<Player>>("players");
    QTest::addColumn<bool>("eventMode");
    QTest::addColumn<QList<int>>("indices"); // rotation index after each loop
    QTest::addColumn<QStringList>("shows");  // records sent to the screen

    // A closed window also gets an all-zero second window, e.g. p("Normal", closed) writes
    // POWERTIME "20:00|21:00|" and POWERTIME1 "00:00|00:00|".
    auto p = [](const QString &priority, const QString &powertime = QString()) {
        Player player;
        player.priority = priority;
        player.powertime = powertime;
        if (!powertime.isEmpty())
            player.powertime1 = "00:00|00:00|";
        return player;
    };
    const QString closed = "20:00|21:00|"; // the clock says 10:00

    // The high-priority record 1 is skipped, so loops alternate between records 2 and 0: indices
    // 2, 0, 2, 0 and five showings.
    QTest::newRow("N,H,N") << QList<Player>{p("Normal"), p("Haute"), p("Normal")} << false
                           << QList<int>{2, 0, 2, 0} << QStringList{"P0:0.0", "P2:2.0", "P0:0.0", "P2:2.0", "P0:0.0"};
    // Neither record rotates, so the index stays 0 and only the first showing happens.
    QTest::newRow("only H and E") << QList<Player>{p("Haute"), p("Evenement")} << false << QList<int>{0, 0, 0}
                                  << QStringList{"P0:0.0"};
    // Homme and Deroulante records rotate but NFC record 3 does not, so loops go 1, 2, 0.
    QTest::newRow("camera and other texts rotate") << QList<Player>{p("Normal"), p("Homme"), p("Deroulante"), p("NFC")}
                                                   << false << QList<int>{1, 2, 0} << QStringList{"P0:0.0", "P1:1.0", "P2:2.0", "P0:0.0"};
    // In event mode only Evenement records 1 and 3 rotate after the first showing.
    QTest::newRow("event mode") << QList<Player>{p("Normal"), p("Evenement"), p("Normal"), p("Evenement")} << true
                                << QList<int>{1, 3, 1} << QStringList{"P0:0.0", "P1:1.0", "P3:3.0", "P1:1.0"};
    // Record 1's window is closed at 10:00, so it is skipped like a high-priority record.
    QTest::newRow("closed window skipped") << QList<Player>{p("Normal"), p("Normal", closed), p("Normal")} << false
                                           << QList<int>{2, 0, 2} << QStringList{"P0:0.0", "P2:2.0", "P0:0.0", "P2:2.0"};
    // Nothing can be rotated to: record 0 stays, and the calls end.
    QTest::newRow("no eligible record") << QList<Player>{p("Haute"), p("Normal", closed), p("Normal", closed)} << false
                                        << QList<int>{0, 0} << QStringList{"P0:0.0"};
    // Event mode with its only event record out of its window: nothing to rotate to, index stays
    // 0.
    QTest::newRow("only event record closed, event mode")
        << QList<Player>{p("Normal"), p("Evenement", closed)} << true << QList<int>{0, 0} << QStringList{"P0:0.0"};
}

void TestPlaylistScheduler::rotation()
{
    QFETCH(QList<Player>, players);
    QFETCH(bool, eventMode);
    QFETCH(QList<int>, indices);
    QFETCH(QStringList, shows);

    start(players);
    // Event mode is switched on before any loop so the first rotation already follows it.
    if (eventMode)
        m_scheduler->slotAffichePlaylistEvent(1); // first command after a reload: only arms
    QVERIFY(m_scheduler->modeEvenement() == eventMode);
    QList<int> seen;
    for (int i = 0; i < indices.size(); ++i) {
        loop();
        seen << m_scheduler->indicePlayer();
        // The loop connection must survive each rotation; only a pause drops it.
        QVERIFY(m_scheduler->timeBoucleConnected());
    }
    QCOMPARE(seen, indices);
    QCOMPARE(m_screen->shows(), shows);
    // A plain rotation never re-initialises the screen, unlike the pause in
    // turnGuardPausesAMinute.
    QCOMPARE(m_screen->count("init"), 0);
}

void TestPlaylistScheduler::turnGuardPausesAMinute()
{
    // With two records, two quick loops bring the rotation back to record 0.
    start({Player(), Player()});
    m_scheduler->setStopToPlayInterval(20);
    // Two 400 ms loops return to record 0 well inside a second, which triggers the guard instead
    // of a showing.
    loop(400);
    loop(400); // back at record 0 within a second
    QVERIFY(m_scheduler->isStopToPlay());
    // The pause re-initialises the screen once and disconnects the loop.
    QCOMPARE(m_screen->count("init"), 1);
    QVERIFY(!m_scheduler->timeBoucleConnected());
    loop(); // ignored while paused
    QCOMPARE(m_screen->shows(), QStringList({"P0:0.0", "P1:1.0"}));

    // Polls while processing events until the pause ends; P1 is then sent again to the
    // re-initialised screen.
    QTRY_VERIFY(!m_scheduler->isStopToPlay());
    // The rotation goes on with the next record, sent again to the blank screen.
    QCOMPARE(m_screen->shows(), QStringList({"P0:0.0", "P1:1.0", "P1:1.0"}));
    QVERIFY(m_scheduler->timeBoucleConnected());
}

// Record 0 is high priority and its next slice is all "OFF": the skip and
// the rotation come back to it and must end without a showing.
void TestPlaylistScheduler::haltsWhenRecordZeroHasNothingToPlay()
{
    // Slices of one slide, so the second slice is slide 1 alone, which is OFF.
    Player haute;
    haute.priority = "Haute";
    haute.slides = 2;
    haute.enable = "ON|OFF";
    haute.nbreAffiche = "1";
    Player closed;
    // Record 1 is closed at 10:00, leaving no other record to rotate to.
    closed.powertime = "20:00|21:00|";
    start({haute, closed});
    QCOMPARE(m_screen->shows(), QStringList({"P0:0.0"}));
    // The clock moves without a loop so the forced showing sees time pass.
    m_now = m_now.addSecs(5);
    korvo::setClock(m_now);
    m_scheduler->slotStopToPlay(); // forces the next showing
    // No new showing, yet the loop stays connected and no pause starts.
    QCOMPARE(m_screen->shows(), QStringList({"P0:0.0"}));
    QVERIFY(m_scheduler->timeBoucleConnected());
    QVERIFY(!m_scheduler->isStopToPlay());
}

void TestPlaylistScheduler::highPrioritySlices_data()
{
    QTest::addColumn<QString>("nbre");
    QTest::addColumn<QStringList>("slices");
    // All ten slide names of record P1, expected whenever the slice size is not usable.
    const QString all = "1.0,1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8,1.9";
    // Ten slides in slices of four: 1.0-1.3, 1.4-1.7, the remaining 1.8-1.9, then wrapping to the
    // first four.
    QTest::newRow("4") << "4" << QStringList{"1.0,1.1,1.2,1.3", "1.4,1.5,1.6,1.7", "1.8,1.9", "1.0,1.1,1.2,1.3"};
    // OFF, 0, a size above the slide count, a negative number and text all show every slide each
    // time.
    QTest::newRow("OFF") << "OFF" << QStringList{all, all};
    QTest::newRow("0") << "0" << QStringList{all, all};
    QTest::newRow("12") << "12" << QStringList{all, all};
    QTest::newRow("-3") << "-3" << QStringList{all, all};
    QTest::newRow("not a number") << "abc" << QStringList{all, all};
}

void TestPlaylistScheduler::highPrioritySlices()
{
    QFETCH(QString, nbre);
    QFETCH(QStringList, slices);
    Player haute;
    haute.priority = "Haute";
    haute.slides = 10;
    haute.nbreAffiche = nbre;
    start({Player(), haute});
    for (const QString &slice : slices) {
        // Clearing first makes shows() contain only this interruption and its end.
        m_screen->calls.clear();
        m_scheduler->gotToPlaylistHaute();
        QCOMPARE(m_screen->shows(), QStringList{"P1:" + slice});
        // Each interruption lasts one loop, after which record 0 is shown again.
        loop(); // the interruption ends: record 0 again
        QCOMPARE(m_screen->shows(), QStringList({"P1:" + slice, "P0:0.0"}));
    }
}

void TestPlaylistScheduler::versionZeroShowsNothing()
{
    // Version 0 is given to the scheduler before UpdateVarnelle.
    start({Player(), Player()}, 0);
    QSignalSpy spy(m_scheduler.get(), &PlaylistScheduler::signalStatus);
    loop();
    loop();
    QVERIFY(m_screen->shows().isEmpty());
    // One status signal per loop even though nothing is shown; the test expects its second
    // argument to be 1.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(1).toInt(), 1);
}

void TestPlaylistScheduler::noRecordShowsNothing()
{
    // Only the top-level file exists, so every entry point below has no record to work with.
    start({});
    loop();
    m_scheduler->gotToPlayListEvenement(2);
    m_scheduler->slotDetectionCamera("Homme");
    m_scheduler->synchroVisuel();
    loop();
    QVERIFY(m_screen->shows().isEmpty());
    // The rotation index stays at 0 whatever was called.
    QCOMPARE(m_scheduler->indicePlayer(), 0);
}

void TestPlaylistScheduler::singleRecordLoopsAlone()
{
    start({Player()});
    // A single record sets the single-loop mode once and is shown once.
    QCOMPARE(m_screen->count("boucleUnique"), 1);
    QCOMPARE(m_screen->shows(), QStringList{"P0:0.0"});
}

void TestPlaylistScheduler::streamingLinkBecomesVideo()
{
    Player p;
    // A streaming page address on slide 0; its link parameter is what the slide is expected to
    // play.
    p.webAddress = "https://srv.test/Plandeck/?page=streaming&link=https://cdn.test/live.m3u8";
    p.slides = 2;
    start({p});
    // Slide 0 loses its IMAGE type and gets the link as its video, while slide 1 keeps IMAGE and
    // gets "VARNELLE/" for its empty video name.
    QCOMPARE(m_screen->lastTypes, QStringList({"", "IMAGE"}));
    QCOMPARE(m_screen->lastVideos, QStringList({"https://cdn.test/live.m3u8", "VARNELLE/"}));
}

void TestPlaylistScheduler::webApp_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("agency");
    using W = showingprep::WebApp;
    // "NULL" and non-http addresses give None, for which no other field is checked.
    QTest::newRow("none") << "NULL" << "NULL" << int(W::None) << "" << "" << "";
    QTest::newRow("no http") << "ftp://x" << "5" << int(W::None) << "" << "" << "";
    // The SITEWEBAPP marker is removed and the time-out becomes "OFF", whatever was written.
    QTest::newRow("permanent site") << "https://a.test#SITEWEBAPP#" << "60000" << int(W::Site) << "https://a.test"
                                    << "OFF" << "";
    // The agency is everything after "idAgency=", here "42&x=1"; without it the agency is "1".
    QTest::newRow("queue ticket") << "#ATTENTE#https://q.test/?idAgency=42&x=1" << "9000" << int(W::Attente)
                                  << "https://q.test/?idAgency=42&x=1" << "9000" << "42&x=1";
    QTest::newRow("queue ticket, no agency") << "#ATTENTE#https://q.test/" << "9000" << int(W::Attente)
                                             << "https://q.test/" << "9000" << "1";
    // The RADIO marker and the trailing bar are both removed from the address.
    QTest::newRow("radio with trailing bar") << "http://radio.test/live#RADIO#|" << "" << int(W::Radio)
                                             << "http://radio.test/live" << "" << "";
    // With several addresses the http one is taken with the time-out at the same position, 200; a
    // single time-out applies as it stands, 300.
    QTest::newRow("second address and its time-out") << "none|https://b.test" << "100|200" << int(W::Plain)
                                                     << "https://b.test" << "200" << "";
    QTest::newRow("time-out without parts") << "none|https://b.test" << "300" << int(W::Plain) << "https://b.test"
                                            << "300" << "";
}

void TestPlaylistScheduler::webApp()
{
    QFETCH(QString, address);
    QFETCH(QString, timeout);
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(QString, time);
    QFETCH(QString, agency);
    // parseWebApp works on the two strings alone, with no scheduler or files.
    const showingprep::WebApp app = showingprep::parseWebApp(address, timeout);
    QCOMPARE(int(app.kind), kind);
    if (kind == showingprep::WebApp::None)
        return;
    QCOMPARE(app.url, url);
    QCOMPARE(app.timeout, time);
    QCOMPARE(app.agencyId, agency);
}

void TestPlaylistScheduler::permanentWebAppStartsNoMedia()
{
    // start() cannot add a web app, so the objects are built here by hand in the same order.
    writePlayers({Player()}, "https://kiosk.test/#SITEWEBAPP# 1000");
    m_loader.reset(new PlayerFileLoader);
    m_screen.reset(new RecorderScreen);
    m_scheduler.reset(new PlaylistScheduler(m_loader.get(), m_screen.get()));
    m_scheduler->setVersion(1);
    m_scheduler->UpdateVarnelle();
    // The marker is stripped from the address and the time-out is "OFF", and no media is shown.
    QVERIFY(m_screen->calls.contains("webapp:https://kiosk.test/,OFF"));
    QVERIFY(m_scheduler->webAppPermanente());
    QVERIFY(m_screen->shows().isEmpty());
}

void TestPlaylistScheduler::interruptionRoundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("high priority") << "haute";
    QTest::newRow("ticket") << "ticket";
    QTest::newRow("camera") << "camera";
    QTest::newRow("event record") << "event";
}

void TestPlaylistScheduler::interruptionRoundTrip()
{
    QFETCH(QString, kind);
    Player normal;
    Player haute;
    haute.priority = "Haute";
    Player homme;
    homme.priority = "Homme";
    Player event;
    event.priority = "Evenement";
    // The event list ends at the first high-priority record: it comes last.
    start({normal, normal, homme, event, haute});
    // Interruptions start from record 1 so returning to it differs from returning to record 0.
    loop(); // rotation at record 1
    // statusPlayer copies these positions into the screen at the start of the interruption.
    m_screen->onStatus = sequence(1);
    // Clearing leaves only the interruption's own calls in the log.
    m_screen->calls.clear();

    QString expected;
    if (kind == "haute") {
        m_scheduler->gotToPlaylistHaute();
        expected = "P4:4.0";
    } else if (kind == "ticket") {
        m_scheduler->slotTicketSolvane();
        QVERIFY(m_screen->ticketVisible);
        m_scheduler->slotTicketSolvane(); // still on the screen: ignored
        expected = "P4:4.0";
    } else if (kind == "camera") {
        m_scheduler->slotDetectionCamera("Homme");
        expected = "P2:2.0";
    } else {
        m_scheduler->gotToPlayListEvenement(3);
        expected = "P3:3.0";
    }
    QCOMPARE(m_screen->shows(), QStringList{expected});
    // The screen state is captured exactly once per interruption.
    QCOMPARE(m_screen->count("statusPlayer"), 1);
    // The screen is re-initialised before the interrupting record is shown.
    QVERIFY(m_screen->calls.indexOf("init") < m_screen->calls.indexOf("show:" + expected));
    // While interrupted the zone values are expected empty, and after the end the saved
    // sequence(1) must come back.
    QCOMPARE(m_screen->values, ZoneValues{});
    // Record 1 is remembered as the interrupted one; -1 means no interruption.
    QCOMPARE(m_scheduler->indicePlayerInterrompu(), 1);

    m_loader->timerAFFICH()->stop();
    loop(); // end of the interruption
    QCOMPARE(m_screen->shows(), QStringList({expected, "P1:1.0"}));
    QCOMPARE(m_screen->values, sequence(1));
    QCOMPARE(m_scheduler->indicePlayer(), 1);
    QCOMPARE(m_scheduler->indicePlayerInterrompu(), -1);
    QVERIFY(m_loader->timerAFFICH()->isActive()); // the period restarts after every interruption
    QVERIFY(!m_screen->ticketVisible);
    loop();
    // After returning to record 1 the rotation goes on to the Homme record 2.
    QCOMPARE(m_scheduler->indicePlayer(), 2); // a camera record rotates like a normal one
}

void TestPlaylistScheduler::nestedInterruptionResumesTheFirst()
{
    Player haute;
    haute.priority = "Haute";
    start({Player(), Player(), haute});
    loop(); // record 1
    m_screen->onStatus = sequence(1);
    // The first interruption saves sequence(1) through statusPlayer.
    m_scheduler->gotToPlaylistHaute();
    m_screen->onStatus = sequence(100); // the high-priority record's own positions
    m_scheduler->slotTicketSolvane();   // a ticket while it plays
    // The ticket during the high-priority showing does not capture the screen state again.
    QCOMPARE(m_screen->count("statusPlayer"), 1);
    m_scheduler->slotDetectionCamera("Femme"); // ignored while interrupted
    // One loop ends both interruptions and goes back to record 1 with the first saved positions.
    loop();
    QCOMPARE(m_scheduler->indicePlayer(), 1);
    QCOMPARE(m_screen->values, sequence(1));
    QCOMPARE(m_screen->shows().last(), QString("P1:1.0"));
    QVERIFY(!m_screen->ticketVisible);
}

// A high-priority record outside its windows is dropped, but comes back
// with the next period.
void TestPlaylistScheduler::refusedHighPriorityKeepsItsPeriod()
{
    Player haute;
    haute.priority = "Haute";
    // The high-priority record's window is closed at 10:00.
    haute.powertime = "20:00|21:00|";
    haute.powertime1 = "00:00|00:00|";
    start({Player(), Player(), haute});
    loop(); // record 1
    m_loader->timerAFFICH()->stop();
    // The refused record leaves no interruption and the rotation advances to record 0 instead.
    m_scheduler->gotToPlaylistHaute();
    QCOMPARE(m_scheduler->indicePlayerInterrompu(), -1);
    QCOMPARE(m_scheduler->indicePlayer(), 0); // the rotation moved on
    QCOMPARE(m_screen->shows().last(), QString("P0:0.0"));
    QVERIFY(m_loader->timerAFFICH()->isActive());
}

void TestPlaylistScheduler::cameraPicksLastMatchAndWaits()
{
    Player homme;
    homme.priority = "Homme";
    Player vip;
    vip.priority = "Homme VIP";
    Player femme;
    femme.priority = "Femme";
    // Records 2 and 4 both match "Homme" and record 3 is "Femme".
    start({Player(), Player(), homme, femme, vip});
    // The last match, record 4 with "Homme VIP", is the one shown.
    m_scheduler->slotDetectionCamera("Homme");
    QCOMPARE(m_screen->shows().last(), QString("P4:4.0"));
    m_scheduler->slotDetectionCamera("Femme"); // an interruption runs: ignored
    QCOMPARE(m_screen->shows().last(), QString("P4:4.0"));
    loop();
    m_scheduler->slotDetectionCamera("homme"); // case-sensitive: no match
    QCOMPARE(m_scheduler->indicePlayerInterrompu(), -1);
}

void TestPlaylistScheduler::ticketWithoutRecordLeavesNoLayer()
{
    // Without a high-priority record the ticket has nothing to show, so no layer is turned on.
    start({Player(), Player()});
    m_scheduler->slotTicketSolvane();
    QVERIFY(!m_screen->ticketVisible);
    QVERIFY(!m_scheduler->ticketAffiche());
}

void TestPlaylistScheduler::slideCommands()
{
    start({Player(), Player(), Player()});
    // The spy starts after UpdateVarnelle so only the command slots are counted.
    QSignalSpy status(m_scheduler.get(), &PlaylistScheduler::signalStatus);
    m_screen->calls.clear();

    m_scheduler->slotPlaylistSlide(2, 1, 0); // first after the reload: arms only
    // The first command only records the command and emits no status.
    QCOMPARE(m_screen->calls, QStringList{"command:2"});
    QCOMPARE(m_scheduler->memCommand(), 2);
    QCOMPARE(status.count(), 0);

    // The same command again repeats the command call and emits one status whose fifth argument is
    // 2.
    m_scheduler->slotPlaylistSlide(2, 1, 0); // same target: status only
    QCOMPARE(m_screen->calls, QStringList({"command:2", "command:2"}));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(4).toInt(), 2);

    // A changed command jumps to record 2 asynchronously, hence the polling checks.
    m_scheduler->slotPlaylistSlide(3, 2, 1); // changed: jumps
    QTRY_VERIFY(m_screen->calls.contains("setPlaylistSlide:3,1,true"));
    QTRY_COMPARE(m_screen->calls.last(), QString("command:3"));
    QVERIFY(m_screen->shows().contains("P2:2.0"));
    // The change flag is cleared once the jump is done.
    QVERIFY(!m_scheduler->commandeChangee());
    QCOMPARE(m_scheduler->indicePlayer(), 0); // the rotation index is not moved

    m_screen->calls.clear();
    // Only three records exist, so index 7 leads to no screen call at all.
    m_scheduler->slotPlaylistSlide(1, 7, 0); // no such record
    QVERIFY(m_screen->calls.isEmpty());
}

void TestPlaylistScheduler::eventCommand()
{
    Player event;
    event.priority = "Evenement";
    // Event records sit at 3 and 5 among normal ones.
    start({Player(), Player(), Player(), event, Player(), event});
    m_scheduler->slotPlaylistSlide(3, 0, 0); // arm
    // Turning event mode on jumps to the first event record, record 3.
    m_scheduler->slotAffichePlaylistEvent(1);
    QTRY_VERIFY(m_screen->calls.contains("setPlaylistSlide:0,0,true"));
    QCOMPARE(m_screen->shows().last(), QString("P3:3.0"));
    QTRY_VERIFY(!m_scheduler->commandeChangee());
    QList<int> indices;
    for (int i = 0; i < 3; ++i) {
        loop();
        indices << m_scheduler->indicePlayer();
    }
    // Record 3 is already on the screen when the rotation first lands on it.
    QCOMPARE(indices, QList<int>({3, 5, 3}));
    // mid(1) drops the first P0; the first loop lands on record 3 without showing it again, then
    // P5 and P3 follow.
    QCOMPARE(m_screen->shows().mid(1), QStringList({"P3:3.0", "P5:5.0", "P3:3.0"}));

    // Turning event mode off jumps back to record 0.
    m_scheduler->slotAffichePlaylistEvent(0);
    QVERIFY(!m_scheduler->modeEvenement());
    QTRY_VERIFY(m_screen->calls.contains("setPlaylistSlide:1,0,true"));
    QCOMPARE(m_screen->shows().last(), QString("P0:0.0"));
}

void TestPlaylistScheduler::synchroMinutes_data()
{
    QTest::addColumn<int>("frequence");
    QTest::addColumn<QList<int>>("ticks");   // minute of each tick
    QTest::addColumn<QList<int>>("synchros"); // minutes that synchronised
    // Several minutes appear twice to check that a minute synchronises at most once.
    const QList<int> hour{0, 0, 1, 14, 15, 15, 16, 30, 45, 45, 59};
    // Every quarter hour synchronises once, e.g. the two ticks at minute 0 give a single synchro.
    QTest::newRow("15") << 15 << hour << QList<int>{0, 15, 30, 45};
    // With 1 every new minute synchronises, but the repeated minute 3 only once.
    QTest::newRow("1") << 1 << QList<int>{3, 3, 4} << QList<int>{3, 4};
    // Frequencies of 0 and 60 never synchronise within the hour.
    QTest::newRow("0") << 0 << hour << QList<int>{};
    QTest::newRow("60") << 60 << hour << QList<int>{};
}

void TestPlaylistScheduler::synchroMinutes()
{
    QFETCH(int, frequence);
    QFETCH(QList<int>, ticks);
    QFETCH(QList<int>, synchros);
    start({Player(), Player()});
    m_scheduler->setSynchFrequence(frequence);
    // Arms command 1 so each synchro shows up as a new "command:1" entry.
    m_scheduler->slotPlaylistSlide(1, 0, 0); // arm
    QList<int> seen;
    for (int minute : ticks) {
        // Each tick is at 20 s past the given minute on the same day.
        korvo::setClock(QDateTime(m_now.date(), QTime(11, minute, 20)));
        const int before = m_screen->count("command:1");
        m_scheduler->slotSynchroPlayer();
        if (m_screen->count("command:1") > before)
            seen << minute;
    }
    QCOMPARE(seen, synchros);
}

QTEST_GUILESS_MAIN(TestPlaylistScheduler)
#include "tst_playlistscheduler.moc"
