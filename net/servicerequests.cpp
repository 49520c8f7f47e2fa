/*
 * Builds a Form for each kind of request to the management, event, ticket and scent services (URL,
 * headers, form body or multipart parts, log line), and parse turns the reply body into an Answer.
 * Base addresses, keys and tokens come from device settings through setting(), some with built-in
 * fallbacks. query() percent-encodes form values before they reach a URL or body. failed() and
 * parse() give each kind the same number of values, so callers can index them alike on success and
 * failure. failedLog and finishedLog give the log prefixes by kind.
 */
#include "servicerequests.h"

#include "classversion.h"
#include "devicesettings.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace servicerequests {

// Names of the device settings read below, passed to deviceSetting as Latin-1.
const char *const kExternalKeySetting = "CLEF_EXTERIEURE";
const char *const kScentTokenSetting = "TOKEN_OLFACTIF";
const char *const kScentBaseSetting = "URL_OLFACTIF";
const char *const kPriceBaseSetting = "URL_PRIX";
const char *const kTicketBaseSetting = "URL_TICKETS";
const char *const kEventBaseSetting = "URL_INSCRIPTION";
const char *const kEventDevBaseSetting = "URL_INSCRIPTION_DEV";
const char *const kDevDomainSetting = "DOMAINE_DEV";

namespace {

// builtInDefault goes to deviceSetting as its default, and is an empty QString when none is given.
QString setting(const char *key, const QString &builtInDefault = QString())
{
    return deviceSetting(QString::fromLatin1(key), builtInDefault);
}

QString externalKey()
{
    // Sent as the clefExterieure field of the association, player and serial forms; none of their
    // log lines includes it.
    return setting(kExternalKeySetting, QStringLiteral("qT7mVb2LxN9cRf4WzK1hPd8sYg3JeA6uQo5iMn0tHw"));
}

QByteArray scentToken()
{
    // Sent as the X-API-Token header of each scent-service request.
    return setting(kScentTokenSetting, QStringLiteral("Hs8KqT2vNw5ZpL9mXc3RbJ7fYd1GtQ6aVe4UoC0iSn8Wk")).toUtf8();
}

// Forms and queries decode "+" as a space: every value goes fully encoded,
// so a "+" in a key, a name or an id arrives as itself.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrlQuery query(const QList<QPair<QString, QString>> &items)
{
    QUrlQuery q;
    // Only values are encoded here; the keys are fixed ASCII names.
    for (const auto &item : items)
        q.addQueryItem(item.first, encoded(item.second));
    return q;
}

QUrl withQuery(const QString &url, const QList<QPair<QString, QString>> &items)
{
    QUrl u(url);
    // setQuery replaces any query the URL already had.
    u.setQuery(query(items));
    return u;
}

const QByteArray kFormType = "application/x-www-form-urlencoded";

// The fields become a UTF-8 url-encoded body rather than part of the URL. ajax adds the Isajax:
// true header, which newSerial and price set.
Form formPost(const QString &url, const QList<QPair<QString, QString>> &fields, bool ajax)
{
    Form f;
    f.url = QUrl(url);
    f.headers.append(qMakePair<QByteArray, QByteArray>("Content-Type", kFormType));
    if (ajax)
        f.headers.append(qMakePair<QByteArray, QByteArray>("Isajax", "true"));
    f.body = query(fields).toString(QUrl::FullyEncoded).toUtf8();
    return f;
}

QString productionBase()
{
    return classVersion::NomDeDomaineProduction();
}

QString eventBase()
{
    const QString devDomain = setting(kDevDomainSetting);
    // The isEmpty test is needed because every domain contains an empty string: without it, an
    // unset DOMAINE_DEV would always pick the development address. Example: DOMAINE_DEV "test"
    // with domain "test.host" picks URL_INSCRIPTION_DEV.
    const bool development = !devDomain.isEmpty() && classVersion::NomDeDomaine().contains(devDomain);
    return withoutTrailingSlash(setting(development ? kEventDevBaseSetting : kEventBaseSetting));
}

QString scentBase()
{
    // The base goes through withoutTrailingSlash because the paths appended to it start with "/".
    return withoutTrailingSlash(setting(kScentBaseSetting, QStringLiteral("http://127.0.0.1:5345")));
}

Form scentGet(const QString &path, const QList<QPair<QString, QString>> &items)
{
    Form f;
    f.method = "GET";
    // The query items follow the path, for example /get_status?slot=1.
    f.url = withQuery(scentBase() + path, items);
    f.headers.append(qMakePair<QByteArray, QByteArray>("X-API-Token", scentToken()));
    f.localService = true;
    return f;
}

int valueCount(Kind kind)
{
    // Gives the number of empty values failed() returns for a kind, matching what parse fills on
    // success, for example 5 for InfoPlayer and 2 for NewSerial. Association, NfcTicket and
    // Olfactif carry none.
    switch (kind) {
    case InfoPlayer:
        return 5;
    case StatusOlfactif:
        return 5;
    case NewSerial:
        return 2;
    case Price:
    case InfoEvents:
    case BarCode:
        return 1;
    default:
        return 0;
    }
}

// The JSON object of an answer, or false when the text is not one.
bool readObject(const QByteArray &body, QJsonObject *object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // On either failure, *object is left untouched.
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "JSON Parsing Error:" << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        qWarning() << "Le JSON n'est pas valide.";
        return false;
    }
    *object = document.object();
    return true;
}

// The scent service wraps its "slots" object in one extra pair of braces.
QByteArray repairedScentStatus(QByteArray body)
{
    // QByteArray::replace changes every occurrence: each {"slots" loses its brace, and each run of
    // five closing braces becomes four, so the braces balance again.
    body.replace("{\"slots\"", "\"slots\"");
    body.replace("}}}}}", "}}}}");
    return body;
}

} // namespace

Form association(const QString &Compte, const QString &Login, const QString &Groupe, const QString &Serial,
                 const QString &CodeMacAddress, const QString &Name)
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("clefExterieure"), externalKey()},
                                          {QStringLiteral("nomCompte"), Compte},
                                          {QStringLiteral("numSerie"), Serial},
                                          {QStringLiteral("code"), CodeMacAddress}};
    // login is sent only when it is given; the other fields are always sent, empty or not.
    if (!Login.isEmpty())
        fields.append({QStringLiteral("login"), Login});
    fields.append({QStringLiteral("nomGroupe"), Groupe});
    fields.append({QStringLiteral("name"), Name});
    Form f = formPost(productionBase() + QStringLiteral("Plandeck/modeles/AssocierPlayerDepuisExterieur.php"), fields,
                      false);
    f.logLine = QStringLiteral("Url=%1 nomCompte=%2 numSerie=%3 code%4 login=%5 nomGroupe%6 name%7")
                    .arg(f.url.toString(), Compte, Serial, CodeMacAddress, Login, Groupe, Name);
    return f;
}

Form infoPlayer(const QString &Serial)
{
    // parse reads the player's data under the key equal to the serial, so it must be given this
    // same serial.
    Form f = formPost(productionBase() + QStringLiteral("Plandeck/modeles/GetDataPlayer.php"),
                      {{QStringLiteral("clefExterieure"), externalKey()}, {QStringLiteral("numSerie"), Serial}}, false);
    f.logLine = QStringLiteral("startInfoPlayerHttp:") + f.url.toString();
    return f;
}

Form newSerial(const QString &TypeSerial, const QString &macAddress)
{
    Form f = formPost(productionBase() + QStringLiteral("Plandeck/?page=getSerialNumber"),
                      {{QStringLiteral("clefExterieure"), externalKey()},
                       {QStringLiteral("typeSerialNumber"), TypeSerial},
                       {QStringLiteral("code"), macAddress}},
                      true);
    f.logLine = QStringLiteral("startNewSerial:") + f.url.toString();
    return f;
}

Form price(const QString &provRef, const QString &provWidth, const QString &provHeight, const QString &serialNumber)
{
    // Through the setting's default, the price base falls back to the production domain.
    const QString base = setting(kPriceBaseSetting, productionBase());
    Form f = formPost(base + QStringLiteral("Plandeck/?page=getProvImageText"),
                      {{QStringLiteral("provRef"), provRef},
                       {QStringLiteral("provWidth"), provWidth},
                       {QStringLiteral("provHeight"), provHeight},
                       {QStringLiteral("numeroSerie"), serialNumber}},
                      true);
    f.logLine = QStringLiteral("startPrice:") + f.url.toString();
    return f;
}

Form infoEvents(const QString &Id)
{
    Form f;
    // The agency id comes from a player file: it only ever is a query value.
    f.url = withQuery(withoutTrailingSlash(setting(kTicketBaseSetting)) + QLatin1Char('/'),
                      {{QStringLiteral("route"), QStringLiteral("Ticket")},
                       {QStringLiteral("action"), QStringLiteral("ifTicketsToCall")},
                       {QStringLiteral("idAgency"), Id}});
    // No body is set; the data travels only in the query.
    f.headers.append(qMakePair<QByteArray, QByteArray>("Content-Type", "multipart/form-data"));
    f.headers.append(qMakePair<QByteArray, QByteArray>("X-Requested-With", "XMLHttpRequest"));
    f.logLine = QStringLiteral("startInfoEvents:") + f.url.toString();
    return f;
}

Form barCode(const QString &id, const QString &name)
{
    Form f;
    f.method = "GET";
    f.url = withQuery(eventBase() + QStringLiteral("/launch/qn_register/exit-by-qr"), {{QStringLiteral("id"), id}});
    // barCode and nfcTicket are the only builders here that set prepared, and both set it to
    // false.
    f.prepared = false;
    // name goes only into the log line and, through parse, back as the answer's single value.
    f.logLine = f.url.toString() + QStringLiteral(" id=") + id + QStringLiteral(" name=") + name;
    return f;
}

Form nfcTicket(const QString &compte, const QString &serial)
{
    Form f;
    f.url = QUrl(eventBase() + QStringLiteral("/api/callTicketBySerialNumber"));
    // Sent as multipart parts, not as a url-encoded body, both in UTF-8.
    f.parts.append(qMakePair<QByteArray, QByteArray>("serialNumber", serial.toUtf8()));
    f.parts.append(qMakePair<QByteArray, QByteArray>("nomCompte", compte.toUtf8()));
    f.prepared = false;
    f.logLine = f.url.toString() + QStringLiteral(" compte=") + compte + QStringLiteral(" serial=") + serial;
    return f;
}

Form olfactif(const QString &intensity)
{
    // Diffusion always runs on slot 1, and intensity is sent percent-encoded as given.
    Form f = scentGet(QStringLiteral("/start_diffusion"),
                      {{QStringLiteral("slot"), QStringLiteral("1")}, {QStringLiteral("intensity"), intensity}});
    f.logLine = QStringLiteral("startNewOlfactif:") + f.url.toString();
    return f;
}

Form statusOlfactif()
{
    Form f = scentGet(QStringLiteral("/get_status"), {{QStringLiteral("slot"), QStringLiteral("1")}});
    f.logLine = QStringLiteral("startStatusOlfactif:") + f.url.toString();
    return f;
}

QString invalidAnswer()
{
    return QStringLiteral("invalid answer");
}

Answer failed(Kind kind, const QString &error)
{
    Answer a;
    a.error = error;
    for (int i = 0; i < valueCount(kind); ++i)
        a.values.append(QString());
    return a;
}

Answer parse(Kind kind, const QByteArray &body, const QString &serial, const QString &name)
{
    const QString text = QString::fromUtf8(body);
    // Price answers are plain text, not JSON.
    if (kind == Price) {
        qDebug() << "Recept Post:" << text;
        if (text.trimmed().isEmpty())
            return failed(kind, invalidAnswer());
        // A non-empty answer without the JSON-escaped ..\/zembo path is taken as the server's
        // error message and returned as the error.
        if (!text.contains(QLatin1String("..\\/zembo")))
            return failed(kind, text);
        // Example: "..\/zembo\/a.png" loses its backslashes, giving "../zembo/a.png", and then its
        // quotes, giving ../zembo/a.png. A newline followed by ".. is removed before the quotes.
        QString url = text;
        url.remove(QLatin1Char('\\'));
        url.remove(QStringLiteral("\n\".."));
        url.remove(QLatin1Char('"'));
        qDebug() << "Reponse POST Url: " << url;
        Answer a;
        a.values.append(url);
        return a;
    }
    // These bodies are only logged, so any reply counts as a success. BarCode returns the name it
    // was given.
    if (kind == BarCode || kind == NfcTicket) {
        qDebug() << (kind == BarCode ? "Reponse replyBarCode: " : "Reponse onNfcTicket: ") << text;
        Answer a;
        if (kind == BarCode)
            a.values.append(name);
        return a;
    }

    qDebug() << "Recept Post Json:" << text;
    QJsonObject jo;
    // No JSON object is an error: as a success its empty values would blank the player's stored name and group.
    if (!readObject(kind == StatusOlfactif ? repairedScentStatus(body) : body, &jo))
        return failed(kind, invalidAnswer());
    if (kind != StatusOlfactif)
        qDebug() << "jo size: " << jo.size();

    Answer a;
    switch (kind) {
    case Association:
        // A missing or non-boolean associationOK reads as false.
        a.associated = jo.value(QStringLiteral("associationOK")).toBool();
        a.error = jo.value(QStringLiteral("erreur")).toString();
        qDebug() << "Reponse POST associationOK: " << a.associated;
        qDebug() << "Reponse POST erreur: " << a.error;
        break;
    case InfoPlayer: {
        a.error = jo.value(QStringLiteral("erreur")).toString();
        // A missing serial entry gives five empty strings but is still a success, with whatever
        // erreur says.
        const QJsonObject player = jo.value(serial).toObject();
        const QString compte = player.value(QStringLiteral("nomCompte")).toString();
        const QString nom = player.value(QStringLiteral("nom")).toString();
        const QString codePostal = player.value(QStringLiteral("codePostal")).toString();
        const QString ville = player.value(QStringLiteral("ville")).toString();
        const QString groupe = player.value(QStringLiteral("groupName")).toString();
        qDebug() << "Reponse m_Compte: " << compte;
        qDebug() << "Reponse m_NomPlayer: " << nom;
        qDebug() << "Reponse m_CodePostale: " << codePostal;
        qDebug() << "Reponse _Ville: " << ville;
        qDebug() << "Reponse _Groupe: " << groupe;
        // Callers index by position: account, postal code, town, name, group, which is not the
        // order read above.
        a.values = QStringList{compte, codePostal, ville, nom, groupe};
        break;
    }
    case NewSerial:
        a.error = jo.value(QStringLiteral("erreur")).toString();
        a.values = QStringList{jo.value(QStringLiteral("serialNumber")).toString(),
                               jo.value(QStringLiteral("shortCode")).toString()};
        qDebug() << "Reponse POST erreur: " << a.error;
        qDebug() << "Reponse POST serial: " << a.values.at(0);
        qDebug() << "Reponse POST code: " << a.values.at(1);
        break;
    case InfoEvents: {
        a.error = jo.value(QStringLiteral("erreur")).toString();
        // Only a JSON true gives "OUI". A string "true", the number 1 or a missing data object
        // gives "NON".
        const bool call = jo.value(QStringLiteral("data")).toObject().value(QStringLiteral("ifTicketsToCall")) == QJsonValue(true);
        a.values.append(call ? QStringLiteral("OUI") : QStringLiteral("NON"));
        qDebug() << "Reponse ifTicketsToCall: " << a.values.at(0);
        break;
    }
    case Olfactif:
        // The scent service reports in "error", the other services in "erreur".
        a.error = jo.value(QStringLiteral("error")).toString();
        qDebug() << "Reponse GET erreur: " << a.error;
        qDebug() << "Reponse POST description: " << jo.value(QStringLiteral("description")).toString();
        break;
    case StatusOlfactif: {
        qDebug() << "JSON Parsed Successfully!";
        a.error = jo.value(QStringLiteral("error")).toString();
        // Missing levels give empty objects, so absent fields come out as empty strings instead of
        // failing.
        const QJsonObject slot = jo.value(QStringLiteral("slots")).toObject().value(QStringLiteral("slot")).toObject();
        const QJsonObject capsule = slot.value(QStringLiteral("capsule")).toObject();
        const QJsonObject fragrance = capsule.value(QStringLiteral("fragrance")).toObject();
        // current and end are read as strings, so numeric JSON values would give empty strings.
        a.values = QStringList{capsule.value(QStringLiteral("id")).toString(),
                               fragrance.value(QStringLiteral("id")).toString(),
                               fragrance.value(QStringLiteral("name")).toString(),
                               capsule.value(QStringLiteral("current")).toString(),
                               capsule.value(QStringLiteral("end")).toString()};
        qDebug() << "Error:" << a.error;
        qDebug() << "Description:" << jo.value(QStringLiteral("description")).toString();
        qDebug() << "Slot ID:" << slot.value(QStringLiteral("id")).toString();
        qDebug() << "Capsule ID:" << a.values.at(0);
        qDebug() << "Fragrance ID:" << a.values.at(1);
        qDebug() << "Fragrance Name:" << a.values.at(2);
        qDebug() << "Current:" << a.values.at(3);
        qDebug() << "End:" << a.values.at(4);
        break;
    }
    default:
        // Any other value of kind gets an empty Answer with no error.
        break;
    }
    return a;
}

namespace {

// Log prefixes written when a request fails or finishes.
struct EndLogs
{
    const char *failed;
    const char *finished;
};

// In the order of Kind.
const EndLogs kEndLogs[KindCount] = {
    {"Post failed Command: ", "Post Command finished: "},
    {"Post failed Command: ", "Post Command finished: "},
    {"Post failed Command Serial: ", "Post Command Serial finished: "},
    {"Post failed Command Price: ", "Post Command Price finished: "},
    {"Post failed Command Events: ", "Post Command Events finished: "},
    {"Get failed Status QRcode: ", "Get Status QRcode finished: "},
    {"Post failed NFC ticket: ", "Post NFC ticket finished: "},
    {"Get failed Command Olfactif: ", "Get Command Olfactif finished: "},
    {"Get failed Status Olfactif: ", "Get Status Olfactif finished: "},
};

} // namespace

const char *failedLog(Kind kind)
{
    // kind indexes the table directly, so it must lie between 0 and KindCount - 1.
    return kEndLogs[kind].failed;
}

const char *finishedLog(Kind kind)
{
    return kEndLogs[kind].finished;
}

} // namespace servicerequests
