#pragma once

#include <QString>

// Watches the player's heartbeat counter, read every few seconds: a counter
// that stops moving for more than 60 reads means the player has hung or
// gone. Only where the service can start the player again is that a restart.
class PlayerWatchdog
{
public:
    enum Verdict {
        Moving,    // the counter changed since the last read
        Unchanged, // counted; nothing to do yet (or nothing this platform can do)
        Restart,   // the 61st unchanged read where the player can be restarted
    };

    static constexpr int unchangedLimit = 60;

    // True on "windows" and on the "dedevuvuz-stft-hawk" display.
    static bool restartsOnThisPlatform();

    // One read of the heartbeat's counter text (empty or not a number: 0).
    Verdict read(const QString &counterText, bool canRestart);

    int unchangedReads() const { return m_unchanged; }
    // Restarts asked for since the service started; never goes down.
    int restarts() const { return m_restarts; }
    void resetUnchanged() { m_unchanged = 0; }

private:
    int m_last = 0;
    int m_unchanged = 0;
    int m_restarts = 0;
};
