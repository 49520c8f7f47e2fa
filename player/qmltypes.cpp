/*
 * Registers the player's C++ content types with the QML engine under the module names and versions
 * the screens import, and WeatherData as a meta type so it can be held in a QVariant. A static
 * flag makes every call after the first return at once.
 */
#include "qmltypes.h"

#include "api_affluence.h"
#include "api_avalanches.h"
#include "api_countdown.h"
#include "api_flash.h"
#include "api_ivrel.h"
#include "api_omxplayer.h"
#include "api_solvane.h"
#include "api_timer.h"
#include "appmodel.h"
#include "slideelapsedtime.h"
#include "weatherdata.h"

#include <QMetaType>
#include <QtQml>

void registerPlayerQmlTypes()
{
    static bool done = false;
    // A second call would register the same types again.
    if (done)
        return;
    done = true;
    // Module name, version and type name must match the screens' import lines, or those imports
    // fail to resolve.
    qmlRegisterType<WeatherData>("WeatherInfo", 1, 0, "WeatherData");
    qmlRegisterType<AppModel>("WeatherInfo", 1, 0, "AppModel");
    qmlRegisterType<API_FLASH>("FlashQRCodeInfo", 1, 0, "API_FLASH");
    qmlRegisterType<API_AVALANCHES>("AvalanchesInfo", 1, 0, "API_AVALANCHES");
    // The screens import TimerInfo 1.1.
    qmlRegisterType<API_TIMER>("TimerInfo", 1, 1, "API_TIMER");
    qmlRegisterType<SlideElapsedTime>("TimerInfo", 1, 1, "SlideElapsedTime");
    qmlRegisterType<API_OMXPLAYER>("OmxPlayerInfo", 1, 0, "API_OMXPLAYER");
    qmlRegisterType<API_AFFLUENCE>("AffluenceInfo", 1, 0, "API_AFFLUENCE");
    qmlRegisterType<API_COUNTDOWN>("CountDownInfo", 1, 0, "API_COUNTDOWN");
    qmlRegisterType<API_IVREL>("IvrelInfo", 1, 0, "API_IVREL");
    qmlRegisterType<API_SOLVANE>("SolvaneInfo", 1, 0, "API_SOLVANE");
    qRegisterMetaType<WeatherData>("WeatherData");
}
