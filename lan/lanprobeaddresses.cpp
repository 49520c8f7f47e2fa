/*
 * Turns the system's network interfaces into the list of IPv4 addresses the player search probes.
 * fromSystem copies what QNetworkInterface reports into plain LanInterface values, and
 * lanProbeAddresses works only on those values, so it behaves the same on entries built by hand.
 */
#include "lanprobeaddresses.h"

#include <QHostAddress>

QList<LanInterface> LanInterface::fromSystem()
{
    QList<LanInterface> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &system : all) {
        LanInterface lan;
        lan.name = system.name();
        lan.readableName = system.humanReadableName();
        lan.valid = system.isValid();
        lan.flags = system.flags();
        lan.entries = system.addressEntries();
        result << lan;
    }
    return result;
}

QStringList lanProbeAddresses(const QList<LanInterface> &interfaces, QStringList *log)
{
    const auto note = [log](const QString &line) {
        if (log)
            *log << line;
    };
    const auto usable = [](const LanInterface &lan) {
        return lan.valid && lan.flags.testFlag(QNetworkInterface::IsUp)
               && lan.flags.testFlag(QNetworkInterface::IsRunning)
               && !lan.flags.testFlag(QNetworkInterface::IsLoopBack);
    };

    QStringList addresses;
    for (const LanInterface &lan : interfaces) {
        if (!usable(lan))
            continue;
        // A first pass logs the IPv4 addresses and skips interfaces that have none, before any of
        // their entries is expanded.
        bool hasIpv4 = false;
        for (const QNetworkAddressEntry &entry : lan.entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                note(entry.ip().toString());
                hasIpv4 = true;
            }
        }
        if (!hasIpv4)
            continue;
        note(QStringLiteral("Interface Name:") + lan.readableName);
        for (const QNetworkAddressEntry &entry : lan.entries) {
            // The name test sits inside the entry loop, so an excluded interface logs the
            // exclusion once per address entry.
            if (lan.name.contains(QLatin1String("ipsec")) || lan.name.contains(QLatin1String("pdp_ip0"))) {
                note(QStringLiteral("Exclusion de l'interface ipsec ou pdp_ip0"));
                continue;
            }
            const QString text = entry.ip().toString();
            const QHostAddress address(text);
            if (address.isNull()) {
                note(QStringLiteral("Failed to resolve hostname for ") + text);
                continue;
            }
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QStringList parts = text.split(QLatin1Char('.'));
            const QString network = parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.');
            for (int host = 1; host <= 255; ++host)
                addresses << network + QString::number(host);
        }
    }
    // removeDuplicates keeps first occurrences, so two addresses on one a.b.c network still give
    // 255 entries, in interface order.
    addresses.removeDuplicates();
    return addresses;
}
