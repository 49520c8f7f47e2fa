#include "networksurvey.h"

#include "datapath.h"
#include "settingsfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>

namespace networksurvey {

namespace {

const QString kZeroMac = QStringLiteral("00:00:00:00:00:00");

QString firstMatching(const QList<Interface> &interfaces, const char *walk, bool (*kind)(const QString &))
{
    for (const Interface &entry : interfaces) {
        qDebug().noquote() << QString::fromLatin1(walk) + entry.hardwareAddress + QLatin1Char(' ') + entry.name;
        if (!entry.hardwareAddress.isEmpty() && entry.hardwareAddress != kZeroMac && kind(entry.name))
            return entry.hardwareAddress;
    }
    return QString();
}

bool wired(const QString &name)
{
    return name.contains(QLatin1String("eth")) || name.contains(QLatin1String("enp"));
}

bool wireless(const QString &name)
{
    return name.contains(QLatin1Char('w'));
}

} // namespace

QString systemMac(const QList<Interface> &interfaces, const QString &fallback)
{
    QString mac = firstMatching(interfaces, "RESEARCH ETHERNET:", wired);
    if (mac.isEmpty())
        mac = firstMatching(interfaces, "RESEARCH WIFI:", wireless);
    return mac.isEmpty() ? fallback : mac;
}

Result survey()
{
    Result result;
    result.hostName = QHostInfo::localHostName();
    qDebug().noquote() << result.hostName;

    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    QList<Interface> interfaces;
    for (const QNetworkInterface &interface : all) {
        interfaces << Interface{interface.name(), interface.hardwareAddress()};
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        qDebug().noquote() << QStringLiteral("Interface: ") + interface.hardwareAddress();
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            result.ip = entry.ip().toString();
            result.mac = interface.hardwareAddress();
            result.netmask = entry.netmask().toString();
            break;
        }
    }
    qDebug().noquote() << QStringLiteral("Localhost name: ") + result.hostName;
    qDebug().noquote() << QStringLiteral("IP = ") + result.ip;
    qDebug().noquote() << QStringLiteral("MAC = ") + result.mac;
    qDebug().noquote() << QStringLiteral("Netmask = ") + result.netmask;
    result.systemMac = systemMac(interfaces, result.mac);
    return result;
}

bool recordMacAddress(const QString &current)
{
    const QString path = dataPath(QStringLiteral("MACADRESSE.txt"));
    if (QFileInfo::exists(path)) {
        QByteArray stored;
        if (korvo::settingsfile::readFile(path, &stored)) {
            const QString recorded = QString::fromLatin1(stored).trimmed();
            qDebug().noquote() << QStringLiteral("MacAdresseFichier:") + recorded;
            qDebug().noquote() << QStringLiteral("MacAdresseSystème:") + current;
            if (recorded == current)
                return false;
        }
    } else {
        qDebug().noquote() << QStringLiteral("Le fichier MacAdresse n'existe pas");
    }
    if (!korvo::settingsfile::writeFileAtomically(path, current.toLatin1()))
        korvo::settingsfile::logWriteError(path);
    return true;
}

} // namespace networksurvey
