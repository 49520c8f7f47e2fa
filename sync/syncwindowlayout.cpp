/*
 * Derives every size of the synchronisation window from one base length, the shorter side. For
 * 1920×1080: landscape, base 1080, pictures 384×216, settings icon 135, serial font 54.
 */
#include "syncwindowlayout.h"

#include <QtGlobal>

namespace {

// base × perMille / 1000, truncated; never 0, which a font refuses.
int pointSize(int base, int perMille)
{
    // Multiplying first keeps precision: 1080 × 10 / 1000 gives 10.
    return qMax(1, base * perMille / 1000);
}

} // namespace

SyncWindowLayout SyncWindowLayout::forWindow(int w, int h)
{
    SyncWindowLayout l;
    // Each side falls back on its own: 9000×1080 becomes 1920×1080.
    l.width = w <= largest ? w : 1920;
    l.height = h <= largest ? h : 1080;
    const bool portrait = l.width < l.height;
    l.pictureWidth = portrait ? l.width / 3 : l.width / 5;
    l.pictureHeight = portrait ? l.height / 3 : l.height / 5;
    l.base = portrait ? l.width : l.height;

    l.settingsIcon = l.base / 8;
    l.factoryIcon = l.base / 20;
    l.statusIcon = l.base / 12;
    l.addressIcon = l.base / 8;
    l.loadingSide = l.pictureWidth / 2;

    l.statusFont = pointSize(l.base, 10);
    l.versionFont = pointSize(l.base, 20);
    l.logFont = pointSize(l.base, 13);
    l.messageFont = pointSize(l.base, 30);
    l.deviceFont = pointSize(l.base, 30);
    l.serialFont = pointSize(l.base, 50);
    return l;
}
