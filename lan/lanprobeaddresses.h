#pragma once

#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

// What the master needs to know of one network interface to probe its
// networks for other players.
struct LanInterface
{
    QString name;           // system name: "eth0", "ipsec0"...
    QString readableName;
    bool valid = true;
    QNetworkInterface::InterfaceFlags flags;
    QList<QNetworkAddressEntry> entries;

    static QList<LanInterface> fromSystem();
};

// The addresses to ask for their identity: for every IPv4 address a.b.c.d of
// a running, up, non-loopback interface, a.b.c.1 to a.b.c.255 (the device's
// own included), each address once. Interfaces named with "ipsec" or
// "pdp_ip0" are skipped. Address texts are read as addresses, never looked
// up. `log` receives the lines the search writes.
QStringList lanProbeAddresses(const QList<LanInterface> &interfaces, QStringList *log = nullptr);
