/*
 * Drives the device actions, flame scripts, music playlist, radio, queue ticket and scent polls
 * and touch input helpers with real QProcess and QTimer objects against fake programs, then
 * compares what the fakes recorded. Each test gets a fresh data folder, fake bin and media fakes
 * from init, and cleanup restores the brand global and drops them again. Fakes record from their
 * own processes, so tests wait with QTRY until timers stop and processes end before reading the
 * records. calls() rewrites temporary paths so tables can hold fixed text, and sortedCalls()
 * removes the start order where processes race.
 */
#include "classversion.h"
#include "deviceactions.h"
#include "devicecommands.h"
#include "fakebin.h"
#include "flamescripts.h"
#include "mediafakes.h"
#include "musicplaylist.h"
#include "queueticketpoll.h"
#include "radiomachine.h"
#include "scentstatuspoll.h"
#include "settings.h"
#include "tempdatadir.h"
#include "touchinput.h"

#include "logcatcher.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// The media machines and device actions against fake device programs.
class TestMediaProcesses : public QObject
{
    Q_OBJECT
private slots:
    // Builds the fixture before each test on a raspberry4 platform and pins the brand to TALVO, so
    // rows that set neither start from the same state.
    void init();
    // Puts the saved brand back, then frees the fixture in the reverse of the order init built it.
    void cleanup();
    void deviceActions_data();
    void deviceActions();
    void flameScript_data();
    void flameScript();
    void flameEndsWhenSlideHasNoFlame();
    void music_data();
    void music();
    void musicStopEndsRunningPlayer();
    void streamUrl_data();
    void streamUrl();
    void radioStopsOnStreamVideoAndStartsAgain();
    void radioRestartsWithBackOff();
    void radioWithoutAddressIsRefused();
    void queueTicketPoll();
    void scentStatusEveryThirdTick();
    void touchCounterWraps();
    void launchUrl_data();
    void launchUrl();

private:
    // Recorded calls in recording order, with the system root shown as ROOT and the data folder as
    // DATA/.
    QStringList calls() const;
    // Same as calls() but sorted, for programs started together whose records can land in any
    // order.
    QStringList sortedCalls() const;

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<FakeBin> m_bin;
    std::unique_ptr<MediaFakes> m_fakes;
    // The brand global as it was before the test; cleanup restores it because tests overwrite it.
    QString m_savedMarque;
};

void TestMediaProcesses::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
    m_bin = std::make_unique<FakeBin>();
    m_fakes = std::make_unique<MediaFakes>(*m_tmp);
    // Saved before the overwrite so a test that changes the brand again still leaves the global as
    // it found it.
    m_savedMarque = classVersion::MARQUE;
    classVersion::MARQUE = QStringLiteral("TALVO");
}

void TestMediaProcesses::cleanup()
{
    classVersion::MARQUE = m_savedMarque;
    // Fakes go first, then the bin and the data folder they were placed in.
    m_fakes.reset();
    m_bin.reset();
    m_tmp.reset();
}

QStringList TestMediaProcesses::sortedCalls() const
{
    QStringList lines = calls();
    // Plain text sort; expected lists compared with this must be written in the same sorted order.
    lines.sort();
    return lines;
}

QStringList TestMediaProcesses::calls() const
{
    // Device paths show under the system root; the data folder as DATA/.
    QStringList lines = m_bin->calls();
    // Root is replaced before the data folder. Because dataDir() takes a file name appended
    // directly elsewhere, it ends with its separator, so "DATA/" keeps exactly one slash.
    for (QString &line : lines) {
        line.replace(m_tmp->systemRoot(), QStringLiteral("ROOT"));
        line.replace(m_tmp->dataDir(), QStringLiteral("DATA/"));
    }
    return lines;
}

void TestMediaProcesses::deviceActions_data()
{
    // Platform other than a Pi makes the device store state without running any program.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<bool>("flameRunning");
    // Actions "veille,volume,parfum,luminosite" separated by ";": only the
    // last one's commands are checked.
    QTest::addColumn<QString>("actions");
    // Sorted calls of the last step, since deviceActions sorts what it recorded.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("lumeo");      // Volume/Parfum/Luminosite of DATA/LUMEO.txt
    QTest::addColumn<QStringList>("scent");  // intensities sent to the diffuser
    QTest::addColumn<QString>("state");      // stored veille/volume/parfum/luminosite

    // Shared empty list for rows that expect no call or no scent signal.
    const QStringList none;
    // Only standby is kept: volume stays 100 although the row asks for 40.
    QTest::newRow("other platform stores standby only")
        << "ubuntu" << "TALVO" << false << "1,40,0,100" << none << "//" << none << "1/100/0/100";
    QTest::newRow("standby")
        << "raspberry4" << "TALVO" << false << "1,40,0,100"
        << QStringList{"dbuscontrol.sh volume 0.00", "vcgencmd display_power 0"} << "//" << none << "1/100/0/100";
    // The first step enters standby; the later volume change runs nothing and is not stored.
    QTest::newRow("volume in standby ignored")
        << "raspberry4" << "TALVO" << false << "1,100,0,100;1,40,0,100" << none << "//" << none << "1/100/0/100";
    // Listed in sorted order, not the order the commands were issued.
    QTest::newRow("wake then volume")
        << "raspberry3" << "TALVO" << false << "1,50,0,100;0,50,0,100"
        << QStringList{"dbuscontrol.sh volume 0.50", "dbuscontrol.sh volume 1.00", "vcgencmd display_power 1"}
        << "//" << none << "0/50/0/100";
    QTest::newRow("volume")
        << "raspberry4" << "TALVO" << false << "0,5,30,10" << QStringList{"dbuscontrol.sh volume 0.05"} << "//"
        << none << "0/5/0/100";
    QTest::newRow("LUMEO volume")
        << "raspberry4" << "LUMEO" << false << "0,40,0,100" << QStringList{"amixer set Master 40%"} << "40//"
        << none << "0/40/0/100";
    // The expected alphas fit brightness * 255 / 100 with the fraction dropped: 15 gives 38.25, so
    // 38; 16 gives 40.8, so 40; 80 gives 204.
    QTest::newRow("LUMEO brightness 15")
        << "raspberry4" << "LUMEO" << false << "0,100,0,15" << QStringList{"dbuscontrol.sh setalpha 38"} << "//15"
        << none << "0/100/0/15";
    QTest::newRow("LUMEO brightness 16")
        << "raspberry4" << "LUMEO" << false << "0,100,0,16" << QStringList{"dbuscontrol.sh setalpha 40"} << "//16"
        << none << "0/100/0/16";
    // LUMEO writes only Parfum to LUMEO.txt here, hence "/40/", and one scent signal.
    QTest::newRow("LUMEO scent 40")
        << "raspberry4" << "LUMEO" << false << "0,100,40,100" << none << "/40/" << QStringList{"20"}
        << "0/100/40/100";
    // Repeating scent 40 adds no second signal, so the spy still holds one.
    QTest::newRow("LUMEO same scent not sent again")
        << "raspberry4" << "LUMEO" << false << "0,100,40,100;0,100,40,100" << none << "/40/" << QStringList{"20"}
        << "0/100/40/100";
    QTest::newRow("LUMEO scent 0")
        << "raspberry4" << "LUMEO" << false << "0,100,40,100;0,100,0,100" << none << "/0/" << QStringList{"20", "0"}
        << "0/100/0/100";
    QTest::newRow("LUMEO standby")
        << "raspberry4" << "LUMEO" << false << "1,100,40,100"
        << QStringList{"amixer set Master 0%", "dbuscontrol.sh setalpha 0"} << "//" << QStringList{"0"}
        << "1/100/0/100";
    // With a flame running, standby also kills the Python scripts and runs shut_off.py, which is
    // recorded three times.
    QTest::newRow("LUMEO standby stops flames")
        << "raspberry4" << "LUMEO" << true << "1,100,0,100"
        << QStringList{"amixer set Master 0%", "dbuscontrol.sh setalpha 0", "sudo killall python3",
                       "sudo python3 ROOT/home/ZEMBO/shut_off.py", "sudo python3 ROOT/home/ZEMBO/shut_off.py",
                       "sudo python3 ROOT/home/ZEMBO/shut_off.py"}
        << "//" << QStringList{"0"} << "1/100/0/100";
    QTest::newRow("LUMEO wake")
        << "raspberry4" << "LUMEO" << false << "1,100,0,100;0,60,40,80"
        << QStringList{"amixer set Master 100%", "amixer set Master 60%", "dbuscontrol.sh setalpha 204",
                       "dbuscontrol.sh setalpha 204"}
        << "60/40/80" << QStringList{"0", "0", "20"} << "0/60/40/80";
}

void TestMediaProcesses::deviceActions()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QString, brand);
    QFETCH(bool, flameRunning);
    QFETCH(QString, actions);
    QFETCH(QStringList, expected);
    QFETCH(QString, lumeo);
    QFETCH(QStringList, scent);
    QFETCH(QString, state);

    // Platform and brand are set before the objects are built and before any action runs.
    m_tmp->setPlatform(platform);
    classVersion::MARQUE = brand;
    // Declared before the objects that hold pointers to them, so they are destroyed after those
    // objects.
    QProcess alpha, kill, flame;
    QTimer flameTimer;
    DeviceCommands commands(&alpha);
    // Every alpha call of the table is recorded, however slowly the fake runs.
    commands.setAlphaWaitMs(30000);
    FlameScripts flames(&kill, &flame, &flameTimer, &commands, [] { return 100; });
    DeviceActions device(&commands, &flames);
    // Each emission's first argument becomes one entry compared with the scent column.
    QSignalSpy sent(&device, &DeviceActions::signalNewOlfactif);
    // Starts a flame so the standby row has flames to stop.
    if (flameRunning)
        flames.onDisplayName(QStringLiteral("Flamme"));

    // Every command started has ended, so has recorded its call.
    const auto settled = [&] {
        // Commands leave no QProcess child behind once ended, so an empty list plus an idle alpha
        // process means every call has been recorded.
        return commands.findChildren<QProcess *>().isEmpty() && alpha.state() == QProcess::NotRunning;
    };
    const QStringList steps = actions.split(QLatin1Char(';'));
    for (int i = 0; i < steps.size(); ++i) {
        // Before the last step, earlier steps' programs must finish and their records are cleared,
        // so only the last step is compared; in "wake then volume" the standby calls vanish here.
        if (i == steps.size() - 1) {
            QTRY_VERIFY(settled());
            m_bin->clear();
        }
        const QStringList v = steps.at(i).split(QLatin1Char(','));
        // Fields are veille, volume, parfum, luminosite; the second argument is held at 0.
        device.apply(v[0].toInt(), 0, v[1].toInt(), v[2].toInt(), v[3].toInt());
    }
    QTRY_VERIFY(settled());
    QStringList recorded = calls();
    recorded.sort();
    QCOMPARE(recorded, expected);

    const QString file = QStringLiteral("DATA/LUMEO.txt");
    // Three empty values give "//", as for every non-LUMEO row.
    QCOMPARE(getParam("Volume", file) + '/' + getParam("Parfum", file) + '/' + getParam("Luminosite", file), lumeo);
    QStringList intensities;
    for (const QList<QVariant> &signal : sent)
        intensities << signal.at(0).toString();
    QCOMPARE(intensities, scent);
    QCOMPARE(QStringLiteral("%1/%2/%3/%4")
                 .arg(device.etatVeille())
                 .arg(device.volume())
                 .arg(device.parfum())
                 .arg(device.luminosite()),
             state);
}

void TestMediaProcesses::flameScript_data()
{
    // Display name handed to onDisplayName.
    QTest::addColumn<QString>("name");
    // File written into the data folder first, or empty for none.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("script");
    // A name after @ selects sole_<name>.py when that file exists; names with a path, a space or
    // no @ fall back to sole_normal.py even when such a file exists.
    QTest::newRow("named script") << "Flamme@promo" << "sole_promo.py" << "sole_promo.py";
    QTest::newRow("named script missing") << "Flamme@promo" << "" << "sole_normal.py";
    QTest::newRow("plain flame") << "Flamme" << "sole_promo.py" << "sole_normal.py";
    QTest::newRow("flame in a longer name") << "Grande Flamme" << "" << "sole_normal.py";
    QTest::newRow("path in name") << "Flamme@../DATA/x" << "DATA/x.py" << "sole_normal.py";
    QTest::newRow("space in name") << "Flamme@promo x" << "sole_promo x.py" << "sole_normal.py";
}

void TestMediaProcesses::flameScript()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, name);
    QFETCH(QString, existing);
    QFETCH(QString, script);
    if (!existing.isEmpty())
        m_tmp->writeFile(m_tmp->dataFile(existing), "print()\n");

    QProcess alpha, kill, flame;
    QTimer timer;
    // Fast ticks keep the step sequence short.
    timer.setInterval(5);
    DeviceCommands commands(&alpha);
    FlameScripts flames(&kill, &flame, &timer, &commands, [] { return 60; });
    // Short alpha wait so the sequence ends quickly.
    flames.alphaWaitMs = 10;
    connect(&timer, &QTimer::timeout, &flames, &FlameScripts::step);
    // The kill's end moves the sequence on through killFinished, so the script starts only after
    // killall has finished.
    connect(&kill, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &flames, &FlameScripts::killFinished);

    LogCatcher log;
    // True means a flame sequence was started.
    QVERIFY(flames.onDisplayName(name));
    // The timer stops once the sequence has run through.
    QTRY_VERIFY(!timer.isActive());
    // Each fake records from its own process, so the file holds the calls in
    // any order; the order they were started in is the log's.
    const QString command = QStringLiteral("sudo python3 DATA/") + script;
    // The callable returns 60 here, and 60 * 255 / 100 = 153.
    QStringList expected{"sudo killall python3", command, "dbuscontrol.sh setalpha 153"};
    // Log lines hold the real data path, not DATA/, because only calls() rewrites paths.
    const QStringList started{QStringLiteral("sudo killall python3"),
                              QStringLiteral("Execute le python:sudo python3 ") + m_tmp->dataDir() + script,
                              QStringLiteral("slotActions-->/home/ZEMBO/DATA/dbuscontrol.sh setalpha 153")};
    QStringList startedLogged;
    // Keeps just these lines in log order, so the comparison proves they were started in this
    // order.
    for (const QString &line : log.messages()) {
        if (started.contains(line))
            startedLogged << line;
    }
    QCOMPARE(startedLogged, started);
    expected.sort();
    // Waits for the fakes' own processes to finish writing.
    QTRY_COMPARE(sortedCalls(), expected);
    // Holds the full data path, unrewritten.
    QCOMPARE(flames.lastCommand(), QStringLiteral("sudo python3 ") + m_tmp->dataDir() + script);
}

void TestMediaProcesses::flameEndsWhenSlideHasNoFlame()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QProcess alpha, kill, flame;
    QTimer timer;
    DeviceCommands commands(&alpha);
    FlameScripts flames(&kill, &flame, &timer, &commands, [] { return 100; });
    // Short enough that the stop finishes by timing out.
    flames.killWaitMs = 20; // the kill's end is not watched here: the wait runs out
    flames.alphaWaitMs = 10;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, &flames, &FlameScripts::step);

    // A slide with no flame and nothing running returns false and starts no step.
    QVERIFY(!flames.onDisplayName(QStringLiteral("Accueil")));
    QVERIFY(!timer.isActive()); // nothing runs: nothing to end

    QVERIFY(flames.onDisplayName(QStringLiteral("Flamme")));
    // Every program of the start has ended, so has recorded its call before
    // the records are cleared.
    const auto settled = [&] {
        return !timer.isActive() && kill.state() == QProcess::NotRunning && flame.state() == QProcess::NotRunning
               && alpha.state() == QProcess::NotRunning;
    };
    QTRY_VERIFY(settled());
    // Clears the start's records only after all three processes have ended, so the next check sees
    // just the stop.
    m_bin->clear();
    QVERIFY(!flames.onDisplayName(QStringLiteral("Accueil")));
    QTRY_VERIFY(settled());
    // Ending a flame from a slide change runs killall alone, with no shut_off.py as in standby.
    QCOMPARE(calls(), QStringList{"sudo killall python3"});
    QVERIFY(!flames.running());
}

void TestMediaProcesses::music_data()
{
    QTest::addColumn<QString>("brand");
    QTest::addColumn<int>("soundOutput");
    QTest::addColumn<int>("slide");
    QTest::addColumn<QString>("expected");
    // d.mp3 is entry 3 of the first list, so slide 3 plays it.
    const QString player = QStringLiteral(
        "stdbuf -o 0 -i 0 /usr/bin/omxplayer --win 0,0,10,10 --alpha 0 --dbus_name "
        "org.mpris.MediaPlayer2.omxplayer2 -o %1 --no-osd DATA/VARNELLE/d.mp3");
    QTest::newRow("hdmi") << "TALVO" << 0 << 3 << player.arg("hdmi");
    QTest::newRow("local") << "TALVO" << 1 << 3 << player.arg("local");
    // LUMEO plays to alsa with output code 1, where TALVO gets local.
    QTest::newRow("LUMEO") << "LUMEO" << 1 << 3 << player.arg("alsa");
    // Four entries: index 4 is past the end, and -1 is rejected too; neither starts a player.
    QTest::newRow("slide out of range") << "TALVO" << 0 << 4 << "";
    QTest::newRow("negative slide") << "TALVO" << 0 << -1 << "";
}

void TestMediaProcesses::music()
{
    QFETCH(QString, brand);
    QFETCH(int, soundOutput);
    QFETCH(int, slide);
    QFETCH(QString, expected);
    classVersion::MARQUE = brand;
    QProcess mp3;
    QTimer timer;
    timer.setInterval(5);
    // The callable returns two lists; the second argument of command picks one.
    MusicPlaylist music(&mp3, &timer, [] {
        return QList<QStringList>{{"a.mp4", "b.mp4", "c.mp4", "d.mp3"}, {"e.mp3"}};
    });
    music.setSoundOutputCode(soundOutput);
    connect(&timer, &QTimer::timeout, &music, &MusicPlaylist::step);
    QSignalSpy status(&music, &MusicPlaylist::signalStatusMusic);

    // List index 2 does not exist, so no step starts.
    music.command(1, 2, 0, 2); // no such player: ignored
    QVERIFY(!timer.isActive());
    music.command(1, 0, slide, 2);
    QTRY_VERIFY(!timer.isActive());
    // One status arrives even when the slide is out of range.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.at(0), (QList<QVariant>{0, slide, 0, 1}));
    // Gives a wrongly started player time to record, so an empty result means something.
    if (expected.isEmpty())
        QTest::qWait(100);
    QTRY_COMPARE(calls(), expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestMediaProcesses::musicStopEndsRunningPlayer()
{
    QProcess mp3;
    QTimer timer;
    timer.setInterval(5);
    // The mpv and stdbuf fakes sleep, so the player keeps running until stopped.
    MusicPlaylist music(&mp3, &timer, [] { return QList<QStringList>{{"a.mp3"}}; });
    connect(&timer, &QTimer::timeout, &music, &MusicPlaylist::step);
    QSignalSpy status(&music, &MusicPlaylist::signalStatusMusic);

    music.command(1, 0, 0, 1);
    QTRY_COMPARE(mp3.state(), QProcess::Running);
    QTRY_VERIFY(!timer.isActive());
    // The fake player has recorded its call before it is stopped.
    QTRY_COMPARE(calls().size(), 1);
    // A first argument of 0 stops the player.
    music.command(0, 0, 0, 1);
    QTRY_VERIFY(!timer.isActive());
    QTRY_COMPARE(mp3.state(), QProcess::NotRunning);
    QCOMPARE(status.size(), 2);
    // The stop reports all zeros.
    QCOMPARE(status.at(1), (QList<QVariant>{0, 0, 0, 0}));
    // Stopping starts no other program.
    QCOMPARE(calls().size(), 1);
}

void TestMediaProcesses::streamUrl_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    // Only the first word with an http, https or rtsp scheme and a host is kept; the player named
    // in the command is dropped.
    QTest::newRow("player and address") << "mplayer -quiet http://radio.example/live" << "http://radio.example/live";
    QTest::newRow("https") << "https://radio.example/a?b=1" << "https://radio.example/a?b=1";
    QTest::newRow("rtsp") << "vlc rtsp://10.0.0.2/s" << "rtsp://10.0.0.2/s";
    QTest::newRow("first of two") << "http://a.example/1 http://b.example/2" << "http://a.example/1";
    QTest::newRow("file only") << "mplayer /home/ZEMBO/music.mp3" << "";
    QTest::newRow("other scheme") << "mplayer ftp://radio.example/x" << "";
    // A word has to begin with the scheme; "--http:" does not count.
    QTest::newRow("option glued to scheme") << "mpv --http://radio.example/x" << "";
    QTest::newRow("no host") << "mpv http:///etc/passwd" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMediaProcesses::streamUrl()
{
    QFETCH(QString, command);
    QFETCH(QString, url);
    QCOMPARE(RadioMachine::streamUrl(command), url);
}

void TestMediaProcesses::radioStopsOnStreamVideoAndStartsAgain()
{
    QProcess process;
    QTimer timer;
    timer.setInterval(5);
    RadioMachine radio(&process, &timer);
    connect(&timer, &QTimer::timeout, &radio, &RadioMachine::step);
    connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &radio, &RadioMachine::finished);
    // The word keeps its trailing ";", and the text after it is never run.
    radio.setUrlRadio(QStringLiteral("mplayer -quiet http://127.0.0.1:9/live; reboot"));

    // A local video starts the radio.
    radio.onVideoName(QStringLiteral("VARNELLE/a.mp4"));
    QTRY_VERIFY(radio.active());
    QTRY_VERIFY(!timer.isActive());
    QTRY_COMPARE(calls(), QStringList{"mpv --no-video http://127.0.0.1:9/live;"});

    // A stream video stops the radio.
    radio.onVideoName(QStringLiteral("rtsp://127.0.0.1/camera"));
    QTRY_COMPARE(process.state(), QProcess::NotRunning);
    QVERIFY(!radio.active());
    // Waits so that a restart, had one come, would be recorded.
    QTest::qWait(100); // no restart after a stop
    QCOMPARE(calls().size(), 1);

    radio.onVideoName(QStringLiteral("VARNELLE/b.mp4"));
    QTRY_VERIFY(radio.active());
    QTRY_COMPARE(calls().size(), 2);
}

void TestMediaProcesses::radioRestartsWithBackOff()
{
    LogCatcher log;
    // deadradio is a shared fake, not a sleeping one, so it ends and the radio restarts it.
    m_tmp->writeFile(m_tmp->dataFile("DATA/SETTINGS.txt"), "RADIO_PLAYER=\"deadradio -q\"\r\n");
    QProcess process;
    QTimer timer;
    timer.setInterval(5);
    RadioMachine radio(&process, &timer);
    // Restart delays double from 10 ms and are capped at 40 ms: 10, 20, 40, 40.
    radio.firstRestartMs = 10;
    radio.maxRestartMs = 40;
    connect(&timer, &QTimer::timeout, &radio, &RadioMachine::step);
    connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &radio, &RadioMachine::finished);
    radio.setUrlRadio(QStringLiteral("http://127.0.0.1:9/live"));

    radio.onVideoName(QStringLiteral("a.mp4"));
    // Five starts of an outside program, each of which can take a second on
    // a loaded machine under the sanitizers; the wait ends with the fifth.
    QTRY_VERIFY_WITH_TIMEOUT(calls().size() >= 5, 60000);
    // The player from settings replaces the player word, and the address is appended.
    QCOMPARE(calls().first(), QStringLiteral("deadradio -q http://127.0.0.1:9/live"));
    const QStringList delays = log.messages().filter(QStringLiteral("Relance RADIO dans"));
    QVERIFY(delays.size() >= 4);
    QCOMPARE(delays.mid(0, 4), (QStringList{"Relance RADIO dans 10 ms", "Relance RADIO dans 20 ms",
                                            "Relance RADIO dans 40 ms", "Relance RADIO dans 40 ms"}));

    // A stream video stops the restarts, whether it comes while the player
    // runs or while a restart waits.
    radio.onVideoName(QStringLiteral("http://127.0.0.1/video"));
    radio.onVideoName(QStringLiteral("http://127.0.0.1/video2"));
    // All four conditions show nothing is running and no restart is waiting.
    QTRY_VERIFY(!timer.isActive() && !radio.active() && process.state() == QProcess::NotRunning
                && !radio.restartPending());
}

void TestMediaProcesses::radioWithoutAddressIsRefused()
{
    LogCatcher log;
    QProcess process;
    QTimer timer;
    timer.setInterval(5);
    RadioMachine radio(&process, &timer);
    connect(&timer, &QTimer::timeout, &radio, &RadioMachine::step);
    // No word has a stream address, so the command is refused.
    radio.setUrlRadio(QStringLiteral("sh -c reboot"));
    radio.onVideoName(QStringLiteral("a.mp4"));
    QTRY_VERIFY(!timer.isActive());
    QVERIFY(!radio.active());
    QVERIFY(log.anyContains(QStringLiteral("Commande RADIO refusée")));
    // Waits to show nothing starts later.
    QTest::qWait(50);
    QCOMPARE(calls(), QStringList());
}

void TestMediaProcesses::queueTicketPoll()
{
    QTimer timer;
    timer.setInterval(5);
    QueueTicketPoll poll(&timer);
    // Short retry so an unanswered question is asked again quickly.
    poll.retryMs = 30;
    poll.setAgency(QStringLiteral("A12"));
    connect(&timer, &QTimer::timeout, &poll, &QueueTicketPoll::step);
    QSignalSpy asked(&poll, &QueueTicketPoll::signalInfoEvents);
    QSignalSpy open(&poll, &QueueTicketPoll::signalOpenWebApp);
    timer.start();

    QTRY_VERIFY(!asked.isEmpty());
    // The question carries the agency.
    QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("A12"));
    QTRY_VERIFY(asked.size() >= 2); // no answer: asked again after the delay
    // From the next question on, only an answer asks again.
    poll.retryMs = 3600000;
    const int beforeLongDelay = asked.size();
    QTRY_VERIFY(asked.size() > beforeLongDelay);
    const int beforeNo = asked.size();
    // "NON" asks again at once, without opening the web app.
    poll.onAnswer(QString(), QStringLiteral("NON"));
    QTRY_COMPARE(asked.size(), beforeNo + 1);
    QVERIFY(open.isEmpty());

    // "OUI" opens the web app, stops the timer and parks the step index at 100.
    poll.onAnswer(QString(), QStringLiteral("OUI"));
    QTRY_COMPARE(open.size(), 1);
    QVERIFY(!timer.isActive());
    QCOMPARE(poll.stepIndex(), 100);
    const int before = asked.size();
    // While the app is open no question is asked.
    QTest::qWait(60);
    QCOMPARE(asked.size(), before);

    // Closing the app asks again once and opens nothing.
    poll.onWebAppClosed();
    QTRY_COMPARE(asked.size(), before + 1);
    QCOMPARE(open.size(), 1);
}

void TestMediaProcesses::scentStatusEveryThirdTick()
{
    ScentStatusPoll poll;
    QSignalSpy asked(&poll, &ScentStatusPoll::signalStatusOlfactif);
    QList<int> sentAt;
    for (int tick = 1; tick <= 7; ++tick) {
        poll.step();
        // The spy grows past the recorded ticks only when this tick sent.
        if (asked.size() > sentAt.size())
            sentAt << tick;
    }
    // Sent on ticks 2 and 5: every third tick, starting with the second.
    QCOMPARE(sentAt, (QList<int>{2, 5}));
}

void TestMediaProcesses::touchCounterWraps()
{
    QCOMPARE(touchinput::nextCount(0), 1);
    QCOMPARE(touchinput::nextCount(65000), 65001);
    // The count runs from 0 to 65001, then wraps to 0.
    QCOMPARE(touchinput::nextCount(65001), 0);
}

void TestMediaProcesses::launchUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("tps");
    QTest::addColumn<QString>("calls");
    // The short sound is played before any web call.
    const QString sound = QStringLiteral("showMusique[qrc:/images/Short.mp3] ");
    // tps is in seconds: 30 gives 30000 ms, followed by startTactile.
    QTest::newRow("opens for 30 s") << "https://app.example/x" << 30
                                    << sound + "showLocalSiteWebTactile[https://app.example/x,30000] startTactile[]";
    // tps 0 sends the close word given as third argument, with 5000 ms, and no startTactile.
    QTest::newRow("tps 0 closes") << "https://app.example/x" << 0 << sound + "showLocalSiteWebTactile[EXIT,5000]";
    // Empty, "NULL" and non-http addresses produce no call at all, not even the sound.
    QTest::newRow("empty") << "" << 30 << "";
    QTest::newRow("NULL") << "NULL" << 30 << "";
    QTest::newRow("not http") << "file:///etc/passwd" << 30 << "";
}

void TestMediaProcesses::launchUrl()
{
    QFETCH(QString, url);
    QFETCH(int, tps);
    QFETCH(QString, calls);
    QStringList got;
    for (const QmlCall &call : touchinput::launchUrl(url, tps, QStringLiteral("EXIT"))) {
        QStringList args;
        for (const QVariant &arg : call.args)
            args << arg.toString();
        // Each call is written as function[args], with args joined by commas.
        got << call.function + '[' + args.join(',') + ']';
    }
    QCOMPARE(got.join(' '), calls);
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output is included at the end.
QTEST_MAIN(TestMediaProcesses)
#include "tst_mediaprocesses.moc"
