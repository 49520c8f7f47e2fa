#include "demooffice.h"

#include "testhttpserver.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>

namespace {

QUrlQuery form(const TestHttpRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.body));
}

QString field(const QUrlQuery &query, const char *name)
{
    return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

TestHttpRoute json(const QJsonObject &object)
{
    return TestHttpRoute::ok(QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json");
}

} // namespace

DemoOffice::DemoOffice(const QString &account, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_next(0)
{
}

void DemoOffice::serve(TestHttpServer &http)
{
    http.route("/Plandeck/", [this](const TestHttpRequest &request) {
        if (request.urlQuery().queryItemValue(QStringLiteral("page")) == QLatin1String("getSerialNumber"))
            return newSerial(request);
        return TestHttpRoute::statusOnly(404);
    });
    http.route("/Plandeck/modeles/GetDataPlayer.php",
               [this](const TestHttpRequest &request) { return playerData(request); });
    http.route("/Plandeck/modeles/AssocierPlayerDepuisExterieur.php",
               [this](const TestHttpRequest &request) { return association(request); });
}

bool DemoOffice::isPaired(const QString &serial) const
{
    return m_paired.contains(serial);
}

TestHttpRoute DemoOffice::newSerial(const TestHttpRequest &request)
{
    const QUrlQuery query = form(request);
    if (field(query, "clefExterieure").isEmpty())
        return json({{QStringLiteral("erreur"), QStringLiteral("clef manquante")}});
    const QString serial = QStringLiteral("%1").arg(m_firstSerial + m_next++, 5, 10, QLatin1Char('0'));
    const QString shortCode = QStringLiteral("D%1").arg(serial.right(4));
    m_issued.insert(serial, QDateTime::currentDateTimeUtc());
    qInfo().noquote() << QStringLiteral("demo-server: serial %1 (short code %2) for the device %3")
                             .arg(serial, shortCode, field(query, "code"));
    emit serialIssued(serial);
    const QString issued = serial;
    QTimer::singleShot(m_pairAfterMs, this, [this, issued] { pair(issued); });
    return json({{QStringLiteral("erreur"), QString()},
                 {QStringLiteral("serialNumber"), serial},
                 {QStringLiteral("shortCode"), shortCode}});
}

TestHttpRoute DemoOffice::playerData(const TestHttpRequest &request)
{
    const QString serial = field(form(request), "numSerie");
    if (!m_issued.contains(serial))
        return json({{QStringLiteral("erreur"), QStringLiteral("Player inconnu")}});
    const bool paired = isPaired(serial);
    const QJsonObject player{
        {QStringLiteral("nomCompte"), paired ? m_account : QString()},
        {QStringLiteral("nom"), m_names.value(serial, QStringLiteral("Ecran-") + serial)},
        {QStringLiteral("codePostal"), QStringLiteral("75001")},
        {QStringLiteral("ville"), QStringLiteral("Paris")},
        {QStringLiteral("groupName"), m_account},
    };
    return json({{QStringLiteral("erreur"), QString()}, {serial, player}});
}

TestHttpRoute DemoOffice::association(const TestHttpRequest &request)
{
    const QUrlQuery query = form(request);
    const QString serial = field(query, "numSerie");
    if (field(query, "nomCompte") != m_account)
        return json({{QStringLiteral("associationOK"), false}, {QStringLiteral("erreur"), QStringLiteral("Compte inconnu")}});
    if (!m_issued.contains(serial))
        return json({{QStringLiteral("associationOK"), false}, {QStringLiteral("erreur"), QStringLiteral("Player inconnu")}});
    m_names.insert(serial, field(query, "name"));
    pair(serial);
    return json({{QStringLiteral("associationOK"), true}, {QStringLiteral("erreur"), QString()}});
}

void DemoOffice::pair(const QString &serial)
{
    if (m_paired.contains(serial))
        return;
    m_paired << serial;
    qInfo().noquote() << QStringLiteral("demo-server: device %1 paired with the account %2").arg(serial, m_account);
    emit paired(serial);
}
