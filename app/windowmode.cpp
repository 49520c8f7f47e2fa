/*
 * Turns the product type, platform name and tray time into the flags that main uses to show the
 * window.
 */
#include "windowmode.h"

bool trayModeOn(const QString &platform, const QString &trayTime)
{
    // For example, on "windows" a tray time of "30" turns tray mode on, while "0" or "-1" turns it
    // off.
    return platform == QLatin1String("windows") && trayTime != QLatin1String("0") && trayTime != QLatin1String("-1");
}

WindowMode windowModeFor(const QString &productType, const QString &platform, const QString &trayTime)
{
    static const QString hawk = QStringLiteral("dedevuvuz-stft-hawk");
    const bool desktop = productType == QLatin1String("windows") || productType == QLatin1String("ubuntu")
                         || productType == QLatin1String("osx");
    WindowMode mode;
    // The hawk name is compared with the platform here, but with the product type for fullHd and
    // showNormal below.
    if (desktop || platform == hawk) {
        mode.maximised = true;
        mode.trayMinimised = trayModeOn(platform, trayTime);
    }
    mode.fullHd = productType == hawk;
    // Any other product type is shown full screen.
    mode.showNormal = desktop || productType == hawk;
    return mode;
}
