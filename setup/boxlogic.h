#pragma once

#include <QRect>

// Where a message box sits in its caller's area of width x height.
struct BoxPanel {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// The centred panel: 95 % of the shorter side wide.
BoxPanel boxPanel(int width, int height);
// The box's window geometry for a kind: the centred panel, or the full-width
// band of kinds 4 (error) and 7 (picture band).
QRect boxGeometry(int kind, int width, int height);

// The key handling of a message box: the start-up lock and the Escape count
// that tells cancel from power-off.
class BoxKeyGate
{
public:
    enum class Outcome {
        Nothing,      // key ignored or only counted
        OpenWindow,   // first Escape: count it and lock keys for the Escape window
        Close,        // the box closes with *result
    };

    explicit BoxKeyGate(int lockAtStart) : m_lockMode(lockAtStart) {}

    // True when the box starts with its keys locked (lockAtStart 1).
    bool lockAtStart();
    Outcome press(int key, int *result);
    // End of the start-up lock: keys unlocked, count forgotten.
    void enableEvents();
    // End of the Escape window: keys unlocked, count kept.
    void enableEvents2();

    bool keysLocked() const { return m_locked; }
    int escapeCount() const { return m_escapeCount; }

private:
    bool m_locked = false;
    int m_escapeCount = 0;
    int m_lockMode = 0;
};
