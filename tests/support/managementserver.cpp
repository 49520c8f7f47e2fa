/*
 * Emulates the management web server on m_http. Files given to setFile are served under /zembo/;
 * json_Cmd.php answers GET_MD5 queries from those files or from per-folder overrides. The Plandeck
 * pages issue serial numbers, return player data and record associations in m_players. Tests
 * script failures ahead with corrupt, refuseSerials and the association refusal list, each used up
 * one request at a time. requests and downloads read back what the player asked for.
 */
#include "managementserver.h"

#include "classversion.h"
#include "settingsfixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QRandomGenerator>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace {
const QByteArray kBase = "/zembo/";
}

ManagementServer::ManagementServer()
{
    m_http.route(kBase + "json_Cmd.php", [this](const TestHttpRequest &request) { return answerCommand(request); });
    m_http.route(kBase + "getDateTimeJson.php", [](const TestHttpRequest &) {
        // The server's local time, in quotes so the body is a JSON string.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return TestHttpRoute::ok('"' + now.toLatin1() + '"', "application/json");
    });
    addProvisioningRoutes();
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
    // The folder under which the files and scripts are routed.
    return domain() + QStringLiteral("zembo/");
}

QString ManagementServer::md5(const QByteArray &bytes)
{
    // Upper-case hex digest; answerCommand and setMedia give MD5 values in this form.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

void ManagementServer::setFile(const QString &path, const QByteArray &bytes)
{
    m_files.insert(path, bytes);
    // The route is the percent-encoded path with '/' kept, so "qo_a b/x" is served at
    // /zembo/qo_a%20b/x. The handler reads m_files at request time, so a later setFile serves new
    // bytes and removeFile turns the route into 404.
    const QByteArray route = kBase + QUrl::toPercentEncoding(path, "/");
    m_http.route(route, [this, path](const TestHttpRequest &) {
        if (!m_files.contains(path))
            return TestHttpRoute::statusOnly(404);
        QByteArray bytes = m_files.value(path);
        // operator[] yields 0 for a path never corrupted; corrupt(path, 2) spoils the next two
        // downloads, after which the real bytes come back.
        int &left = m_corruptions[path];
        if (left > 0) {
            --left;
            // The prefix changes the content, so its MD5 no longer matches.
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
    // The PLAYLIST value is the names joined by '|'.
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
    // Any command other than GET_MD5 gets an empty JSON object.
    if (query.queryItemValue(QStringLiteral("Cmd_Php")) != QLatin1String("GET_MD5"))
        return TestHttpRoute::ok("{}", "application/json");
    const QString folder = query.queryItemValue(QStringLiteral("PathDir"), QUrl::FullyDecoded);
    // An override for the folder wins. Otherwise the folder is joined straight to "PLAYER.orvik",
    // so PathDir must end in '/' to find a file set by setPlayerFile.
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
        // Only paths under /zembo/ that are not .php scripts count; mid(7) drops "/zembo/", giving
        // the names setFile takes, in request order with repeats kept.
        const QString path = QUrl::fromPercentEncoding(request.path);
        if (!path.startsWith(QLatin1String("/zembo/")) || path.endsWith(QLatin1String(".php")))
            continue;
        paths << path.mid(7);
    }
    return paths;
}

// ---- Provisioning ----

const QByteArray ManagementServer::serialPage = "/Plandeck/";
const QByteArray ManagementServer::playerDataPage = "/Plandeck/modeles/GetDataPlayer.php";
const QByteArray ManagementServer::associationPage = "/Plandeck/modeles/AssocierPlayerDepuisExterieur.php";

namespace {
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

void ManagementServer::addProvisioningRoutes()
{
    m_http.route(kBase + "upload.php", [this](const TestHttpRequest &request) { return answerUpload(request); });
    m_http.route(serialPage, [this](const TestHttpRequest &request) { return answerSerial(request); });
    m_http.route(playerDataPage, [this](const TestHttpRequest &request) { return answerPlayerData(request); });
    m_http.route(associationPage, [this](const TestHttpRequest &request) { return answerAssociation(request); });
}

void ManagementServer::setProductionCounter(const QString &numSerial, bool oem)
{
    // The counter file holds NUM_SERIAL in quotes, a CRLF and an EMPREINTE with no value; oem
    // picks PROD_EOM.orvik.
    const QString text = QStringLiteral("NUM_SERIAL=\"") + numSerial + QStringLiteral("\"\r\nEMPREINTE=");
    setFile(QStringLiteral("Production/") + (oem ? QStringLiteral("PROD_EOM.orvik") : QStringLiteral("PROD.orvik")),
            text.toLatin1());
}

void ManagementServer::refuseSerials(int times, const QString &error)
{
    m_serialRefusals = times;
    m_serialRefusal = error;
}

QHash<QString, QString> ManagementServer::formFields(const TestHttpRequest &request)
{
    QHash<QString, QString> fields;
    // Fields come from a URL-encoded body and then from multipart parts, so a part overrides a
    // form field of the same name.
    const QUrlQuery form(QString::fromUtf8(request.body));
    for (const auto &item : form.queryItems(QUrl::FullyDecoded))
        fields.insert(item.first, item.second);
    for (const TestMultipartPart &part : request.parts())
        fields.insert(QString::fromUtf8(part.name), QString::fromUtf8(part.body));
    return fields;
}

TestHttpRoute ManagementServer::answerUpload(const TestHttpRequest &request)
{
    const QString folder = request.urlQuery().queryItemValue(QStringLiteral("Upload_Path"), QUrl::FullyDecoded);
    // Only folders under Production/ without ".." are stored, and only parts whose file name has
    // no '/'; the reply is "OK" in every case.
    if (folder.startsWith(QLatin1String("Production/")) && !folder.contains(QLatin1String(".."))) {
        for (const TestMultipartPart &part : request.parts()) {
            if (!part.fileName.isEmpty() && !part.fileName.contains('/'))
                setFile(folder + QString::fromUtf8(part.fileName), part.body);
        }
    }
    return TestHttpRoute::ok("OK", "text/plain");
}

TestHttpRoute ManagementServer::answerSerial(const TestHttpRequest &request)
{
    if (request.urlQuery().queryItemValue(QStringLiteral("page")) != QLatin1String("getSerialNumber"))
        return TestHttpRoute::statusOnly(404);
    // Each refusal uses one count and answers with the error and an empty serial and short code.
    if (m_serialRefusals > 0) {
        --m_serialRefusals;
        return TestHttpRoute::ok(json({{QStringLiteral("erreur"), m_serialRefusal},
                                       {QStringLiteral("serialNumber"), QString()},
                                       {QStringLiteral("shortCode"), QString()}}),
                                 "application/json");
    }
    // Five digits, zero-padded; the short code is the counter times 7919 modulo a million in six
    // digits, so counter 3 gives "00003" and "023757".
    const QString serial = QString::asprintf("%05d", m_nextSerial);
    Player player;
    player.shortCode = QString::asprintf("%06d", (m_nextSerial * 7919) % 1000000);
    ++m_nextSerial;
    m_players.insert(serial, player);
    m_issuedSerials << serial;
    return TestHttpRoute::ok(json({{QStringLiteral("erreur"), QString()},
                                   {QStringLiteral("serialNumber"), serial},
                                   {QStringLiteral("shortCode"), player.shortCode}}),
                             "application/json");
}

TestHttpRoute ManagementServer::answerPlayerData(const TestHttpRequest &request) const
{
    const QString serial = formFields(request).value(QStringLiteral("numSerie"));
    if (!m_players.contains(serial))
        return TestHttpRoute::ok(json({{QStringLiteral("erreur"), QStringLiteral("Player inconnu")}}), "application/json");
    const Player p = m_players.value(serial);
    const QJsonObject data{{QStringLiteral("nomCompte"), p.account},
                           {QStringLiteral("nom"), p.name},
                           {QStringLiteral("codePostal"), p.postalCode},
                           {QStringLiteral("ville"), p.town},
                           {QStringLiteral("groupName"), p.group}};
    // The player's data is keyed by the serial itself, beside "erreur".
    return TestHttpRoute::ok(json({{QStringLiteral("erreur"), QString()}, {serial, data}}), "application/json");
}

TestHttpRoute ManagementServer::answerAssociation(const TestHttpRequest &request)
{
    // Refusals are taken from the front, one per request, and leave m_players untouched.
    if (!m_associationRefusals.isEmpty())
        return TestHttpRoute::ok(json({{QStringLiteral("associationOK"), false},
                                       {QStringLiteral("erreur"), m_associationRefusals.takeFirst()}}),
                                 "application/json");
    const QHash<QString, QString> fields = formFields(request);
    // operator[] creates a player even for a serial answerSerial never issued.
    Player &p = m_players[fields.value(QStringLiteral("numSerie"))];
    p.account = fields.value(QStringLiteral("nomCompte"));
    p.group = fields.value(QStringLiteral("nomGroupe"));
    p.name = fields.value(QStringLiteral("name"));
    return TestHttpRoute::ok(json({{QStringLiteral("associationOK"), true}, {QStringLiteral("erreur"), QString()}}),
                             "application/json");
}

void ManagementServer::setSpeedTestPicture(int bytes)
{
    // Noise does not compress: a square of it is about as large as its pixels.
    const int side = qMax(16, int(std::sqrt(bytes / 3.0)) + 1);
    QImage picture(side, side, QImage::Format_RGB888);
    // The fixed seed gives the same picture every run.
    QRandomGenerator noise(20240517);
    for (int y = 0; y < side; ++y) {
        uchar *row = picture.scanLine(y);
        for (int x = 0; x < side * 3; ++x)
            row[x] = uchar(noise.bounded(256));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    setFile(speedTestPicture(), png);
}

void ManagementServer::storeBoxFile(const TempDataDir &dir, const QString &account, const QString &serial)
{
    // Writes DATA/BOX.orvik into dir with this build's model and version from classVersion and the
    // given account and serial.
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
