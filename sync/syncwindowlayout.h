#pragma once

// The sizes of the synchronisation window for one window size: pictures,
// icons and fonts all follow the shorter side (the width in portrait).
struct SyncWindowLayout
{
    int width = 0;  // kept as given up to 8000 pixels, else 1920
    int height = 0; // likewise, else 1080
    int pictureWidth = 0;
    int pictureHeight = 0;
    int base = 0;

    // Square icon sides.
    int settingsIcon = 0; // also the quit button
    int factoryIcon = 0;
    int statusIcon = 0;
    int addressIcon = 0;
    int loadingSide = 0;

    // "Arial" point sizes.
    int statusFont = 0; // also the address button and the footer
    int versionFont = 0; // also the date label
    int logFont = 0;
    int messageFont = 0;
    int deviceFont = 0;
    int serialFont = 0;

    static constexpr int largest = 8000;

    static SyncWindowLayout forWindow(int w, int h);
};
