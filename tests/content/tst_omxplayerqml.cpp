/*
 * Runs the real mpv through the OmxPlayer.qml zone, from geometry setup to the end of a generated
 * clip. The test renders a 3-second clip with ffmpeg and points mpv at a private configuration
 * folder. It loads the QML zone and finds its API_OMXPLAYER child, then checks that the zone's
 * string properties reach the player as a window string, screen and command. It then drives
 * setIndice, setTempsAffiche, setSource and play in that order. Finally it waits for duration,
 * position, pauseVideo and stopVideo, checking the handover slot's status after play and after
 * stop.
 */
#include "api_omxplayer.h"
#include "classversion.h"
#include "fakebin.h"
#include "tempdatadir.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The QML wrapper driving the real Debian mpv on a clip made by ffmpeg.
class TestOmxPlayerQml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void realMpvPlaysAndEndsItsItem();
};

void TestOmxPlayerQml::initTestCase()
{
    // initTestCase runs before any test slot, so the type is registered before OmxPlayer.qml is
    // created.
    qmlRegisterType<API_OMXPLAYER>("OmxPlayerInfo", 1, 0, "API_OMXPLAYER");
}

void TestOmxPlayerQml::realMpvPlaysAndEndsItsItem()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("mpv needs an X display: run under xvfb-run");
    TempDataDir data(QStringLiteral("ubuntu"));
    classVersion::MARQUE = QStringLiteral("KORVO");

    const QString clip = data.dataFile(QStringLiteral("VARNELLE/VIDEO/clip.mp4"));
    QProcess ffmpeg;
    // testsrc for 3 seconds at 25 fps gives 75 frames, the 3000 ms duration awaited below.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=duration=3:size=160x120:rate=25", "-c:v", "libx264",
                                           "-pix_fmt", "yuv420p", clip});
    QVERIFY(ffmpeg.waitForFinished(30000));
    // A non-zero exit stops the test before mpv is given a missing or broken clip.
    QCOMPARE(ffmpeg.exitCode(), 0);

    // The test machine has no sound card and no GPU: told through mpv's own
    // configuration folder, so that the command line stays the device's.
    const QString config = data.root() + QStringLiteral("/mpv");
    data.writeFile(config + QStringLiteral("/mpv.conf"), "ao=null\nvo=x11\n");
    data.setEnv("MPV_HOME", config);

    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/omxPlayer/OmxPlayer.qml")));
    std::unique_ptr<QObject> zone(component.create());
    QVERIFY2(zone, qPrintable(component.errorString()));
    auto *player = zone->findChild<API_OMXPLAYER *>();
    QVERIFY(player);

    const QString url = QUrl::fromLocalFile(clip).toString();
    zone->setProperty("omx_x", "0");
    zone->setProperty("omx_y", "0");
    zone->setProperty("omx_largeur", "160");
    zone->setProperty("omx_hauteur", "120");
    zone->setProperty("omx_orientation", "0");
    zone->setProperty("omx_largeurEcran", "1920");
    zone->setProperty("omx_hauteurEcran", "1080");
    zone->setProperty("omx_screen", 1);
    zone->setProperty("omx_playlist", QStringList{url});
    // The window string is width x height + x + y from the properties just set: 160, 120, 0 and 0
    // give "160x120+0+0".
    QCOMPARE(player->window(), QStringLiteral("160x120+0+0"));
    QCOMPARE(player->screen(), 1);
    QCOMPARE(player->commandPlayeur(), 1);

    // Both spies exist before play(), so a signal emitted early is still counted.
    QSignalSpy paused(zone.get(), SIGNAL(pauseVideo()));
    QSignalSpy stopped(zone.get(), SIGNAL(stopVideo()));
    QMetaObject::invokeMethod(zone.get(), "setIndice", Q_ARG(QVariant, 0));
    QMetaObject::invokeMethod(zone.get(), "setTempsAffiche", Q_ARG(QVariant, 60000));
    QMetaObject::invokeMethod(zone.get(), "setSource", Q_ARG(QVariant, url));
    QCOMPARE(player->source(), url);
    zone->setProperty("omx_seek", 0);
    zone->setProperty("activeLoop", false);
    QMetaObject::invokeMethod(zone.get(), "play");
    // The handover slot checked is number 1, the same number as omx_screen.
    QCOMPARE(player->handover().slotStatus(1), int(PLAYVIDEO));

    // Position and length come from mpv's own status line.
    QTRY_COMPARE_WITH_TIMEOUT(zone->property("omx_duration").toInt(), 3000, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(zone->property("omx_position").toInt() >= 1000, 30000);
    // Near its end the item is held, then mpv ends it and the zone is told.
    QTRY_VERIFY_WITH_TIMEOUT(!paused.isEmpty(), 30000);
    // The hold must come in the clip's last second: a position of 2100 passes (3100 >= 3000),
    // while 1900 would fail.
    QVERIFY(zone->property("omx_position").toInt() + 1000 >= 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);
    QCOMPARE(player->handover().slotStatus(1), int(STOPVIDEO));
}

QTEST_MAIN(TestOmxPlayerQml)
#include "tst_omxplayerqml.moc"
