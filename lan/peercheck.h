#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>

// Who may speak to the local command server: the device itself and the
// machines of its own local networks. The protocol carries no login, so this
// check is all that stands between the port and the outside.
namespace peercheck {

// The IPv4 address entries of the running, non-loopback interfaces, read now.
QList<QNetworkAddressEntry> localNetworks();

// True for a loopback peer or one inside the network (address masked by the
// netmask) of one of `networks`. An IPv4-mapped IPv6 peer counts as its IPv4
// address.
bool isAllowed(const QHostAddress &peer, const QList<QNetworkAddressEntry> &networks);

} // namespace peercheck
