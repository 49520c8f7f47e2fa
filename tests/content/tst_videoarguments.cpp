/*
 * Table-driven checks of the videoargs helpers. These helpers turn a zone text, a platform name
 * and player settings into player command lines: omxplayer on the raspbian and raspberry
 * platforms, mpv on the others. Each _data slot fills rows that its paired slot fetches by column
 * name, so the column order and the order of values in every newRow must match. window() runs one
 * WindowInput through windowGeometry, orientation and the second-output flag, and refusedWindow()
 * does the same for overflowing numbers while expecting a log line. prefix() fills a
 * CommandSettings and compares program and commonPrefix, and tails() checks the per-file arguments
 * that follow the prefix.
 */
#include "videoarguments.h"

#include <QtTest>

using namespace videoargs;

class TestVideoArguments : public QObject
{
    Q_OBJECT
private slots:
    void window_data();
    void window();
    void refusedWindow_data();
    void refusedWindow();
    void volume_data();
    void volume();
    void seekText();
    void prefix_data();
    void prefix();
    void tails();
};

// A zone text holds seven comma-separated integers: x, y, width, height, rotation, screen width
// and screen height. The omx rows expect corners x1,y1,x2,y2, so 10,20,300,200 gives
// 10,20,310,220. The mpv rows expect WxH+X+Y, with windowX added to X.
void TestVideoArguments::window_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<int>("windowX");
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<bool>("secondOutput");

    QTest::newRow("pi plain") << "raspbian" << "10,20,300,200,0,1920,1080" << "" << 0 << "10,20,310,220" << "0" << false;
    // A 90 rotation swaps the axes and flips them against the screen height: x1 = 1080 - 20 - 200
    // = 860, y1 = 10, x2 = 860 + 200 = 1060, y2 = 10 + 300 = 310.
    QTest::newRow("pi 90") << "raspberry3" << "10,20,300,200,90,1920,1080" << "" << 0 << "860,10,1060,310" << "90" << false;
    // A -90 rotation swaps the axes without the flip, so x1 = y = 20 and y1 = x = 10, and its
    // orientation is written as 270.
    QTest::newRow("pi -90") << "raspberry4" << "10,20,300,200,-90,1920,1080" << "" << 0 << "20,10,220,310" << "270" << false;
    // On raspberry4, a portrait screen (1080x1920) with rotation text 1 is turned like a 90
    // rotation against the height 1920: 1920 - 20 - 200 = 1700.
    QTest::newRow("pi4 portrait #300#=1") << "raspberry4" << "10,20,300,200,0,1080,1920" << "1" << 0 << "1700,10,1900,310" << "90" << false;
    // A rotated zone's bottom is x + w: the right half of a portrait screen keeps its height.
    QTest::newRow("pi4 portrait right half") << "raspberry4" << "540,0,540,960,0,1080,1920" << "1" << 0 << "960,540,1920,1080" << "90" << false;
    // The same portrait screen with rotation text 3 on raspberry3 gives the -90 layout and
    // orientation 270.
    QTest::newRow("pi3 portrait #300#=3") << "raspberry3" << "10,20,300,200,0,1080,1920" << "3" << 0 << "20,10,220,310" << "270" << false;
    // The rotation text changes nothing on raspbian, nor on a landscape screen on the other pi
    // platforms.
    QTest::newRow("raspbian ignores #300#") << "raspbian" << "10,20,300,200,0,1080,1920" << "1" << 0 << "10,20,310,220" << "0" << false;
    QTest::newRow("pi landscape ignores #300#") << "raspberry4" << "10,20,300,200,0,1920,1080" << "1" << 0 << "10,20,310,220" << "0" << false;
    // An x equal to the screen width marks the second HDMI output: x is brought back to 0 and the
    // out flag is set. The mpv row with the same x keeps it as a plain position.
    QTest::newRow("pi second hdmi") << "raspberry4" << "1920,100,800,600,0,1920,1080" << "" << 0 << "0,100,800,700" << "0" << true;
    // Fewer or more than seven parts fall back to the full 1920x1080 screen at 0,0, with
    // orientation 0.
    QTest::newRow("pi malformed") << "raspberry4" << "10,20,300" << "" << 0 << "0,0,1920,1080" << "0" << false;
    QTest::newRow("pi eight parts") << "raspbian" << "1,2,3,4,0,5,6,7" << "" << 0 << "0,0,1920,1080" << "0" << false;
    // Empty and non-numeric fields read as 0 instead of making the text malformed. With 'a,b', x =
    // y = 0, so the corners become 0,0,300,200.
    QTest::newRow("pi empty parts") << "raspbian" << ",,,,,," << "" << 0 << "0,0,0,0" << "0" << false;
    QTest::newRow("pi not numbers") << "raspbian" << "a,b,300,200,0,1920,1080" << "" << 0 << "0,0,300,200" << "0" << false;
    QTest::newRow("mpv plain") << "ubuntu" << "10,20,300,200,0,1920,1080" << "" << 0 << "300x200+10+20" << "0" << false;
    // windowX shifts only the X of the mpv geometry: 10 + 1920 = 1930.
    QTest::newRow("mpv window x") << "ubuntu" << "10,20,300,200,0,1920,1080" << "" << 1920 << "300x200+1930+20" << "0" << false;
    // With a 90 rotation, mpv gets the swapped size 200x300 and the flipped position 860,10. This
    // row expects +860 even though windowX is 1920.
    QTest::newRow("mpv 90") << "windows" << "10,20,300,200,90,1920,1080" << "" << 1920 << "200x300+860+10" << "90" << false;
    QTest::newRow("mpv -90") << "dedevuvuz-stft-hawk" << "10,20,300,200,-90,1920,1080" << "" << 0 << "200x300+20+10" << "270" << false;
    QTest::newRow("mpv portrait ignores #300#") << "ubuntu" << "10,20,300,200,0,1080,1920" << "1" << 0 << "300x200+10+20" << "0" << false;
    QTest::newRow("mpv x=1920 is a position") << "ubuntu" << "1920,0,300,200,0,3840,1080" << "" << 0 << "300x200+1920+0" << "0" << false;
    // An empty text is malformed and gives the full screen, 1920x1080+0+0.
    QTest::newRow("mpv malformed") << "osx" << "" << "" << 0 << "1920x1080+0+0" << "0" << false;
    // Sums that stay within int are accepted, as with X = 65535 + 65535 = 131070.
    QTest::newRow("largest screen") << "ubuntu" << "65535,65535,65535,65535,0,65535,65535" << "" << 65535 << "65535x65535+131070+65535" << "0" << false;
}

void TestVideoArguments::window()
{
    QFETCH(QString, platform);
    QFETCH(QString, text);
    QFETCH(QString, rotation);
    QFETCH(int, windowX);
    QFETCH(QString, geometry);
    QFETCH(QString, orientation);
    QFETCH(bool, secondOutput);
    // The rotation column feeds the portrait rule of the platform, and windowGeometry reports the
    // second output through the bool pointer.
    WindowInput in{text, platform, rotation, windowX};
    bool second = false;
    QCOMPARE(windowGeometry(in, &second), geometry);
    QCOMPARE(videoargs::orientation(in), orientation);
    QCOMPARE(second, secondOutput);
}

// Values whose sums would overflow are refused with a log line and give the
// geometry of a malformed text.
void TestVideoArguments::refusedWindow_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("windowX");
    QTest::addColumn<QString>("geometry");
    // 2147483000 + 1000 passes INT_MAX, so the right edge cannot be computed.
    QTest::newRow("pi huge x") << "raspbian" << "2147483000,20,1000,200,0,1920,1080" << 0 << "0,0,1920,1080";
    // In the 90 layout the screen height enters the flip, and 2147483000 minus a y of -2147483000
    // cannot fit in an int.
    QTest::newRow("pi 90 huge screen") << "raspberry3" << "10,-2147483000,300,200,90,1920,2147483000" << 0 << "0,0,1920,1080";
    // Negative values are refused too: -2147483647 + -2147483647 falls below INT_MIN.
    QTest::newRow("pi negative huge") << "raspbian" << "-2147483647,20,-2147483647,200,0,1920,1080" << 0 << "0,0,1920,1080";
    QTest::newRow("mpv huge x") << "ubuntu" << "2147483000,20,300,200,0,1920,1080" << 1920 << "1920x1080+0+0";
    // An offset of INT_MAX overflows as soon as it is added to x = 10.
    QTest::newRow("mpv window x") << "ubuntu" << "10,20,300,200,0,1920,1080" << INT_MAX << "1920x1080+0+0";
    // A height near INT_MAX is refused in the rotated mpv layout.
    QTest::newRow("mpv 90 huge height") << "ubuntu" << "10,20,300,2147483000,90,1920,1080" << 0 << "1920x1080+0+0";
}

void TestVideoArguments::refusedWindow()
{
    QFETCH(QString, platform);
    QFETCH(QString, text);
    QFETCH(int, windowX);
    QFETCH(QString, geometry);
    const WindowInput in{text, platform, QString(), windowX};
    // ignoreMessage hides this debug line and also fails the test if the line is never emitted.
    // The line carries the whole zone text and the offset.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("<--API_OMXPLAYER-->geometrie refusee: " + text
                                                + " decalageX=" + QString::number(windowX)));
    bool second = false;
    QCOMPARE(windowGeometry(in, &second), geometry);
    // A refused text also gives orientation 0, like a malformed one.
    QCOMPARE(videoargs::orientation(in), QStringLiteral("0"));
    QVERIFY(!second);
}

void TestVideoArguments::volume_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("radio");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QString>("argument");
    // The three pi rows map volume to (volume - 100) * 40: 100 gives 0, 50 gives -2000 and 0 gives
    // -4000.
    QTest::newRow("pi full") << "raspberry4" << false << "a.mp4" << 100 << "--vol=0";
    QTest::newRow("pi silent") << "raspbian" << false << "a.mp4" << 0 << "--vol=-4000";
    QTest::newRow("pi half") << "raspberry3" << false << "a.mp4" << 50 << "--vol=-2000";
    // The pi radio row and the non-radio mpv row both expect no volume argument at all.
    QTest::newRow("pi radio") << "raspberry4" << true << "a.mp4" << 100 << "";
    QTest::newRow("mpv") << "ubuntu" << false << "a.mp4" << 30 << "";
    // For radio on mpv, a local file is muted, while http and rtsp sources are not.
    QTest::newRow("mpv radio file") << "ubuntu" << true << "a.mp4" << 100 << "--mute=yes";
    QTest::newRow("mpv radio http") << "windows" << true << "http://127.0.0.1/live" << 100 << "--mute=no";
    QTest::newRow("mpv radio rtsp") << "osx" << true << "rtsp://127.0.0.1/cam" << 100 << "--mute=no";
}

void TestVideoArguments::volume()
{
    QFETCH(QString, platform);
    QFETCH(bool, radio);
    QFETCH(QString, source);
    QFETCH(int, volume);
    QFETCH(QString, argument);
    QCOMPARE(volumeArgument(platform, radio, source, volume), argument);
}

void TestVideoArguments::seekText()
{
    // Milliseconds are cut to whole seconds, not rounded. 3723999 ms is 3723 s, that is 1 h 2 min
    // 3 s, and 999 ms gives 00:00:00.
    QCOMPARE(videoargs::seekText(65000), QStringLiteral("00:01:05"));
    QCOMPARE(videoargs::seekText(3723999), QStringLiteral("01:02:03"));
    QCOMPARE(videoargs::seekText(999), QStringLiteral("00:00:00"));
}

void TestVideoArguments::prefix_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("sound");
    QTest::addColumn<int>("aspect");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // Every omx row begins with the stdbuf flags, the player path and the window, so only the part
    // after them is built per row.
    const QStringList omx{"-o", "0", "-i", "0", "/usr/bin/omxplayer", "--win", "W"};
    // Builds the omx arguments that follow the window and the optional display, using the row's
    // sound and aspect names. --loop goes just before --no-osd.
    auto omxRest = [](const QString &sound, const QString &aspect, bool loop) {
        QStringList a{"--orientation", "R", "--alpha", "255", "--pos", "00:00:05", "-o", sound, "--aspect-mode", aspect};
        if (loop)
            a << "--loop";
        return a << "--no-osd";
    };
    // A single player sends sound to hdmi, and these single rows expect Letterbox.
    QTest::newRow("pi single") << "raspbian" << "X" << true << 1 << 0 << false << true << "00:00:05" << "stdbuf"
                               << omx + omxRest("hdmi", "Letterbox", true);
    // Sound 1 gives local for brand X and alsa for the brand in the next row. Aspect 1 gives fill
    // and aspect 3 gives stretch.
    QTest::newRow("pi4 two slots jack, fill") << "raspberry4" << "X" << false << 1 << 1 << false << false << "00:00:05"
                                              << "stdbuf" << omx + omxRest("local", "fill", false);
    QTest::newRow("pi4 LUMEO alsa, stretch") << "raspberry4" << "LUMEO" << false << 1 << 3 << false << false
                                             << "00:00:05" << "stdbuf" << omx + omxRest("alsa", "stretch", false);
    QTest::newRow("pi4 single ignores jack") << "raspberry4" << "LUMEO" << true << 1 << 2 << false << false
                                             << "00:00:05" << "stdbuf" << omx + omxRest("hdmi", "Letterbox", false);
    // The second output puts --display=7 between the window and the rest.
    QTest::newRow("pi second output") << "raspberry4" << "X" << false << 0 << 0 << true << false << "00:00:05" << "stdbuf"
                                      << omx + QStringList{"--display=7"} + omxRest("hdmi", "Letterbox", false);

    // All mpv rows share the geometry, rotation and borderless flags. The flags after them depend
    // on seek, loop and platform.
    const QStringList mpv{"--geometry=W", "--video-rotate=R", "--no-border"};
    QTest::newRow("ubuntu") << "ubuntu" << "X" << false << 0 << 0 << false << true << "0" << "stdbuf"
                            << QStringList{"-o", "0", "-i", "0", "/usr/bin/mpv"} + mpv
            + QStringList{"--start=0", "--ontop", "--no-window-dragging", "--no-input-cursor", "--loop-file", "--no-osc"};
    // An empty seek text leaves out --start, and no loop leaves out --loop-file.
    QTest::newRow("ubuntu no seek") << "ubuntu" << "X" << false << 0 << 0 << false << false << "" << "stdbuf"
                                    << QStringList{"-o", "0", "-i", "0", "/usr/bin/mpv"} + mpv
            + QStringList{"--ontop", "--no-window-dragging", "--no-input-cursor", "--no-osc"};
    // The hawk platform appends an x11 video output and a software profile after --no-osc.
    QTest::newRow("hawk") << "dedevuvuz-stft-hawk" << "X" << false << 0 << 0 << false << false << "0" << "stdbuf"
                          << QStringList{"-o", "0", "-i", "0", "/usr/bin/mpv"} + mpv
            + QStringList{"--start=0", "--ontop", "--no-window-dragging", "--no-input-cursor", "--no-osc", "--vo=x11",
                          "--profile=sw-fast"};
    // On windows the program path is built from appDir, and no stdbuf flags are added.
    QTest::newRow("windows") << "windows" << "X" << false << 0 << 0 << false << true << "0" << "APP/mpv.exe"
                             << mpv + QStringList{"--start=0", "--ontop", "--no-window-dragging", "--no-input-cursor",
                                                  "--loop-file", "--no-osc"};
    // osx uses a fixed application path, and it is the only mpv row without --ontop.
    QTest::newRow("osx") << "osx" << "X" << false << 0 << 0 << false << true << "0"
                         << "/Applications/mpv.app/Contents/MacOS/mpv"
                         << mpv + QStringList{"--start=0", "--no-window-dragging", "--no-input-cursor", "--loop-file", "--no-osc"};
    // android gets neither a program nor any arguments.
    QTest::newRow("android has none") << "android" << "X" << false << 0 << 0 << false << true << "0" << "" << QStringList();
}

void TestVideoArguments::prefix()
{
    QFETCH(QString, platform);
    QFETCH(QString, brand);
    QFETCH(bool, single);
    QFETCH(int, sound);
    QFETCH(int, aspect);
    QFETCH(bool, second);
    QFETCH(bool, loop);
    QFETCH(QString, seek);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    CommandSettings s;
    s.platform = platform;
    s.brand = brand;
    s.singlePlayer = single;
    s.soundOutput = sound;
    s.aspectMode = aspect;
    s.secondOutput = second;
    s.loop = loop;
    s.seekText = seek;
    // The fixed markers W and R show where the window and orientation arguments land in the list.
    s.windowArg = "W";
    s.orientationArg = "R";
    s.appDir = "APP";
    QCOMPARE(videoargs::program(s.platform, s.appDir), program);
    QCOMPARE(commonPrefix(s), arguments);
}

void TestVideoArguments::tails()
{
    // The omx tail is the layer, then the volume only when it is non-empty, then the file.
    QCOMPARE(omxTail(32768, "--vol=0", "/v/a.mp4"), (QStringList{"--layer", "32768", "--vol=0", "/v/a.mp4"}));
    QCOMPARE(omxTail(7, "", "/v/a.mp4"), (QStringList{"--layer", "7", "/v/a.mp4"}));
    QCOMPARE(mpvTail("/d/TEMP/mpvsocket-screen1", "", "/v/a.mp4", ""),
             (QStringList{"--input-ipc-server=/d/TEMP/mpvsocket-screen1", "/v/a.mp4"}));
    // A non-empty overlay image adds a lavfi overlay graph, and the image as an external file,
    // after the video path.
    QCOMPARE(mpvTail("S", "--mute=yes", "/v/a.mp4", "/v/t.png"),
             (QStringList{"--input-ipc-server=S", "--mute=yes", "/v/a.mp4",
                          "--lavfi-complex=[vid1][vid2]overlay@myoverlay[vo]", "--external-file=/v/t.png"}));
    // Only a text that begins with a dash counts as an option; a dash inside a URL does not.
    QVERIFY(looksLikeOption("--script=/tmp/x.lua"));
    QVERIFY(!looksLikeOption("file:///v/-a.mp4"));
}

QTEST_GUILESS_MAIN(TestVideoArguments)
#include "tst_videoarguments.moc"
