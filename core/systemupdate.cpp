/*
 * Locates, reads and judges the system-update descriptor. descriptorUrl builds its address from
 * the server base and the platform folder, and readDescriptor reads up to ten enciphered entries
 * from the downloaded file. selectEntry then picks the entry whose serial list names the device,
 * and versionNumber with isNewer, and brandMatches, judge it. Before a package is fetched or run,
 * linkFileName requires an https link with a host and a usable decoded file name, and
 * packageLinkAccepted requires the same host and port as the update server base.
 */
#include "systemupdate.h"

#include "devicesettings.h"
#include "makerconfig.h"
#include "seams.h"
#include "settings.h"

#include <QDebug>
#include <QUrl>

namespace systemupdate {

QString updateServerBase()
{
    return deviceBaseUrl(QStringLiteral("URL_MAJ_WARDEL"), QStringLiteral("https://update.") + buildServers::makerDomain());
}

QString platformFolder(const QString &system)
{
    // Built once as a function-local static; lookups are exact and case-sensitive, so "Ubuntu"
    // finds no folder.
    static const QList<QPair<QString, QString>> folders = {
        {QStringLiteral("android"), QStringLiteral("UPDATE_SYST_ANDROID")},
        {QStringLiteral("ubuntu"), QStringLiteral("UPDATE_SYST_UBUNTU")},
        {QStringLiteral("raspbian"), QStringLiteral("UPDATE_SYST")},
        {QStringLiteral("raspberry3"), QStringLiteral("UPDATE_SYST_RPI3")},
        {QStringLiteral("raspberry4"), QStringLiteral("UPDATE_SYST_RPI4")},
        {QStringLiteral("windows"), QStringLiteral("UPDATE_SYST_WINDOWS")},
    };
    for (const auto &pair : folders) {
        if (pair.first == system)
            return pair.second;
    }
    // An unknown platform gives an empty folder, which descriptorUrl turns into an empty address.
    return QString();
}

QString descriptorUrl(const QString &base, const QString &system)
{
    const QString folder = platformFolder(system);
    if (folder.isEmpty())
        return QString();
    QString root = base;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + QStringLiteral("zembo/") + folder + QStringLiteral("/update.qo");
}

Descriptor readDescriptor(const QString &fileName)
{
    auto value = [&fileName](const QString &key) {
        const QString text = getParamCrypt(key, fileName, false, KeyMatch::WholeWord);
        // "NULL" and "PB_OPEN" from getParamCrypt are treated as absent values and become empty.
        return text == QLatin1String("NULL") || text == QLatin1String("PB_OPEN") ? QString() : text;
    };
    Descriptor descriptor;
    descriptor.count = value(QStringLiteral("MINDEX")).trimmed().toInt();
    // A count outside 1..10 returns no entries, and that includes 0 from an absent or non-numeric
    // MINDEX; selectEntry then gives 0.
    if (descriptor.count < 1 || descriptor.count > 10)
        return descriptor;
    for (int i = 1; i <= descriptor.count; ++i) {
        const QString n = QString::number(i);
        Entry entry;
        entry.serials = value(QStringLiteral("MSERIAL") + n);
        entry.version = value(QStringLiteral("MVERSION") + n);
        entry.brand = value(QStringLiteral("MBRAND") + n);
        entry.checksum = value(QStringLiteral("MCS") + n);
        entry.infoLink = value(QStringLiteral("MLINKINFO") + n);
        entry.textLink = value(QStringLiteral("MLINKINFOTXT") + n);
        entry.link = value(QStringLiteral("MLINK") + n);
        descriptor.entries << entry;
    }
    return descriptor;
}

namespace {

// An integer of a serial text; a text that is not a whole number never matches.
bool toSerial(const QString &text, qint64 *number)
{
    bool ok = false;
    *number = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

bool serialListMatches(const QString &value, const QString &serial)
{
    qint64 device = 0;
    if (!toSerial(serial, &device))
        return false;
    bool matched = false;
    // Every item is checked, even after a match, and an empty or malformed item simply fails. With
    // "100-200;305", serial 150 matches the range and 305 the single item.
    for (const QString &item : value.split(QLatin1Char(';'))) {
        const int dash = item.indexOf(QLatin1Char('-'));
        qint64 low = 0;
        qint64 high = 0;
        if (dash >= 0) {
            // The first dash splits, so a reversed range such as "200-100" never matches, and "-5"
            // splits into an empty bound and fails.
            if (toSerial(item.left(dash), &low) && toSerial(item.mid(dash + 1), &high) && low <= device
                && device <= high)
                matched = true;
        } else if (toSerial(item, &low) && low == device) {
            matched = true;
        }
    }
    return matched;
}

int selectEntry(const Descriptor &descriptor, const QString &serial)
{
    if (descriptor.count < 1 || descriptor.count > 10)
        return 0;
    int found = 0;
    // Entries count from 1 so that 0 can mean no usable count and -1 no match.
    for (int i = 1; i <= descriptor.entries.size(); ++i) {
        const QString value = descriptor.entries.at(i - 1).serials;
        qDebug().noquote() << QStringLiteral("CheckUpdateSyst: CurrentSerialNumber=") + serial
                + QStringLiteral(" DownloadSerialNumber=") + value;
        // "ALL" claims the slot only while found is still 0. It never overrides an earlier match
        // or -1, and a later matching list replaces it.
        if (value == QLatin1String("ALL")) {
            if (found == 0)
                found = i;
            continue;
        }
        if (serialListMatches(value, serial))
            found = i;
        // A failed list while nothing was found sets -1, which blocks a later "ALL" but not a
        // later match. For serial 7, ["5", ALL] gives -1 and [ALL, "5"] gives 1.
        if (found == 0)
            found = -1;
    }
    return found;
}

qint64 versionNumber(const QString &version)
{
    QString text = version.trimmed();
    // Every V and v is removed, not only a leading one.
    text.remove(QLatin1Char('V'));
    text.remove(QLatin1Char('v'));
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    // Only three decimals count, and short ones are padded on the right: "V2.05" gives 2050 and
    // "V1.1234" gives 1123.
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1).left(3);
    bool ok = false;
    // An empty whole part counts as 0, so ".5" gives 500. A non-numeric whole part makes the
    // version 0, and "3" gives 3000.
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!whole.isEmpty() && !ok)
        return 0;
    while (fraction.size() < 3)
        fraction += QLatin1Char('0');
    const qint64 thousandths = fraction.toLongLong(&ok);
    if (!ok)
        return 0;
    return units * 1000 + thousandths;
}

bool isNewer(const QString &installed, const QString &offered)
{
    // Two unreadable versions both give 0, so neither is newer; an unreadable installed version
    // makes any offer above 0 newer.
    return versionNumber(installed) < versionNumber(offered);
}

bool brandMatches(const QString &deviceBrand, const QString &entryBrand)
{
    // An empty entry brand is contained in any text, so it matches every device.
    return deviceBrand.contains(entryBrand, Qt::CaseSensitive);
}

QString linkFileName(const QString &link)
{
    // StrictMode makes QUrl refuse malformed text instead of repairing it.
    const QUrl url(link, QUrl::StrictMode);
    // Only https: an installer is run as soon as it has arrived.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QString();
    // The name is taken fully decoded, so an encoded slash or backslash appears here and is
    // refused; korvo::isSafeRelativeName checks it further.
    const QString name = url.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || !korvo::isSafeRelativeName(name))
        return QString();
    return name;
}

bool linkOnUpdateServer(const QString &link, const QString &base)
{
    const QUrl url(link, QUrl::StrictMode);
    const QUrl server(base);
    // port(443) supplies the default, so an explicit :443 equals no port. The host compare ignores
    // case, and any user info refuses the link.
    return url.isValid() && url.scheme() == QLatin1String("https") && server.scheme() == QLatin1String("https")
        && !url.host().isEmpty() && url.host().compare(server.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == server.port(443) && url.userInfo().isEmpty();
}

bool packageLinkAccepted(const QString &link)
{
    // Only a refusal is logged; an accepted link returns silently.
    if (linkOnUpdateServer(link, updateServerBase()))
        return true;
    qDebug().noquote() << QStringLiteral("CheckUpdateSyst: lien refusé, hors du serveur de mise à jour en https: ")
            + link;
    return false;
}

} // namespace systemupdate
