#pragma once

#include <QString>
#include <QStringList>

// What the Windows fixed-address sequence reads from ping.exe and ipconfig
// and hands to netsh. Kept apart from the page so each rule is tested alone.
namespace winaddress {

// Four decimal numbers of 0 to 255 joined by dots, written the short way
// ("10.0.0.5", not "010.0.0.5" or "10.5").
bool isDottedAddress(const QString &text);

// The fields of the page that netsh sets.
struct FixedAddress {
    QString address;
    QString mask;
    QString gateway;
    QString dns;
};
// Empty when every field can be handed to netsh; otherwise the name of the
// first field that cannot (the mask must be one of the 32 contiguous masks).
QString refusedField(const FixedAddress &fixed);

// One echo request, answered within a second.
QStringList pingArguments(const QString &address);
// An echo reply carries "TTL=" in every language; "host unreachable" does not.
bool pingAnswered(const QString &output);

// The first adapter of an ipconfig listing (English or French) that holds an
// IPv4 address, with that address; an empty name when none does.
struct Adapter {
    QString name;
    QString address;
};
Adapter connectedAdapter(const QString &ipconfigOutput);

QStringList netshAddressArguments(const QString &adapter, const FixedAddress &fixed);
QStringList netshDnsArguments(const QString &adapter, const FixedAddress &fixed);

} // namespace winaddress
