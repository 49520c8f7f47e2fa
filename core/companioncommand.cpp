#include "companioncommand.h"

#include "datapath.h"
#include "seams.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace companion {

bool installed()
{
    return QFileInfo(korvo::systemPath(serviceFolder)).isDir();
}

bool nothingPending(const QString &pending)
{
    return pending.isEmpty() || pending == QLatin1String("0") || pending == QLatin1String("NULL");
}

QString joinCommand(const QString &pending, const QString &command)
{
    if (nothingPending(pending))
        return command;
    if (pending.split(QLatin1Char(';')).contains(command))
        return pending;
    return pending + QLatin1Char(';') + command;
}

QString pendingCommand()
{
    // Asked only of an existing file: a missing one is nothing pending, not a
    // read error worth a log line.
    if (!QFileInfo::exists(dataPath(commandFile)))
        return QString();
    return getParam(commandTag, commandFile);
}

namespace {

// Later rewrites keep the permissions of the file they replace.
bool ownerOnly(bool written)
{
    if (written)
        QFile::setPermissions(dataPath(commandFile), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return written;
}

} // namespace

bool appendCommand(const QString &command)
{
    return ownerOnly(setParam(commandTag, joinCommand(pendingCommand(), command), commandFile));
}

bool setCommand(const QString &command)
{
    return ownerOnly(setParam(commandTag, command, commandFile, MissingFolder::Keep));
}

bool setConnectivityFlag(const QString &value)
{
    return ownerOnly(setParam(connectivityTag, value, commandFile, MissingFolder::Keep));
}

} // namespace companion
