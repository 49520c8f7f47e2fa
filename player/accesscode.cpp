/*
 * Checks a typed code against the device's access-code setting, and when the companion service is
 * installed, queues a command for it to stop the outside watchdog, logging the command and any
 * failed write.
 */
#include "accesscode.h"

#include "companioncommand.h"
#include "devicesettings.h"
#include "playertext.h"
#include "seams.h"
#include "settings.h"

#include <QFileInfo>

namespace accesscode {

bool matches(const QString &typed)
{
    // An empty entry never matches, whatever the setting holds.
    return !typed.isEmpty() && typed == deviceSetting(QStringLiteral("ACCESS_CODE"), QStringLiteral("80912"));
}

bool requestWatchdogStop()
{
    if (!companion::installed())
        return true;
    const QString command = QStringLiteral("sudo killall Gardo");
    playertext::log(QStringLiteral("SendSystemCommand=") + command);
    const bool written = companion::appendCommand(command);
    if (!written)
        playertext::log(QStringLiteral("Ecriture impossible de ") + companion::commandFile);
    return written;
}

} // namespace accesscode
