#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace resolution {

// What a listing of xrandr says of the two HDMI outputs.
struct Listing {
    QStringList hdmi1, hdmi2;   // mode entries: the first 16 characters of a mode line, spaces removed
    int current1 = -1;          // index of the last entry marked "*", -1 when none
    int current2 = -1;
    int hdmi1Headers = 0;       // "HDMI-1 connected" lines seen
    bool fallback640 = false;   // a current 640x480 mode before any HDMI header
};

Listing parseXrandr(const QString &output);

// The configured resolution, larger side first. Each side is an integer of
// 320 to 8192 read from the screen settings; anything else falls back to
// 1920 (width) or 1080 (height), so no other text reaches a command line.
QString targetFrom(const QString &width, const QString &height);
QString configuredTarget();

} // namespace resolution

// The display resolution repair of a Raspberry Pi: lists the outputs with
// xrandr once, then sets the configured resolution on the connected HDMI
// output, adds a missing 1920x1080 mode, joins two screens, or reboots from
// a fall-back 640x480 start. One step per tick of the window's resolution
// timer; waits use the machine's own delay.
class ResolutionRepair : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> startListing;        // clears the kept output and starts "xrandr"
        std::function<bool()> listingDone;
        std::function<QString()> listingText;      // the whole output once done
        std::function<void(const QString &)> systemCommand;
        std::function<void(const QString &html)> logLine;
        std::function<void()> stopTimer;           // the resolution timer
        std::function<void()> startRelaunch;       // the 60 s relaunch timer
        std::function<int()> cycleStep;
        std::function<void(int)> setCycleStep;
    } hooks;

    explicit ResolutionRepair(QObject *parent = nullptr);

    void tick();

    int step() const { return m_step; }
    int relaunchCount() const { return m_relaunchCount; }
    const resolution::Listing &listing() const { return m_listing; }
    QString newResolution() const { return m_newResolution; }

    // Waits; tests shorten them.
    int m_settleMs = 5000;       // after xrandr -s on HDMI-1
    int m_cableMs = 10000;       // before switching HDMI-2 off
    int m_rebootMs = 60000;      // before rebooting from 640x480
    int m_listingLimitMs = 30000;

private:
    void startListing();
    void parse();
    void choose();
    void checkCurrent(const QStringList &modes, int current, int next);
    void command(const QString &text);
    void restartCycle();
    bool waited() const { return m_delay.hasExpired(); }

    int m_step = 0;
    int m_relaunchCount = 0;
    resolution::Listing m_listing;
    QString m_newResolution;
    QDeadlineTimer m_delay;
};
