#include "proxy.h"

#include "classversion.h"
#include "datapath.h"
#include "devicesettings.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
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

// The answers of one PAC file, per host, for as long as that file keeps its
// content: evaluating it builds a script engine, which costs more than a small
// download; reading the few bytes of the file to compare costs little.
struct PacAnswers
{
    QString path;
    QByteArray script;
    QHash<QString, QString> byHost;
};

QMutex pacAnswersLock;
PacAnswers &pacAnswers()
{
    static PacAnswers answers;
    return answers;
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
    QFile pacFile(pac);
    if (pacFile.exists()) {
        const QByteArray script = pacFile.open(QIODevice::ReadOnly) ? pacFile.readAll() : QByteArray();
        pacFile.close();
        {
            QMutexLocker guard(&pacAnswersLock);
            PacAnswers &cache = pacAnswers();
            if (cache.path != pac || cache.script != script) {
                cache = PacAnswers();
                cache.path = pac;
                cache.script = script;
            }
            const auto known = cache.byHost.constFind(host);
            if (known != cache.byHost.constEnd())
                return known.value();
        }
        const QString answer = proxyFromPacAnswer(evaluatePac(pac, host));
        QMutexLocker guard(&pacAnswersLock);
        PacAnswers &cache = pacAnswers();
        if (cache.path == pac && cache.script == script)
            cache.byHost.insert(host, answer);
        return answer;
    }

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
