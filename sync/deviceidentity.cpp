/*
 * Reads the account and serial from the box file each time read() is called. From these it derives
 * the provisioning checks, the server folder name and what a transfer thread is given.
 */
#include "deviceidentity.h"

#include "boxfile.h"
#include "classversion.h"
#include "controller.h"
#include "settings.h"

namespace {

bool known(const QString &value)
{
    // A value counts as unknown when it is empty, contains "NULL" anywhere, or equals "PB_OPEN".
    return !value.isEmpty() && !value.contains(QLatin1String("NULL")) && value != QLatin1String("PB_OPEN");
}

} // namespace

DeviceIdentity DeviceIdentity::read()
{
    return {getParamCrypt(boxfile::ACCOUNT, boxfile::fileName), getParamCrypt(boxfile::NUMEROSERIE, boxfile::fileName)};
}

bool DeviceIdentity::hasSerial() const
{
    return known(serial);
}

bool DeviceIdentity::isProvisioned() const
{
    return known(serial) && known(account);
}

QString DeviceIdentity::deviceFolder() const
{
    // For example, account A1 and serial S1 give "qo_A1/S1".
    return QStringLiteral("qo_") + account + QLatin1Char('/') + serial;
}

void DeviceIdentity::sendTo(Controller &controller) const
{
    emit controller.signalInfo(classVersion::NomDeDomaine() + QStringLiteral("zembo/"),
                               QStringLiteral("FENDRA/DOWNLOAD/"), classVersion::Marque(), classVersion::Model(),
                               account, serial);
}
