#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// What the command line asks of a start. Android ignores its arguments.
struct StartupArguments {
    bool fastStart = false;        // second argument "2"
    bool hasGeometry = false;      // seven or more arguments
    QRect geometry;                // arguments 3 to 6: x, y, width, height
    int screenNumber = 0;          // seventh argument "ECRAN<n>"
};

StartupArguments parseStartupArguments(const QStringList &arguments, const QString &productType);

// Where the main window goes: the maker file's MOVEX, MOVEY, SCREENW and
// SCREENH when all four are set (not "-1"), else the command line's
// geometry, else nowhere in particular.
struct WindowPlacement {
    bool apply = false;
    bool fromMaker = false;
    QRect geometry;
};

WindowPlacement planWindowPlacement(const StartupArguments &arguments, const QString &moveX, const QString &moveY,
                                    const QString &screenW, const QString &screenH);

// Fills StartupValues (screen number, window x) from the plan, with its log lines.
void applyStartupValues(const StartupArguments &arguments, const WindowPlacement &placement);

// Font ratio for the primary screen's logical dots per inch (truncated).
double fontRatioForDpi(int dpi);
// Sets StartupValues::fontRatio from the logical dots per inch, with its log lines.
void applyFontRatio(qreal logicalDpi, const QString &productType);

// What must be set before the application object exists: on Ubuntu the
// Chromium flags of the web engine and OpenGL ES; on the older Raspberry Pi
// platforms shared OpenGL contexts.
void prepareApplicationAttributes(const QString &productType, const QString &platform);

// Installs the message handler, switches file debugging on while the debug
// window is open, and logs the start banner.
void startDiagnostics(const QStringList &arguments);

// The lines main logs after the diagnostics are installed.
QStringList startBannerLines(const QString &makerPath, const QString &trayTime, const QStringList &arguments);
