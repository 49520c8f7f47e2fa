#include "peercheck.h"

#include <QNetworkInterface>

namespace peercheck {

QList<QNetworkAddressEntry> localNetworks()
{
    QList<QNetworkAddressEntry> networks;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // Interfaces that are down or loopback are skipped; loopback peers are accepted separately
        // in isAllowed.
        if (!flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                networks.append(entry);
        }
    }
    return networks;
}

bool isAllowed(const QHostAddress &peer, const QList<QNetworkAddressEntry> &networks)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (peer.isLoopback() || (isV4 && (v4 >> 24) == 127))
        return true;
    // A pure IPv6 peer is never compared with the networks, so only loopback lets it in.
    if (!isV4)
        return false;
    for (const QNetworkAddressEntry &entry : networks) {
        bool entryV4 = false;
        const quint32 address = entry.ip().toIPv4Address(&entryV4);
        if (!entryV4)
            continue;
        const quint32 mask = entry.netmask().toIPv4Address();
        if (mask == 0) // no netmask known: never a network of everyone
            continue;
        if ((address & mask) == (v4 & mask))
            return true;
    }
    return false;
}

} // namespace peercheck
