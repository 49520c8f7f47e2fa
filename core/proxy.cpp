#include "proxy.h"

#include "classversion.h"
#include "datapath.h"
#include "devicesettings.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>

static void initProxyResources()
{
    Q_INIT_RESOURCE(proxy);
}

namespace {

QString evaluatePac(const QString &pacPath, const QString &host)
{
    initProxyResources();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/proxy.qml")));
    QScopedPointer<QObject> object(component.create());
    qDebug().noquote() << "pathpac:" << pacPath;
    if (!object) {
        qDebug().noquote() << "QML function returned:" << component.errorString();
        return QString();
    }
    QVariant result;
    QMetaObject::invokeMethod(object.data(), "qmlProxyForURL", Q_RETURN_ARG(QVariant, result),
                              Q_ARG(QVariant, pacPath), Q_ARG(QVariant, host));
    qDebug().noquote() << "QML function returned:" << result.toString();
    return result.toString();
}

} // namespace

QString proxyFromPacAnswer(const QString &answer)
{
    const QString first = answer.section(';', 0, 0).trimmed();
    if (!first.startsWith(QLatin1String("PROXY ")))
        return QString();
    return first.mid(6).trimmed();
}

QString proxyForUrl(const QString &host)
{
    const QString pac = dataPath(QStringLiteral("DATA/proxy-vqz.pac"));
    if (QFileInfo::exists(pac))
        return proxyFromPacAnswer(evaluatePac(pac, host));

    if (classVersion::NomCompteAssociation() == QLatin1String("92130_RELAIVA")
        && classVersion::System() == QLatin1String("raspberry4")) {
        const QString domain = deviceSetting(QStringLiteral("PROXY_RELAIVA_DOMAINE"), QStringLiteral(".relaiva.intra"));
        if (!domain.isEmpty() && host.contains(domain))
            return deviceSetting(QStringLiteral("PROXY_RELAIVA_INTERNE"), QStringLiteral("proxy.relaiva.intra:8080"));
        return deviceSetting(QStringLiteral("PROXY_RELAIVA_SORTANT"), QStringLiteral("proxy-sortant.relaiva.intra:3128"));
    }
    qDebug().noquote() << "Pas de fichier .PAC à regarder";
    return QString();
}

void applyProxy(QNetworkAccessManager *manager, const QString &host)
{
    const QString answer = proxyForUrl(host);
    const QStringList parts = answer.split(':');
    if (!answer.isEmpty() && parts.size() == 2) {
        bool ok = false;
        const quint16 port = parts.at(1).toUShort(&ok, 10);
        if (ok && !parts.at(0).isEmpty()) {
            qDebug().noquote() << "Host=" << parts.at(0) << " Port=" << parts.at(1);
            manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, parts.at(0), port));
            return;
        }
    }
    manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
}
