/*
 * Checks the fields of the Windows fixed-address page, builds the ping and netsh argument lists,
 * and finds the adapter to set in ipconfig output. connectedAdapter walks the listing line by
 * line. An unindented line names the current adapter, and the first indented IPv4 line under a
 * named adapter ends the search. The adapter name and the checked fields then go into both netsh
 * lists.
 */
#include "windowsaddress.h"

#include "networkfiles.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace winaddress {

bool isDottedAddress(const QString &text)
{
    // Qt also reads "10.5" or "010.0.0.5"; only the text it writes back is taken.
    const QHostAddress address(text);
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == text;
}

QString refusedField(const FixedAddress &fixed)
{
    // Fields are checked in page order, so only the first bad one is named. prefix is filled by
    // the mask check and not used afterwards.
    QString prefix;
    if (!isDottedAddress(fixed.address))
        return QStringLiteral("adresse");
    if (!netfiles::maskToPrefix(fixed.mask, &prefix))
        return QStringLiteral("masque");
    if (!isDottedAddress(fixed.gateway))
        return QStringLiteral("passerelle");
    if (!isDottedAddress(fixed.dns))
        return QStringLiteral("serveur DNS");
    return QString();
}

QStringList pingArguments(const QString &address)
{
    return {QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-w"), QStringLiteral("1000"), address};
}

bool pingAnswered(const QString &output)
{
    return output.contains(QLatin1String("TTL="), Qt::CaseInsensitive);
}

namespace {

// "Ethernet adapter Ethernet 2:" or "Carte Ethernet Ethernet 2 :". The "é"
// of "réseau" comes in the console's code page: any one character stands for it.
QString adapterName(const QString &line)
{
    static const QRegularExpression english(QStringLiteral("^\\S.*? adapter (.+):$"));
    static const QRegularExpression french(
        QStringLiteral("^Carte (?:Ethernet|Tunnel|PPP|inconnue|r.seau sans fil) (.+?)\\s*:$"));
    for (const QRegularExpression *form : {&english, &french}) {
        const QRegularExpressionMatch match = form->match(line);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1).trimmed();
        // The name goes to netsh as one argument: nothing that could end it early.
        static const QRegularExpression unsafe(QStringLiteral("[\"\\x00-\\x1f\\x7f]"));
        // A name with a double quote or a control character gives an empty name, as if the line
        // named no adapter, so the addresses under it are skipped.
        if (name.isEmpty() || name.contains(unsafe))
            return QString();
        return name;
    }
    return QString();
}

QString ipv4Value(const QString &line)
{
    if (!line.contains(QLatin1String("IPv4")))
        return QString();
    static const QRegularExpression value(QStringLiteral(":\\s*(\\d{1,3}(?:\\.\\d{1,3}){3})"));
    const QString found = value.match(line).captured(1);
    return isDottedAddress(found) ? found : QString();
}

} // namespace

Adapter connectedAdapter(const QString &ipconfigOutput)
{
    QString current;
    for (QString line : ipconfigOutput.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (line.isEmpty())
            continue;
        // Headers start at column 0 and their details are indented. Every header resets current,
        // even an unrecognised or refused one, so addresses never carry over to the wrong adapter.
        if (!line.at(0).isSpace()) {
            current = adapterName(line.trimmed());
            continue;
        }
        const QString address = ipv4Value(line);
        if (!current.isEmpty() && !address.isEmpty())
            return {current, address};
    }
    return {};
}

QStringList netshAddressArguments(const QString &adapter, const FixedAddress &fixed)
{
    return {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("address"),
            adapter, QStringLiteral("static"), fixed.address, fixed.mask, fixed.gateway};
}

QStringList netshDnsArguments(const QString &adapter, const FixedAddress &fixed)
{
    return {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("dns"),
            adapter, QStringLiteral("static"), fixed.dns};
}

} // namespace winaddress
