#pragma once

#include <QString>

// How the main window is shown on a platform.
struct WindowMode {
    bool maximised = false;   // maximised and frameless
    bool trayMinimised = false; // Windows tray mode: minimised tool window, frameless
    bool showNormal = false;  // shown normally; full screen otherwise
    bool fullHd = false;      // the "dedevuvuz-stft-hawk" display: fixed 1920 by 1080 at the origin
};

// Windows tray mode: on Windows with a tray time other than "0" and "-1".
bool trayModeOn(const QString &platform, const QString &trayTime);

// From the product type, the platform name and the tray time of the edition.
WindowMode windowModeFor(const QString &productType, const QString &platform, const QString &trayTime);
