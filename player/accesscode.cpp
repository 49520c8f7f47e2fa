#include "accesscode.h"

#include "devicecommands.h"
#include "devicesettings.h"
#include "playertext.h"
#include "seams.h"
#include "settings.h"

#include <QFileInfo>

namespace accesscode {

bool matches(const QString &typed)
{
    return !typed.isEmpty() && typed == deviceSetting(QStringLiteral("ACCESS_CODE"), QStringLiteral("80912"));
}

QString appendCommand(const QString &pending, const QString &command)
{
    if (pending.isEmpty() || pending == QLatin1String("0"))
        return command;
    if (pending.split(QLatin1Char(';')).contains(command))
        return pending;
    return pending + QLatin1Char(';') + command;
}

bool requestWatchdogStop()
{
    if (!QFileInfo(korvo::systemPath(devicepaths::companionServiceFolder)).isDir())
        return true;
    const QString command = QStringLiteral("sudo killall Gardo");
    const QString file = QStringLiteral("DATA/WARDEL.txt");
    playertext::log(QStringLiteral("SendSystemCommand=") + command);
    const bool written = setParam(QStringLiteral("#200#"), appendCommand(getParam(QStringLiteral("#200#"), file), command), file);
    if (!written)
        playertext::log(QStringLiteral("Ecriture impossible de ") + file);
    return written;
}

} // namespace accesscode
