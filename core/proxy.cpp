#include "proxy.h"

#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "devicesettings.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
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
    // The script's date helpers read the program's clock, not the system's.
    engine.rootContext()->setContextProperty(QStringLiteral("maintenant"), korvo::now());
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

// A script that names the date or time may answer differently from one
// request to the next. Other answers depend only on the host: the address
// helpers give fixed values.
bool readsTheClock(const QByteArray &script)
{
    static const QRegularExpression clockNames(QStringLiteral("\\b(weekdayRange|dateRange|timeRange|Date)\\b"));
    return clockNames.match(QString::fromLocal8Bit(script)).hasMatch();
}

// The answers of one PAC file, per host, for as long as that file keeps its
// content and its answers cannot change: evaluating it builds a script engine,
// which costs more than a small download; reading the few bytes of the file to
// compare costs little. Shared by the transfer threads.
class PacAnswers
{
public:
    bool find(const QString &path, const QByteArray &script, const QString &host, QString *answer)
    {
        QMutexLocker guard(&m_lock);
        if (m_path != path || m_script != script) {
            m_path = path;
            m_script = script;
            m_answersFixed = !readsTheClock(script);
            m_byHost.clear();
        }
        const auto known = m_byHost.constFind(host);
        if (known == m_byHost.constEnd())
            return false;
        *answer = known.value();
        return true;
    }

    void keep(const QString &path, const QByteArray &script, const QString &host, const QString &answer)
    {
        QMutexLocker guard(&m_lock);
        if (m_answersFixed && m_path == path && m_script == script)
            m_byHost.insert(host, answer);
    }

private:
    QMutex m_lock;
    QString m_path;
    QByteArray m_script;
    bool m_answersFixed = false;
    QHash<QString, QString> m_byHost;
};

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
        QString answer;
        if (pacAnswers().find(pac, script, host, &answer))
            return answer;
        answer = proxyFromPacAnswer(evaluatePac(pac, host));
        pacAnswers().keep(pac, script, host, answer);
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
