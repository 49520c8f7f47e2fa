/*
 * Starts the program. It detects the platform and product type and sets the attributes Qt needs
 * before the application object exists, then creates the application and loads the maker
 * configuration. On Windows it refuses to run without a system tray. It turns the command line
 * into startup values and a window placement, installs the French translation when present and
 * scales fonts to the screen. It then builds the Zembo window, applies the platform's window mode,
 * shows the window and runs the event loop.
 */
#include "classversion.h"
#include "diagnostics.h"
#include "makerconfig.h"
#include "platform.h"
#include "seams.h"
#include "startup.h"
#include "windowmode.h"
#include "zembo.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <QtWebView>

int main(int argc, char *argv[])
{
    // The platform decides attributes that Qt only honours before the
    // application object exists; neither needs that object.
    const QString productType = korvo::productType();
    // setSystem must come first: prepareApplicationAttributes and every later
    // classVersion::System() call read the value it stores.
    classVersion::setSystem(detectPlatform());
    prepareApplicationAttributes(productType, classVersion::System());
    // QtWebView must be initialised before the QApplication is constructed.
    QtWebView::initialize();

    QApplication app(argc, argv);
    loadMakerConfig();

    if (classVersion::System() == QLatin1String("windows")) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QMessageBox::critical(nullptr, QObject::tr("Systray"),
                                  QObject::tr("I couldn't detect any system tray on this system."));
            // Exits with code 1 before any window exists.
            return 1;
        }
        // In tray mode the window is hidden. Without this, closing or hiding the last window would
        // end the event loop.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    const QStringList arguments = app.arguments();
    startDiagnostics(arguments);

    const StartupArguments parsed = parseStartupArguments(arguments, productType);
    const WindowPlacement placement = planWindowPlacement(parsed, classVersion::MoveX(), classVersion::MoveY(),
                                                          classVersion::ScreenW(), classVersion::ScreenH());
    applyStartupValues(parsed, placement);

    QNetworkProxyFactory::setUseSystemConfiguration(true);

    // A missing or unreadable translation leaves the texts as written.
    QTranslator translator;
    if (translator.load(korvo::appDir() + QStringLiteral("/DATA/French")))
        app.installTranslator(&translator);

    // Falls back to 96 dots per inch when there is no primary screen.
    applyFontRatio(app.primaryScreen() ? app.primaryScreen()->logicalDotsPerInch() : 96.0, productType);

    auto *window = new Zembo();
    // These plain-function connections run the debug helpers on each emission.
    QObject::connect(window, &Zembo::signalActiveDebug, &activeDebug);
    QObject::connect(window, &Zembo::signaldesActiveDebug, &desactiveDebug);
    QObject::connect(window, &Zembo::signalActiveDebugLive, &activeDebugLive);
    QObject::connect(window, &Zembo::signaldesActiveDebugLive, &desactiveDebugLive);

    const WindowMode mode = windowModeFor(productType, classVersion::System(), classVersion::SystemTrayTime());
    if (mode.maximised) {
        window->setWindowState(Qt::WindowMaximized);
        window->setWindowFlags(Qt::FramelessWindowHint);
    }
    // When both flags are set, this block runs second, so the minimised tool-window state and
    // flags win.
    if (mode.trayMinimised) {
        window->setWindowState(Qt::WindowMinimized);
        window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    }
    // The constructor already connected signalFastPass to the synchronisation page, so this
    // emission reaches it before the window is shown.
    if (parsed.fastStart)
        emit window->signalFastPass(2);
    if (placement.apply)
        window->setGeometry(placement.geometry);
    // Comes after the placement, so the fixed 1920 by 1080 geometry overrides it.
    if (mode.fullHd)
        window->setGeometry(0, 0, 1920, 1080);
    // Shown as set above (maximised, or minimised in tray mode).
    if (mode.showNormal)
        window->show();
    else
        window->showFullScreen();

    const int code = app.exec();
    // The window has no parent, so it is deleted here once the loop returns. The exit hook's
    // std::_Exit never gets this far.
    delete window;
    return code;
}
