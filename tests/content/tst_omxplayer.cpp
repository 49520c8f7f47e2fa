#include "api_omxplayer.h"
#include "classversion.h"
#include "fakebin.h"
#include "settings.h"
#include "startupvalues.h"
#include "tempdatadir.h"
#include "videooutput.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Call {
    QString pid;
    QStringList args;
};

// Short delays, so that a whole hand-over takes about a second.
VideoHandover::Timings quickTimings()
{
    VideoHandover::Timings t;
    t.pauseDelay = 100;
    t.lead = 400;
    t.stopDelay = 400;
    t.restartDelay = 300;
    return t;
}

} // namespace

// The video player against a fake "stdbuf" that behaves like omxplayer or mpv.
class TestOmxPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoSlotCycle_data();
    void twoSlotCycle();
    void mpvWithoutStdbuf();
    void oneItemPlaylist();
    void replayKeepsPreparedPlayerHeld();
    void stopKeepsPreparedInitEndsAll();
    void shortItemIsNotPrepared();
    void emptiedItemStartsAfresh();
    void newSourceDuringHandOver();
    void refusedSources();
    void noPlayerOnPath();
    void endPauseAndRewindOnPi();
    void endPausePastTwoToThe31Ms();
    void secondHdmiOutput();
    void commandBits();
    void windowWrites();
    void destructionEndsPlayers();
    void refusedStreamRestarts_data();
    void refusedStreamRestarts();
    void streamEndedOnPurposeStaysEnded_data();
    void streamEndedOnPurposeStaysEnded();

private:
    QString video(const QString &name, int lengthMs = 10000);
    std::unique_ptr<API_OMXPLAYER> newPlayer(const QStringList &playlist, int tempsAffiche = 1200);
    void playItem(API_OMXPLAYER &p, int index);
    // The player starts, without the duration probes.
    QList<Call> calls(bool probes = false) const;
    // The player start that plays `source`: two starts a moment apart may
    // record themselves in either order.
    Call callOf(const QString &source) const;
    QByteArray keysOf(const Call &call) const;

    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<QTemporaryDir> m_fake;
    QByteArray m_path;
};

void TestOmxPlayer::initTestCase()
{
    m_path = qgetenv("PATH");
    const QString fakes = qEnvironmentVariable("KORVO_SOURCE_DIR") + QStringLiteral("/tests/content/fakevideo");
    QVERIFY(QFileInfo::exists(fakes + QStringLiteral("/stdbuf")));
    qputenv("PATH", fakes.toLocal8Bit() + ':' + m_path);
}

void TestOmxPlayer::init()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    m_data = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    m_fake = std::make_unique<QTemporaryDir>();
    qputenv("FAKEVIDEO_DIR", m_fake->path().toLocal8Bit());
    classVersion::MARQUE = QStringLiteral("KORVO");
    StartupValues::windowX = 0;
    activeHdmiOutput = 0;
}

void TestOmxPlayer::cleanup()
{
    m_data.reset();
    m_fake.reset();
}

QString TestOmxPlayer::video(const QString &name, int lengthMs)
{
    const QString path = m_data->dataFile(QStringLiteral("VARNELLE/VIDEO/") + name);
    m_data->writeFile(path, QByteArray::number(lengthMs));
    return QStringLiteral("file://") + path;
}

std::unique_ptr<API_OMXPLAYER> TestOmxPlayer::newPlayer(const QStringList &playlist, int tempsAffiche)
{
    auto p = std::make_unique<API_OMXPLAYER>();
    p->setTimings(quickTimings());
    p->setScreen(1);
    p->setCommandPlayeur(3);
    p->setWindow(QStringLiteral("0,0,640,360,0,1920,1080"));
    p->setPlaylist(playlist);
    p->setTempsAffiche(tempsAffiche);
    return p;
}

// What the zone does for a video slide.
void TestOmxPlayer::playItem(API_OMXPLAYER &p, int index)
{
    p.setIndice(index);
    p.setSource(p.playlist().at(index));
    p.setSeek(0);
    p.play(true);
}

QList<Call> TestOmxPlayer::calls(bool probes) const
{
    QList<Call> result;
    QStringList lines = QString::fromLocal8Bit(TempDataDir::readFile(m_fake->path() + QStringLiteral("/calls.log"))).split('\n');
    lines.removeLast(); // empty, or a line still being written
    for (const QString &line : lines) {
        QStringList parts = line.split('\t');
        Call call;
        call.pid = parts.takeFirst();
        call.args = parts;
        const bool probe = parts.value(4) == QLatin1String("/usr/bin/omxplayer") && parts.value(5) == QLatin1String("-i");
        if (probe == probes)
            result << call;
    }
    return result;
}

Call TestOmxPlayer::callOf(const QString &source) const
{
    for (const Call &call : calls()) {
        if (call.args.contains(source))
            return call;
    }
    return Call();
}

QByteArray TestOmxPlayer::keysOf(const Call &call) const
{
    return TempDataDir::readFile(m_fake->path() + QStringLiteral("/stdin-") + call.pid);
}

void TestOmxPlayer::twoSlotCycle_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("raspberry4") << "raspberry4";
    QTest::newRow("ubuntu") << "ubuntu";
}

void TestOmxPlayer::twoSlotCycle()
{
    QFETCH(QString, platform);
    m_data->setPlatform(platform);
    const bool pi = platform == QLatin1String("raspberry4");
    setParam(QStringLiteral("#400#"), QStringLiteral("1"), QStringLiteral("DATA/SCREEN.txt"));
    setParam(QStringLiteral("#000#"), QStringLiteral("2"), QStringLiteral("DATA/ASPECTMODE.txt"));
    const QString x = video("x.mp4"), y = video("y.mp4"), z = video("z.mp4");
    const QString overlay = m_data->dataFile(QStringLiteral("VARNELLE/TEXT/x.png"));
    m_data->writeFile(overlay, "png");

    auto p = newPlayer({x, y, z});
    p->setPlaylistText({QStringLiteral("file://") + overlay, QString(), QString()});
    const VideoHandover &h = p->handover();
    playItem(*p, 0);
    // Set by the start itself, before the preparation's time can run out.
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
    QCOMPARE(h.nextIndice(), 1);

    const QString socket1 = m_data->dataDir() + QStringLiteral("TEMP/mpvsocket-screen1");
    const QString socket2 = m_data->dataDir() + QStringLiteral("TEMP/mpvsocket2-screen1");
    const QStringList prefix = pi
        ? QStringList{"-o", "0", "-i", "0", "/usr/bin/omxplayer", "--win", "0,0,640,360", "--orientation", "0",
                      "--alpha", "255", "--pos", "0", "-o", "local", "--aspect-mode", "stretch", "--loop", "--no-osd"}
        : QStringList{"-o", "0", "-i", "0", "/usr/bin/mpv", "--geometry=640x360+0+0", "--video-rotate=0", "--no-border",
                      "--start=0", "--ontop", "--no-window-dragging", "--no-input-cursor", "--loop-file", "--no-osc"};
    const QStringList prepared{"--hr-seek=yes", "--cache=yes", "--cache-pause-wait=3"};
    const QString localOverlay = QStringLiteral("//") + overlay.mid(1);

    // X plays in slot 1 (on the Pi a duration probe runs beside it).
    QTRY_VERIFY_WITH_TIMEOUT(!callOf(x).pid.isEmpty(), 15000);
    const Call first = callOf(x);
    const QStringList firstTail = pi ? QStringList{"--layer", "32768", "--vol=0", x}
                                     : QStringList{"--input-ipc-server=" + socket1, x,
                                                   "--lavfi-complex=[vid1][vid2]overlay@myoverlay[vo]",
                                                   "--external-file=" + localOverlay};
    QCOMPARE(first.args, prefix + firstTail);
    if (!pi)
        QCOMPARE(int(QFileInfo(m_data->dataDir() + QStringLiteral("TEMP")).permissions() & 0x0077), 0);

    // Y is prepared in slot 2 before X's end, then X is ended.
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(PAUSEVIDEOOK), 5000);
    QCOMPARE(calls().size(), 2);
    const Call second = callOf(y);
    const QStringList secondTail = pi ? QStringList{"--vol=0", "--layer", "32767", y}
                                      : QStringList{"--input-ipc-server=" + socket2, y} + prepared;
    QCOMPARE(second.args, prefix + secondTail);
    QCOMPARE(h.slotSource(2), y);
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(1), int(STOPVIDEO), 5000);
    if (pi)
        QTRY_COMPARE_WITH_TIMEOUT(keysOf(second), QByteArray("p"), 15000); // held until its turn

    // Playing Y resumes the prepared player: no new process. Y stays a few
    // seconds, so that even a slow fake reads its resume key before it ends.
    const int started = calls().size();
    p->setTempsAffiche(4000);
    playItem(*p, 1);
    QCOMPARE(calls().size(), started);
    QCOMPARE(h.slotStatus(2), int(PLAYVIDEO));
    QCOMPARE(h.slotStatus(1), int(PAUSEVIDEO));
    // The fake player writes the keys file, and Y's end a few seconds later
    // adds its "q": the first read that shows the resume decides.
    if (pi)
        QVERIFY2(QTest::qWaitFor([&] { return keysOf(second) == "pp"; }, 15000), "Y never got its resume key");

    // Z is prepared in slot 1, Y ended, and Z takes over the same way.
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(1), int(PAUSEVIDEOOK), 15000);
    QCOMPARE(h.slotSource(1), z);
    const QStringList thirdTail = pi ? QStringList{"--vol=0", "--layer", "32766", z}
                                     : QStringList{"--input-ipc-server=" + socket1, z} + prepared;
    QCOMPARE(callOf(z).args.mid(prefix.size()), thirdTail);
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(STOPVIDEO), 5000);
    p->setTempsAffiche(5000);
    playItem(*p, 2);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
    QCOMPARE(h.nextIndice(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(h.position() >= 1000, 5000); // read from the player on screen
}

// Windows runs mpv.exe from the program folder and osx its application
// bundle, neither through stdbuf; osx starts the next item at once.
void TestOmxPlayer::mpvWithoutStdbuf()
{
    const QString fake = qEnvironmentVariable("KORVO_SOURCE_DIR") + QStringLiteral("/tests/content/fakevideo/stdbuf");
    QVERIFY(QFile::copy(fake, m_data->appDir() + QStringLiteral("/mpv.exe")));
    const QString bundle = m_data->systemFile(QStringLiteral("/Applications/mpv.app/Contents/MacOS/mpv"));
    QVERIFY(QFile::copy(fake, bundle));

    // Windows sources are plain paths here: only "file:///" is taken off them.
    m_data->setPlatform(QStringLiteral("windows"));
    const QString x = video("x.mp4").mid(7), y = video("y.mp4").mid(7);
    auto w = newPlayer({x, y});
    playItem(*w, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!callOf(x).pid.isEmpty(), 15000);
    QCOMPARE(callOf(x).args.first(), QStringLiteral("--geometry=640x360+0+0"));
    QTRY_COMPARE_WITH_TIMEOUT(w->handover().slotStatus(2), int(PAUSEVIDEOOK), 5000);
    QCOMPARE(callOf(y).args.mid(callOf(y).args.size() - 4),
             (QStringList{y, "--hr-seek=yes", "--cache=yes", "--cache-pause-wait=3"}));
    w.reset();

    m_data->setPlatform(QStringLiteral("osx"));
    const QString a = video("a.mp4"), b = video("b.mp4");
    auto o = newPlayer({a, b});
    const VideoHandover &h = o->handover();
    playItem(*o, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 4, 15000);
    QCOMPARE(o->indice(), 1);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
    QCOMPARE(h.slotSource(2), b);
    QVERIFY(!calls().at(2).args.contains(QStringLiteral("--ontop")));
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(PAUSEVIDEOOK), 5000);

    o->setSource(b);
    o->play(true);
    QCOMPARE(h.slotStatus(2), int(PLAYVIDEO));
    QCOMPARE(h.slotSource(1), a);
    QCOMPARE(h.slotStatus(1), int(PAUSEVIDEO));
    QCOMPARE(o->indice(), 0);
}

void TestOmxPlayer::oneItemPlaylist()
{
    const QString x = video("x.mp4");
    auto p = newPlayer({x});
    const VideoHandover &h = p->handover();
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(PAUSEVIDEOOK), 5000);
    QCOMPARE(h.slotSource(2), x);
    const int started = calls().size();
    playItem(*p, 0);
    QCOMPARE(h.slotStatus(2), int(PLAYVIDEO));
    QCOMPARE(calls().size(), started);
}

void TestOmxPlayer::replayKeepsPreparedPlayerHeld()
{
    m_data->setPlatform(QStringLiteral("raspberry4"));
    auto p = newPlayer({video("x.mp4"), video("y.mp4")});
    VideoHandover::Timings t = quickTimings();
    // The old player is still playing at the replay, however slowly the
    // preparation goes on a loaded machine.
    t.stopDelay = 600000;
    p->setTimings(t);
    const VideoHandover &h = p->handover();
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(PAUSEVIDEOOK), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, 15000);
    const Call prepared = calls().last();
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(prepared), QByteArray("p"), 15000);

    // The same item again while it still plays, for long enough that no new
    // preparation comes while the held player is watched.
    p->setTempsAffiche(600000);
    playItem(*p, 0);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
    QCOMPARE(h.slotStatus(2), int(PAUSEVIDEOOK));
    QTest::qWait(300); // the held player keeps printing
    QCOMPARE(keysOf(prepared), QByteArray("p"));
    QCOMPARE(h.slotStatus(2), int(PAUSEVIDEOOK));
}

void TestOmxPlayer::stopKeepsPreparedInitEndsAll()
{
    auto p = newPlayer({video("x.mp4"), video("y.mp4")});
    const VideoHandover &h = p->handover();
    QSignalSpy stopped(p.get(), &API_OMXPLAYER::stopped);
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(PAUSEVIDEOOK), 5000);
    p->stop();
    QCOMPARE(h.slotStatus(1), int(STOPVIDEO));
    QCOMPARE(h.slotStatus(2), int(PAUSEVIDEOOK));
    QVERIFY(!stopped.isEmpty());

    p->init();
    QCOMPARE(h.slotStatus(2), int(STOPVIDEO));
    QCOMPARE(h.slotSource(2), QString());
    QCOMPARE(p->indice(), 0);
    // Nothing of the old hand-over reaches the next start, a long item whose
    // own preparation does not come while it is watched.
    p->setTempsAffiche(600000);
    playItem(*p, 0);
    QTest::qWait(600);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
    QCOMPARE(h.slotStatus(2), int(PAUSEVIDEO));
}

void TestOmxPlayer::shortItemIsNotPrepared()
{
    auto p = newPlayer({video("x.mp4"), video("y.mp4")}, 300); // below the 400 ms lead
    playItem(*p, 0);
    // Played past its time by the player's own count: nothing was prepared.
    QTRY_VERIFY_WITH_TIMEOUT(p->position() >= 700, 15000);
    QCOMPARE(calls().size(), 1);
    QCOMPARE(p->handover().slotStatus(2), int(PAUSEVIDEO));
    QCOMPARE(p->handover().slotStatus(1), int(PLAYVIDEO));
}

void TestOmxPlayer::emptiedItemStartsAfresh()
{
    const QString y = video("y.mp4");
    auto p = newPlayer({video("x.mp4"), QString(), y});
    const VideoHandover &h = p->handover();
    playItem(*p, 0);
    // The empty item's turn to be prepared comes and starts nothing.
    QTRY_COMPARE_WITH_TIMEOUT(h.slotStatus(2), int(STOPVIDEO), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 15000);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));

    p->setTempsAffiche(600000); // no preparation of its own while it is watched
    p->setIndice(2);
    p->setSource(y);
    p->play(true);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, 15000);
    QCOMPARE(calls().last().args.mid(calls().last().args.size() - 1), QStringList{y});
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
}

void TestOmxPlayer::newSourceDuringHandOver()
{
    const QString z = video("z.mp4");
    auto p = newPlayer({video("x.mp4"), video("y.mp4"), z});
    const VideoHandover &h = p->handover();
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.slotSource(2).isEmpty(), false, 5000); // slot 1's end is now pending
    p->setTempsAffiche(600000); // no preparation of Z's own while it is watched
    playItem(*p, 2);
    QCOMPARE(h.slotSource(1), z);
    QTest::qWait(700);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
    QCOMPARE(h.slotSource(1), z);
}

void TestOmxPlayer::refusedSources()
{
    auto p = newPlayer({});
    p->setSource(m_data->dataDir() + QStringLiteral("VARNELLE/VIDEO/missing.mp4"));
    QCOMPARE(p->source(), QString());
    const QString option = QStringLiteral("--script=") + m_data->dataDir();
    p->setSource(option);
    QCOMPARE(p->source(), QString());
    p->play(true);
    QCOMPARE(calls().size(), 0);
    QCOMPARE(p->handover().slotStatus(1), int(STOPVIDEO));

    // An item that would be read as an option is never prepared.
    auto q = newPlayer({video("x.mp4"), option});
    playItem(*q, 0);
    // Its turn to be prepared comes and starts nothing.
    QTRY_COMPARE_WITH_TIMEOUT(q->handover().slotStatus(2), int(STOPVIDEO), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 15000);
}

void TestOmxPlayer::noPlayerOnPath()
{
    qputenv("PATH", FakeBin::folder().toLocal8Bit());
    auto p = newPlayer({video("x.mp4"), video("y.mp4")});
    playItem(*p, 0);
    qputenv("PATH", qEnvironmentVariable("KORVO_SOURCE_DIR").toLocal8Bit() + "/tests/content/fakevideo:" + m_path);
    QCOMPARE(p->handover().slotStatus(1), int(STOPVIDEO));
    QCOMPARE(p->handover().slotSource(1), QString());
    // The next play starts afresh once the player is there.
    playItem(*p, 0);
    QCOMPARE(p->handover().slotStatus(1), int(PLAYVIDEO));
}

void TestOmxPlayer::endPauseAndRewindOnPi()
{
    m_data->setPlatform(QStringLiteral("raspbian"));
    const QString x = video("x.mp4", 1500);
    auto p = newPlayer({x});
    QSignalSpy paused(p.get(), &API_OMXPLAYER::paused);
    p->setIndice(0);
    p->setSource(x);
    QTRY_COMPARE_WITH_TIMEOUT(p->duration(), QStringLiteral("1500"), 5000); // from the probe
    const QStringList probe{"-o", "0", "-i", "0", "/usr/bin/omxplayer", "-i", x};
    QCOMPARE(calls(true).value(0).args, probe);
    p->setSeek(0);
    p->play(false);
    // Rewound while it plays: at once, so that the key is sent before its
    // short item can end, however late the test looks.
    p->setSeek(0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 15000);
    const Call player = calls().last();
    QTRY_VERIFY_WITH_TIMEOUT(p->position() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(keysOf(player).contains("\x1b[D"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!paused.isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(keysOf(player).endsWith("p"), 15000);
    QVERIFY(p->position() + 500 > 1500);
}

// An omxplayer whose counter stands past 2^31 ms - 500 ms, beyond the video's
// one-hour length: the end check still sees it and pauses the player.
void TestOmxPlayer::endPausePastTwoToThe31Ms()
{
    m_data->setPlatform(QStringLiteral("raspbian"));
    QTemporaryDir bin;
    const QString program = bin.filePath(QStringLiteral("stdbuf"));
    m_data->writeFile(program, R"(#!/bin/bash
omx=0
for a in "$@"; do
  [ $omx = 1 ] && [ "$a" = -i ] && { printf '  Duration: 01:00:00.00, start: 0.000000\n'; exit 1; }
  [ "$a" = /usr/bin/omxplayer ] && omx=1
done
printf 'M:%s V:  0.12s\r' 2147483547000
exec cat > "$FAKEVIDEO_DIR/keys"
)");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    const QString x = video("x.mp4");
    auto p = newPlayer({x});
    QSignalSpy paused(p.get(), &API_OMXPLAYER::paused);
    p->setIndice(0);
    p->setSource(x);
    QTRY_COMPARE_WITH_TIMEOUT(p->duration(), QStringLiteral("3600000"), 5000);
    p->setSeek(0);
    p->play(false);
    QTRY_COMPARE_WITH_TIMEOUT(p->position(), qint64(2147483547), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!paused.isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(TempDataDir::readFile(m_fake->filePath(QStringLiteral("keys"))).endsWith("p"), 5000);
}

void TestOmxPlayer::secondHdmiOutput()
{
    m_data->setPlatform(QStringLiteral("raspberry3"));
    auto p = newPlayer({video("x.mp4")});
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 15000);
    QVERIFY(!calls().last().args.contains(QStringLiteral("--display=7")));
    activeHdmiOutput = 2;
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, 15000);
    QVERIFY(calls().last().args.contains(QStringLiteral("--display=7")));

    activeHdmiOutput = 0;
    p->setWindow(QStringLiteral("1920,0,1280,720,0,1920,1080"));
    p->setWindow(QStringLiteral("0,0,1280,720,0,1920,1080"));
    p->init();
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 3, 15000);
    QVERIFY(calls().last().args.contains(QStringLiteral("--display=7")));
}

void TestOmxPlayer::commandBits()
{
    m_data->setPlatform(QStringLiteral("raspberry4"));
    const QString x = video("x.mp4");
    auto p = newPlayer({x, video("y.mp4")});
    const VideoHandover &h = p->handover();

    // Display bit clear: no hand-over, every play starts its player afresh.
    p->setCommandPlayeur(2);
    QCOMPARE(p->commandPlayeur(), 0);
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 15000);
    QTest::qWait(1100);
    QCOMPARE(calls().size(), 1);
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, 15000);
    const Call player = calls().last();

    // Video bit clear pauses the players and drops the pending preparation;
    // set again, the same toggle resumes them.
    p->setCommandPlayeur(3);
    playItem(*p, 0); // the running player goes on
    p->setCommandPlayeur(1);
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(player), QByteArray("\x1b[Dp"), 15000); // after the rewind of the replay
    QTest::qWait(1100);
    QCOMPARE(calls().size(), 2);
    p->setCommandPlayeur(3);
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(player), QByteArray("\x1b[Dpp"), 15000);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));
}

void TestOmxPlayer::windowWrites()
{
    auto p = newPlayer({});
    QSignalSpy changed(p.get(), &API_OMXPLAYER::windowChanged);
    p->setWindow(QString());
    p->setWindow(QStringLiteral("312,416,312,416,0,624,832"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(p->window(), QStringLiteral("640x360+0+0"));
    p->setScreen(0);
    QCOMPARE(p->screen(), 1);
    p->setScreen(2);
    p->setWindow(QStringLiteral("312,416,312,416,0,624,832"));
    QCOMPARE(p->window(), QStringLiteral("312x416+312+416"));
}

void TestOmxPlayer::destructionEndsPlayers()
{
    // A long item: it still plays, unprepared for, when the player goes.
    auto p = newPlayer({video("x.mp4"), video("y.mp4")}, 600000);
    playItem(*p, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 15000);
    const qint64 pid = calls().first().pid.toLongLong();
    QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    p.reset();
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
}

void TestOmxPlayer::refusedStreamRestarts_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("statusAfter");
    QTest::newRow("raspberry4") << "raspberry4" << int(PLAYVIDEO);
    QTest::newRow("ubuntu") << "ubuntu" << int(PAUSEVIDEOOK);
}

void TestOmxPlayer::refusedStreamRestarts()
{
    QFETCH(QString, platform);
    QFETCH(int, statusAfter);
    m_data->setPlatform(platform);
    const QString stream = QStringLiteral("rtsp://127.0.0.1:1/refused");
    auto p = newPlayer({stream}, 60000);
    QSignalSpy stopped(p.get(), &API_OMXPLAYER::stopped);
    playItem(*p, 0);
    QTRY_VERIFY_WITH_TIMEOUT(calls().size() >= 2, 5000); // ended, waited, started again
    QCOMPARE(calls().at(1).args.contains(stream), true);
    QVERIFY(!stopped.isEmpty());
    if (statusAfter == int(PLAYVIDEO))
        QTRY_COMPARE(p->handover().slotStatus(1), statusAfter);
    // It keeps being refused and keeps being retried, never faster than the delay.
    QTRY_VERIFY_WITH_TIMEOUT(calls().size() >= 3, 5000);
}

void TestOmxPlayer::streamEndedOnPurposeStaysEnded_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("byStop"); // else by a new source
    QTest::newRow("ubuntu, stop") << "ubuntu" << true;
    QTest::newRow("ubuntu, new source") << "ubuntu" << false;
    QTest::newRow("raspberry4, stop") << "raspberry4" << true;
    QTest::newRow("raspberry4, new source") << "raspberry4" << false;
}

// A stream that was refused once and then played is ended by the program
// (the zone moved on): that is no refused stream to start again over the
// next slide.
void TestOmxPlayer::streamEndedOnPurposeStaysEnded()
{
    QFETCH(QString, platform);
    QFETCH(bool, byStop);
    m_data->setPlatform(platform);
    const QString stream = QStringLiteral("rtsp://127.0.0.1:1/refused-once");
    const QString x = video("x.mp4");
    auto p = newPlayer({stream, x}, 60000);
    const VideoHandover &h = p->handover();
    playItem(*p, 0);
    QTRY_VERIFY_WITH_TIMEOUT(h.slotRefused(1), 5000);
    QCOMPARE(h.slotStatus(1), int(PLAYVIDEO));

    if (byStop) {
        p->stop();
    } else {
        playItem(*p, 1);
        QCOMPARE(h.slotSource(1), x);
    }
    QVERIFY(!h.restartPending(1));
    QVERIFY(!h.slotRefused(1));
}

QTEST_GUILESS_MAIN(TestOmxPlayer)
#include "tst_omxplayer.moc"
