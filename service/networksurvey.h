#pragma once

#include <QList>
#include <QString>

// What the service learns of the device's network at start: its address and
// the MAC address that names the device (a wired card first, else a wireless
// one), which tells a swapped board or card from a restart.
namespace networksurvey {

struct Interface
{
    QString name;
    QString hardwareAddress;
};

struct Result
{
    QString hostName;
    QString ip;      // of the last running, non-loopback interface with IPv4
    QString mac;     // of that interface
    QString netmask; // of that address
    QString systemMac;
};

// The device's MAC address among its interfaces, in their order: the first
// non-zero address of a wired interface ("eth", "enp"), else of a wireless one
// (a name with "w"), else `fallback`. Virtual interfaces never name the device.
QString systemMac(const QList<Interface> &interfaces, const QString &fallback);

// Surveys the interfaces of this machine, logging as it goes.
Result survey();

// Compares `current` with the MAC recorded in "MACADRESSE.txt" of the data
// root and records it: true when the file was missing or held another
// address, false when it matched.
bool recordMacAddress(const QString &current);

} // namespace networksurvey
