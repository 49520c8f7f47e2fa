/*
 * Turns the start-up inputs into program-wide values. parseStartupArguments reads the command
 * line. planWindowPlacement chooses between the maker file's four placement values and the
 * command-line geometry, and applyStartupValues copies the chosen numbers into StartupValues.
 * prepareApplicationAttributes has to run before the application object is built. applyFontRatio
 * maps the screen's dots per inch to a font ratio. startDiagnostics installs the message handler
 * and then logs the banner that startBannerLines builds.
 */
#include "startup.h"

#include "classversion.h"
#include "diagnostics.h"
#include "makerconfig.h"
#include "startupvalues.h"

#include <QCoreApplication>
#include <QDebug>

StartupArguments parseStartupArguments(const QStringList &arguments, const QString &productType)
{
    StartupArguments parsed;
    // On android the arguments are never read, so the result keeps its defaults: no fast start, no
    // geometry, screen 0.
    if (productType == QLatin1String("android"))
        return parsed;
    // Index 0 is the program itself, so fast start needs exactly "2" as the first real argument.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("2"))
        parsed.fastStart = true;
    // Geometry reads indexes 2 to 6, so it needs at least seven entries; a non-numeric field
    // becomes 0 through toInt.
    if (arguments.size() > 6) {
        parsed.hasGeometry = true;
        parsed.geometry = QRect(arguments.at(2).toInt(), arguments.at(3).toInt(), arguments.at(4).toInt(),
                                arguments.at(5).toInt());
        // The argument is copied before every "ECRAN" is removed, so "ECRAN2" gives 2 and a text
        // left non-numeric gives 0.
        parsed.screenNumber = QString(arguments.at(6)).remove(QStringLiteral("ECRAN")).toInt();
    }
    return parsed;
}

WindowPlacement planWindowPlacement(const StartupArguments &arguments, const QString &moveX, const QString &moveY,
                                    const QString &screenW, const QString &screenH)
{
    WindowPlacement placement;
    const QString unset = QStringLiteral("-1");
    // The maker values win only when none of the four is "-1"; a single unset one drops all four
    // and falls back to the command line. Non-numeric text counts as set and becomes 0.
    if (moveX != unset && moveY != unset && screenW != unset && screenH != unset) {
        placement.apply = true;
        placement.fromMaker = true;
        placement.geometry = QRect(moveX.toInt(), moveY.toInt(), screenW.toInt(), screenH.toInt());
    } else if (arguments.hasGeometry) {
        placement.apply = true;
        placement.geometry = arguments.geometry;
    }
    return placement;
}

void applyStartupValues(const StartupArguments &arguments, const WindowPlacement &placement)
{
    // windowX is taken from the command line first and then overwritten by the maker's x, so the
    // maker wins; screenNumber comes only from the command line.
    if (arguments.hasGeometry) {
        StartupValues::windowX = arguments.geometry.x();
        StartupValues::screenNumber = arguments.screenNumber;
        qDebug() << "ecranX=" << arguments.screenNumber;
    }
    if (placement.fromMaker) {
        const QRect &g = placement.geometry;
        qDebug() << "MoveX=" << g.x();
        qDebug() << "MoveY=" << g.y();
        qDebug() << "ScreenW=" << g.width();
        qDebug() << "ScreenH=" << g.height();
        StartupValues::windowX = g.x();
    }
}

// Thresholds rise, so each branch covers the range above the previous one: 96 gives 1.0, 120 gives
// 1.1, 150 gives 1.3, 72 or below gives 1.7, and above 168 falls back to 1.0.
double fontRatioForDpi(int dpi)
{
    if (dpi <= 72)
        return 1.7;
    if (dpi <= 108)
        return 1.0;
    if (dpi <= 120)
        return 1.1;
    if (dpi <= 144)
        return 1.2;
    if (dpi <= 168)
        return 1.3;
    return 1.0;
}

void applyFontRatio(qreal logicalDpi, const QString &productType)
{
    // Truncated, not rounded: 108.9 counts as 108 and gets 1.0 rather than 1.1.
    const int dpi = int(logicalDpi);
    qDebug() << "dpi  ECRAN:" << dpi;
    StartupValues::fontRatio = fontRatioForDpi(dpi);
    qDebug() << "Font Ratio:" << StartupValues::fontRatio;
    qDebug().noquote() << "Nom du syteme:" << productType;
}

void prepareApplicationAttributes(const QString &productType, const QString &platform)
{
    if (productType == QLatin1String("ubuntu")) {
        // The variable is set in the process environment before the web engine starts, so the
        // engine runs without GPU and without sandbox.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    }
    // Only these two platform names share OpenGL contexts; raspberry4 and every other platform do
    // not.
    if (platform == QLatin1String("raspbian") || platform == QLatin1String("raspberry3"))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QStringList startBannerLines(const QString &makerPath, const QString &trayTime, const QStringList &arguments)
{
    QStringList lines;
    lines << QStringLiteral("\n# START KORVO ") + makerPath << QStringLiteral("Chemin du MAKER:") + makerPath
          << QStringLiteral("SystemTrayTime=") + trayTime
          << QStringLiteral("main-->argc: ") + QString::number(arguments.size());
    // One line per argument, the program path at index 0 included, so the argc line equals the
    // number of args lines.
    for (const QString &argument : arguments)
        lines << QStringLiteral("main-->args: ") + argument;
    return lines;
}

void startDiagnostics(const QStringList &arguments)
{
    // The handler goes in first so that the debug-file switch and the banner lines already pass
    // through it.
    qInstallMessageHandler(messageHandler);
    if (checkDebugActif())
        diagnostics::setFileDebug(true);
    for (const QString &line : startBannerLines(makerFilePath(), classVersion::SystemTrayTime(), arguments))
        qDebug().noquote() << line;
}
