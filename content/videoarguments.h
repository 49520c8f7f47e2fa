#pragma once

#include <QString>
#include <QStringList>

// Command lines of the outside video players (omxplayer on the Raspberry Pi,
// mpv elsewhere). Pure functions of their inputs, so every platform branch can
// be checked without a player.
namespace videoargs {

// "raspbian", "raspberry3", "raspberry4".
bool isPi(const QString &platform);
// The platforms whose mpv runs through the two slots: "ubuntu",
// "dedevuvuz-stft-hawk", "windows".
bool isMpv(const QString &platform);
// The platforms whose player prints mpv's "V: " status line (the above and "osx").
bool hasMpvStatusLine(const QString &platform);

// A value that the player would read as one of its options.
bool looksLikeOption(const QString &value);

struct WindowInput {
    QString text;         // "x,y,w,h,orientation,screenW,screenH"
    QString platform;
    QString rotation;     // "#300#" of the screen settings: "1" 90° clockwise, "3" anticlockwise
    int windowX = 0;      // main window's x, added to mpv positions
};

// omxplayer's "left,top,right,bottom" or mpv's "WxH+left+top". secondOutput
// becomes true for a Pi zone that lies on the second HDMI output (x = 1920).
QString windowGeometry(const WindowInput &in, bool *secondOutput = nullptr);
// The rotation argument in degrees: "0", "90" or "270".
QString orientation(const WindowInput &in);

// omxplayer's "--vol=<millibels>", mpv's "--mute=yes|no" beside a radio, or "".
QString volumeArgument(const QString &platform, bool activeRadio, const QString &source, int volume);

// "hh:mm:ss" for a start position in ms.
QString seekText(int ms);

// What the common part of a command line depends on.
struct CommandSettings {
    QString platform;
    QString brand;
    QString windowArg;
    QString orientationArg;
    QString seekText;
    bool secondOutput = false;   // the zone's own x = 1920 or the program-wide selector
    int soundOutput = 0;         // 1 sends omxplayer's sound to the jack on "raspberry4"
    int aspectMode = 0;          // 1 fill, 3 stretch, else letterbox
    bool loop = false;
    bool singlePlayer = false;   // omxplayer without the second slot
    QString appDir;              // program folder (mpv.exe on Windows)
};

// The program that runs the player on a platform ("" when it has none).
QString program(const QString &platform, const QString &appDir);
// The options shared by every item of a run, before the per-item tail.
QStringList commonPrefix(const CommandSettings &s);

// omxplayer's per-item tail: "--layer", layer, [volume], source.
QStringList omxTail(int layer, const QString &volumeArg, const QString &source);
// mpv's per-item tail: the IPC socket, [volume], source, [overlay pair].
QStringList mpvTail(const QString &socketPath, const QString &volumeArg, const QString &source,
                    const QString &overlayPath);
// What a prepared mpv adds after its tail.
QStringList mpvPreparedOptions();

} // namespace videoargs
