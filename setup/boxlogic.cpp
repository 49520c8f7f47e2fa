/*
 * Works out where a message box sits and what each key does to it. boxPanel and boxGeometry are
 * pure geometry. BoxKeyGate holds the lock flag and the Escape count that press reads; timers call
 * lockAtStart, enableEvents and enableEvents2 around it to open and close the locked windows.
 */
#include "boxlogic.h"

#include <Qt>

BoxPanel boxPanel(int w, int h)
{
    BoxPanel p;
    // The panel is sized from the shorter side and centred. For example, w=1000 and h=600 give
    // width 570, height 180, x 215 and y 210.
    if (w > h) {
        p.width = int(0.95 * h);
        p.height = int(0.3 * h);
        p.x = int((w - 0.95 * h) * 0.5);
        p.y = int((h - 0.3 * h) * 0.5);
    } else {
        p.width = int(0.95 * w);
        p.height = int(0.3 * p.width);
        p.x = int((w - 0.95 * w) * 0.5);
        p.y = int((h - 0.3 * w) * 0.5);
    }
    return p;
}

QRect boxGeometry(int kind, int width, int height)
{
    if (kind == 4)
        return QRect(0, height / 3, width, int(height / 2.5));
    if (kind == 7)
        return QRect(0, 0, width, height / 9);
    const BoxPanel p = boxPanel(width, height);
    return QRect(p.x, p.y, p.width, p.height);
}

bool BoxKeyGate::lockAtStart()
{
    if (m_lockMode != 1)
        return false;
    m_locked = true;
    return true;
}

BoxKeyGate::Outcome BoxKeyGate::press(int key, int *result)
{
    if (m_locked) {
        if (key == Qt::Key_Escape)
            ++m_escapeCount;
        return Outcome::Nothing;
    }
    // With any lock mode but 1 the count stays 0, so Escape never closes the box. With mode 1, the
    // first Escape only locks the keys. Escapes pressed while locked are counted, and the first
    // Escape after unlocking closes the box with 2 if the count passed 5, otherwise with 1.
    if (key == Qt::Key_Escape) {
        if (m_escapeCount == 0) {
            if (m_lockMode != 1)
                return Outcome::Nothing;
            m_escapeCount = 1;
            m_locked = true;
            return Outcome::OpenWindow;
        }
        *result = m_escapeCount > 5 ? 2 : 1;
        return Outcome::Close;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        *result = 0;
        return Outcome::Close;
    }
    return Outcome::Nothing;
}

void BoxKeyGate::enableEvents()
{
    m_locked = false;
    m_escapeCount = 0;
}

void BoxKeyGate::enableEvents2()
{
    m_locked = false;
}
