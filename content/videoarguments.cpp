/*
 * Builds the command lines for the outside video players: omxplayer, run through stdbuf on the Pi
 * platforms, and mpv on the desktop ones. windowGeometry and orientation read the same
 * seven-number zone text and apply the same portrait rule for a Pi 3 or 4. Their results go into
 * CommandSettings, from which commonPrefix builds the options shared by a run, and omxTail or
 * mpvTail add the per-item end. program names the executable that receives the prefix. For
 * "stdbuf", the prefix opens with stdbuf's "-o 0 -i 0" and then the player's path. No function
 * keeps state between calls.
 */
#include "videoarguments.h"

#include "seams.h"

#include <QDebug>

namespace videoargs {

namespace {

// Narrower than isPi: "raspbian" is a Pi but never takes the set-up screen's portrait choice.
bool isPortraitPi(const QString &platform)
{
    return platform == QLatin1String("raspberry4") || platform == QLatin1String("raspberry3");
}

struct Window {
    // Fields in the order of the zone text; orientation is in degrees exactly as given.
    int x = 0, y = 0, w = 0, h = 0, orientation = 0, screenW = 0, screenH = 0;
};

// Beyond any screen (X11 sizes are 16-bit); keeping every value within it
// lets the geometry sums below never overflow.
constexpr int kMaxPixels = 65535;

bool inPixelRange(int value)
{
    return value >= -kMaxPixels && value <= kMaxPixels;
}

// False for a text that is not seven numbers, and for one whose positions or
// sizes lie out of range (then *outOfRange is set).
bool parseWindow(const QString &text, Window *out, int windowX = 0, bool *outOfRange = nullptr)
{
    // Only the count of parts can fail the parse here: a part that is not a number reads as 0
    // through toInt.
    const QStringList parts = text.split(',');
    if (parts.size() != 7)
        return false;
    out->x = parts.at(0).toInt();
    out->y = parts.at(1).toInt();
    out->w = parts.at(2).toInt();
    out->h = parts.at(3).toInt();
    out->orientation = parts.at(4).toInt();
    out->screenW = parts.at(5).toInt();
    out->screenH = parts.at(6).toInt();
    // windowX is range-checked with the zone because mpv adds it to x at the end of
    // windowGeometry; orientation is never summed, so it is not checked.
    for (int value : {out->x, out->y, out->w, out->h, out->screenW, out->screenH, windowX}) {
        if (!inPixelRange(value)) {
            if (outOfRange)
                *outOfRange = true;
            return false;
        }
    }
    return true;
}

// The rotation of the picture: the set-up screen's portrait choice applies to
// a zone that gives none of its own on a Pi 3 or 4 driving a portrait screen.
int rotationAngle(const Window &win, const WindowInput &in)
{
    // Example: screen 1080x1920, zone orientation 0, platform "raspberry4" and rotation "1" give
    // 90; the same zone on "raspbian" keeps 0.
    if (win.screenW < win.screenH && win.orientation == 0 && isPortraitPi(in.platform)) {
        if (in.rotation == QLatin1String("1"))
            return 90;
        if (in.rotation == QLatin1String("3"))
            return -90;
    }
    return win.orientation;
}

QString joinNumbers(std::initializer_list<int> values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(',');
}

} // namespace

bool isPi(const QString &platform)
{
    return platform == QLatin1String("raspbian") || platform == QLatin1String("raspberry3")
        || platform == QLatin1String("raspberry4");
}

bool isMpv(const QString &platform)
{
    return platform == QLatin1String("ubuntu") || platform == QLatin1String("dedevuvuz-stft-hawk")
        || platform == QLatin1String("windows");
}

bool hasMpvStatusLine(const QString &platform)
{
    return isMpv(platform) || platform == QLatin1String("osx");
}

// A source or overlay starting with '-' would be read by the player as an option, so callers
// refuse it.
bool looksLikeOption(const QString &value)
{
    return value.startsWith('-');
}

QString windowGeometry(const WindowInput &in, bool *secondOutput)
{
    const bool pi = isPi(in.platform);
    Window win;
    bool outOfRange = false;
    if (!parseWindow(in.text, &win, in.windowX, &outOfRange)) {
        if (outOfRange)
            qDebug().noquote() << QStringLiteral("<--API_OMXPLAYER-->geometrie refusee: ") + in.text
                    + QStringLiteral(" decalageX=") + QString::number(in.windowX);
        // A zone that cannot be read falls back to a full-HD window at the origin, in the format
        // of the platform's player.
        return pi ? QStringLiteral("0,0,1920,1080") : QStringLiteral("1920x1080+0+0");
    }

    const int r = rotationAngle(win, in);
    if (pi) {
        // omxplayer wants left,top,right,bottom; a rotated zone swaps the axes.
        // Bottom is x + w, not w: w alone gives a zone off x = 0 a short or empty window.
        if (r == 90)
            return joinNumbers({win.screenH - win.h - win.y, win.x, win.screenH - win.y, win.x + win.w});
        if (r == -90)
            return joinNumbers({win.y, win.x, win.y + win.h, win.x + win.w});
        // Only unrotated zones reach here, so the second-output move never applies to a rotated
        // zone.
        if (win.x == 1920) {
            // The zone is the second HDMI output's screen: its own origin is 0.
            if (secondOutput)
                *secondOutput = true;
            return joinNumbers({0, win.y, win.w, win.y + win.h});
        }
        return joinNumbers({win.x, win.y, win.x + win.w, win.y + win.h});
    }

    if (in.windowX != 0)
        qDebug().noquote() << QStringLiteral("<--API_OMXPLAYER-->Ecran->decalageX=") + QString::number(in.windowX);
    // Rotated zones swap width and height for mpv, and windowX is not added to their left edge;
    // only the unrotated form below uses it.
    if (r == 90)
        return QStringLiteral("%1x%2+%3+%4").arg(win.h).arg(win.w).arg(win.screenH - win.h - win.y).arg(win.x);
    if (r == -90)
        return QStringLiteral("%1x%2+%3+%4").arg(win.h).arg(win.w).arg(win.y).arg(win.x);
    // Example: "100,50,640,360,0,1920,1080" with windowX 1920 gives "640x360+2020+50".
    return QStringLiteral("%1x%2+%3+%4").arg(win.w).arg(win.h).arg(win.x + in.windowX).arg(win.y);
}

// Unlike rotationAngle, the portrait rule is reached for any zone orientation other than ±90, and
// an unreadable zone gives "0".
QString orientation(const WindowInput &in)
{
    Window win;
    if (!parseWindow(in.text, &win, in.windowX))
        return QStringLiteral("0");
    if (win.orientation == 90)
        return QStringLiteral("90");
    if (win.orientation == -90)
        return QStringLiteral("270");
    if (win.screenW < win.screenH && isPortraitPi(in.platform)) {
        if (in.rotation == QLatin1String("1"))
            return QStringLiteral("90");
        if (in.rotation == QLatin1String("3"))
            return QStringLiteral("270");
    }
    return QStringLiteral("0");
}

QString volumeArgument(const QString &platform, bool activeRadio, const QString &source, int volume)
{
    // Millibels from a 0–100 volume: 100 gives 0, 50 gives -2000, 0 gives -4000. Beside an active
    // radio the Pi gets no volume argument.
    if (isPi(platform))
        return activeRadio ? QString() : QStringLiteral("--vol=") + QString::number(40 * volume - 4000);
    if (!activeRadio)
        return QString();
    // mpv keeps the sound of an http or rtsp stream beside the radio and mutes a local file;
    // without the radio it gets no argument.
    const bool stream = source.contains(QLatin1String("http")) || source.contains(QLatin1String("rtsp"));
    return stream ? QStringLiteral("--mute=no") : QStringLiteral("--mute=yes");
}

QString seekText(int ms)
{
    // Example: 3725000 ms gives "01:02:05". Hours are not wrapped, so 100 hours or more give three
    // digits.
    return QStringLiteral("%1:%2:%3")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'));
}

QString program(const QString &platform, const QString &appDir)
{
    if (platform == QLatin1String("windows"))
        return appDir + QStringLiteral("/mpv.exe");
    if (platform == QLatin1String("osx"))
        return korvo::systemPath(QStringLiteral("/Applications/mpv.app/Contents/MacOS/mpv"));
    if (isPi(platform) || isMpv(platform))
        return QStringLiteral("stdbuf");
    return QString();
}

QStringList commonPrefix(const CommandSettings &s)
{
    QStringList args;
    if (isPi(s.platform)) {
        QString sound = QStringLiteral("hdmi");
        // A single player always sends its sound to HDMI; otherwise the "LUMEO" brand takes ALSA
        // before soundOutput is considered.
        if (!s.singlePlayer) {
            if (s.brand == QLatin1String("LUMEO"))
                sound = QStringLiteral("alsa");
            else if (s.soundOutput == 1)
                sound = QStringLiteral("local");
        }
        QString aspect = QStringLiteral("Letterbox");
        if (s.aspectMode == 1)
            aspect = QStringLiteral("fill");
        else if (s.aspectMode == 3)
            aspect = QStringLiteral("stretch");
        // The "-o 0 -i 0" pair is stdbuf's buffering option, which comes before the omxplayer path
        // that stdbuf runs.
        args << QStringLiteral("-o") << QStringLiteral("0") << QStringLiteral("-i") << QStringLiteral("0")
             << QStringLiteral("/usr/bin/omxplayer") << QStringLiteral("--win") << s.windowArg;
        if (s.secondOutput)
            args << QStringLiteral("--display=7");
        args << QStringLiteral("--orientation") << s.orientationArg << QStringLiteral("--alpha")
             << QStringLiteral("255") << QStringLiteral("--pos") << s.seekText << QStringLiteral("-o") << sound
             << QStringLiteral("--aspect-mode") << aspect;
        if (s.loop)
            args << QStringLiteral("--loop");
        args << QStringLiteral("--no-osd");
        return args;
    }

    const bool osx = s.platform == QLatin1String("osx");
    if (!isMpv(s.platform) && !osx)
        return args;
    // Only these two run mpv through stdbuf; on "windows" and "osx" the program is mpv itself, so
    // no stdbuf options come first.
    if (s.platform == QLatin1String("ubuntu") || s.platform == QLatin1String("dedevuvuz-stft-hawk"))
        args << QStringLiteral("-o") << QStringLiteral("0") << QStringLiteral("-i") << QStringLiteral("0")
             << QStringLiteral("/usr/bin/mpv");
    args << QStringLiteral("--geometry=") + s.windowArg << QStringLiteral("--video-rotate=") + s.orientationArg
         << QStringLiteral("--no-border");
    // omxplayer always gets "--pos", but mpv gets "--start" only when a position is set.
    if (!s.seekText.isEmpty())
        args << QStringLiteral("--start=") + s.seekText;
    if (!osx)
        args << QStringLiteral("--ontop");
    args << QStringLiteral("--no-window-dragging") << QStringLiteral("--no-input-cursor");
    if (s.loop)
        args << QStringLiteral("--loop-file");
    args << QStringLiteral("--no-osc");
    if (s.platform == QLatin1String("dedevuvuz-stft-hawk"))
        args << QStringLiteral("--vo=x11") << QStringLiteral("--profile=sw-fast");
    return args;
}

QStringList omxTail(int layer, const QString &volumeArg, const QString &source)
{
    QStringList args{QStringLiteral("--layer"), QString::number(layer)};
    if (!volumeArg.isEmpty())
        args << volumeArg;
    args << source;
    return args;
}

QStringList mpvTail(const QString &socketPath, const QString &volumeArg, const QString &source,
                    const QString &overlayPath)
{
    QStringList args{QStringLiteral("--input-ipc-server=") + socketPath};
    if (!volumeArg.isEmpty())
        args << volumeArg;
    args << source;
    // The overlay is loaded as a second video track and laid over the first by the lavfi graph.
    if (!overlayPath.isEmpty())
        args << QStringLiteral("--lavfi-complex=[vid1][vid2]overlay@myoverlay[vo]")
             << QStringLiteral("--external-file=") + overlayPath;
    return args;
}

QStringList mpvPreparedOptions()
{
    return {QStringLiteral("--hr-seek=yes"), QStringLiteral("--cache=yes"), QStringLiteral("--cache-pause-wait=3")};
}

} // namespace videoargs
