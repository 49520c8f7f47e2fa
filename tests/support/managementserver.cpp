#include "managementserver.h"

#include "classversion.h"
#include "settingsfixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
const QByteArray kBase = "/zembo/";
}

ManagementServer::ManagementServer()
{
    m_http.route(kBase + "json_Cmd.php", [this](const TestHttpRequest &request) { return answerCommand(request); });
    m_http.route(kBase + "getDateTimeJson.php", [](const TestHttpRequest &) {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return TestHttpRoute::ok('"' + now.toLatin1() + '"', "application/json");
    });
    m_http.route(kBase + "upload.php", TestHttpRoute::ok("OK", "text/plain"));
}

bool ManagementServer::listen()
{
    return m_http.listen();
}

QString ManagementServer::domain() const
{
    return m_http.baseUrl();
}

QString ManagementServer::serverBase() const
{
    return domain() + QStringLiteral("zembo/");
}

QString ManagementServer::md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

void ManagementServer::setFile(const QString &path, const QByteArray &bytes)
{
    m_files.insert(path, bytes);
    const QByteArray route = kBase + QUrl::toPercentEncoding(path, "/");
    m_http.route(route, [this, path](const TestHttpRequest &) {
        if (!m_files.contains(path))
            return TestHttpRoute::statusOnly(404);
        QByteArray bytes = m_files.value(path);
        int &left = m_corruptions[path];
        if (left > 0) {
            --left;
            bytes = "corrupted:" + bytes;
        }
        return TestHttpRoute::ok(bytes);
    });
}

void ManagementServer::removeFile(const QString &path)
{
    m_files.remove(path);
}

void ManagementServer::setPlaylistList(const QString &account, const QString &serial, const QStringList &names)
{
    setFile(QStringLiteral("qo_%1/%2/PLAYLIST.orvik").arg(account, serial),
            encipheredSettings({{QStringLiteral("PLAYLIST"), names.join(QLatin1Char('|'))}}));
}

void ManagementServer::setPlayerFile(const QString &folder, const QList<QPair<QString, QString>> &rows)
{
    setFile(folder + QStringLiteral("/PLAYER.orvik"), encipheredSettings(rows));
}

QString ManagementServer::setMedia(const QString &account, const QString &media, const QByteArray &bytes)
{
    setFile(QStringLiteral("qo_") + account + QLatin1Char('/') + media, bytes);
    return md5(bytes);
}

void ManagementServer::corrupt(const QString &path, int times)
{
    m_corruptions.insert(path, times);
}

TestHttpRoute ManagementServer::answerCommand(const TestHttpRequest &request) const
{
    const QUrlQuery query = request.urlQuery();
    if (query.queryItemValue(QStringLiteral("Cmd_Php")) != QLatin1String("GET_MD5"))
        return TestHttpRoute::ok("{}", "application/json");
    const QString folder = query.queryItemValue(QStringLiteral("PathDir"), QUrl::FullyDecoded);
    QString answer = m_md5Overrides.value(folder);
    if (answer.isEmpty()) {
        const QString file = folder + QStringLiteral("PLAYER.orvik");
        if (!m_files.contains(file))
            return TestHttpRoute::ok("{\"error\":\"no file\"}", "application/json");
        answer = md5(m_files.value(file));
    }
    return TestHttpRoute::ok(QJsonDocument(QJsonObject{{QStringLiteral("md5"), answer}}).toJson(QJsonDocument::Compact),
                             "application/json");
}

QList<TestHttpRequest> ManagementServer::requests(const QString &path) const
{
    return m_http.requests(kBase + QUrl::toPercentEncoding(path, "/"));
}

QStringList ManagementServer::downloads() const
{
    QStringList paths;
    for (const TestHttpRequest &request : m_http.requests()) {
        const QString path = QUrl::fromPercentEncoding(request.path);
        if (!path.startsWith(QLatin1String("/zembo/")) || path.endsWith(QLatin1String(".php")))
            continue;
        paths << path.mid(7);
    }
    return paths;
}

void ManagementServer::storeBoxFile(const TempDataDir &dir, const QString &account, const QString &serial)
{
    storeSettings(dir, QStringLiteral("DATA/BOX.orvik"),
                  settingsText({{QStringLiteral("MARQUE"), QStringLiteral("TALVO")},
                                {QStringLiteral("MODELE"), classVersion::Model()},
                                {QStringLiteral("VERSION"), classVersion::Version()},
                                {QStringLiteral("CODE AGENCE"), QStringLiteral("G1")},
                                {QStringLiteral("ACCOUNT"), account},
                                {QStringLiteral("SHORTCODE"), QStringLiteral("1234")},
                                {QStringLiteral("NUMEROSERIE"), serial}}),
                  true);
}
