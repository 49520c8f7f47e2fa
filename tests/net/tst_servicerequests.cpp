/*
 * Drives the Controller's service requests against a local TestHttpServer and checks both the HTTP
 * request each kind sends and how each answer or failure comes back. init builds a fresh data
 * directory, server and Controller for every test function. It writes a settings file that points
 * the service bases at the server and connects each result signal to m_results, keyed by kind.
 * Tests call answer() to install a route, send() to emit the request signal, then result() or
 * ended() to wait. cleanup destroys the Controller, server and data directory, then fails on any
 * log line holding the key or token texts; initTestCase and cleanupTestCase keep the two
 * classVersion domains across the run, since init and several tests overwrite them.
 */
#include "classversion.h"
#include "controller.h"
#include "freeport.h"
#include "logcatcher.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"

#include <QScopedPointer>
#include <QtTest>

#include <memory>

namespace {

// Expected as the form key in request bodies when the settings file has no CLEF_EXTERIEURE line,
// as in every requestForms row; cleanup fails on any log line containing it.
const QByteArray kDefaultKey = "qT7mVb2LxN9cRf4WzK1hPd8sYg3JeA6uQo5iMn0tHw";
// Expected as the X-API-Token header of the scent requests when the settings file has no
// TOKEN_OLFACTIF line; cleanup also keeps it out of the log.
const QByteArray kDefaultToken = "Hs8KqT2vNw5ZpL9mXc3RbJ7fYd1GtQ6aVe4UoC0iSn8Wk";
// Given only to the requests that must time out: the others keep the designed
// time-out, as their answer comes first however slowly the machine runs.
constexpr int kTimeoutMs = 400;

// The server's own loopback address, which may be another than 127.0.0.1.
QByteArray hostBase(const TestHttpServer &server)
{
    return QStringLiteral("http://%1:%2/").arg(server.serverAddress().toString()).arg(server.serverPort()).toUtf8();
}

// An ok answer with the JSON content type, whatever the body holds; answers() also passes non-JSON
// bodies through it.
TestHttpRoute json(const QByteArray &body)
{
    return TestHttpRoute::ok(body, "application/json");
}

// Where each kind's request goes, with its default answer.
struct Endpoint
{
    // The path the route is installed on in m_server.
    QByteArray path;
    // Non-empty only for the two kinds that share one path, which answer() then tells apart by
    // query.
    QByteArray query; // empty: any
};

// An unknown kind gives a default Endpoint with empty path and query.
Endpoint endpointOf(const QString &kind)
{
    // Built once, on the first call.
    static const QHash<QString, Endpoint> endpoints{
        {QStringLiteral("association"), {"/Plandeck/modeles/AssocierPlayerDepuisExterieur.php", {}}},
        {QStringLiteral("infoPlayer"), {"/Plandeck/modeles/GetDataPlayer.php", {}}},
        {QStringLiteral("newSerial"), {"/Plandeck/", "page=getSerialNumber"}},
        {QStringLiteral("price"), {"/Plandeck/", "page=getProvImageText"}},
        {QStringLiteral("infoEvents"), {"/", {}}},
        {QStringLiteral("barCode"), {"/launch/qn_register/exit-by-qr", {}}},
        {QStringLiteral("nfcTicket"), {"/api/callTicketBySerialNumber", {}}},
        {QStringLiteral("olfactif"), {"/start_diffusion", {}}},
        {QStringLiteral("statusOlfactif"), {"/get_status", {}}},
    };
    return endpoints.value(kind);
}

} // namespace

class TestServiceRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void requestForms_data();
    void requestForms();
    void settingsChooseKeysAndBases();
    void answers_data();
    void answers();
    void failures_data();
    void failures();
    void timedOutKindIsUsableAgain();
    void laterRequestReplacesWaitingOne();
    void tlsIsVerified();
    void proxyFromConfiguration();

private:
    void pointServicesAt(const QString &base, const QByteArray &extraSettings = QByteArray());
    void answer(const QString &kind, const TestHttpRoute &route);
    void send(const QString &kind, const QStringList &args);
    // Waits for the final result of `kind` and gives it as texts (error first,
    // except for pairing: result then error).
    QStringList result(const QString &kind, int previousResults = 0);
    bool ended(const QString &kind) const;

    QScopedPointer<TempDataDir> m_data;
    QScopedPointer<TestHttpServer> m_server;
    QScopedPointer<Controller> m_controller;
    // Every result signal's arguments as texts, appended per kind in arrival order; one pairing
    // request adds two entries.
    QHash<QString, QList<QStringList>> m_results;
    // Created first in init and destroyed last in cleanup, so it also catches messages written
    // while the Controller and server are torn down.
    std::unique_ptr<LogCatcher> m_log;
    // Filled once in initTestCase and written back in cleanupTestCase.
    QString m_savedProduction;
    QString m_savedDomain;
};

void TestServiceRequests::initTestCase()
{
    // Saved once per run: init rewrites NOMDEDOMAINE and pointServicesAt rewrites
    // NOMDEDOMAINEPRODUCTION in every test function.
    m_savedProduction = classVersion::NOMDEDOMAINEPRODUCTION;
    m_savedDomain = classVersion::NOMDEDOMAINE;
}

void TestServiceRequests::cleanupTestCase()
{
    classVersion::NOMDEDOMAINEPRODUCTION = m_savedProduction;
    classVersion::NOMDEDOMAINE = m_savedDomain;
}

void TestServiceRequests::init()
{
    // Made before anything else so that messages from building the data directory, server and
    // Controller are caught too.
    m_log = std::make_unique<LogCatcher>();
    m_data.reset(new TempDataDir);
    m_server.reset(new TestHttpServer);
    QVERIFY(m_server->listen());
    // A domain without the DOMAINE_DEV text, so requests that choose their base by domain take the
    // production one; settingsChooseKeysAndBases switches it later.
    classVersion::NOMDEDOMAINE = QStringLiteral("https://korvo.test/");
    // Written before the Controller exists; tests may call it again later to point the services
    // elsewhere.
    pointServicesAt(m_server->baseUrl());
    // Results of the previous test function would otherwise shift the counts that result() waits
    // for.
    m_results.clear();

    // The designed options; timedOutKindIsUsableAgain goes back to their requestTimeoutMs after
    // shortening it.
    m_controller.reset(new Controller(TransferOptions::player()));
    Controller *c = m_controller.data();
    // keep(kind) returns a recorder bound to one kind; each connection below captures its own copy
    // as k, so every signal lands under the right key.
    auto keep = [this](const QString &kind) {
        return [this, kind](const QStringList &values) { m_results[kind].append(values); };
    };
    // The flag is turned into "true" or "false" so pairing fits the same list of texts, with the
    // error second.
    connect(c, &Controller::signalAssociationStatus, this, [k = keep("association")](bool ok, const QString &error) {
        k({ok ? QStringLiteral("true") : QStringLiteral("false"), error});
    });
    // The error comes first and the values after it; result(), answers() and failures() rely on
    // that order.
    connect(c, &Controller::signalInfoPlayerStatus, this,
            [k = keep("infoPlayer")](const QString &e, const QString &compte, const QString &cp, const QString &ville,
                                     const QString &nom, const QString &groupe) { k({e, compte, cp, ville, nom, groupe}); });
    connect(c, &Controller::signalInfoSerial, this,
            [k = keep("newSerial")](const QString &e, const QString &serial, const QString &code) { k({e, serial, code}); });
    connect(c, &Controller::signalInfoPrice, this,
            [k = keep("price")](const QString &e, const QString &url) { k({e, url}); });
    connect(c, &Controller::signalInfoEventsStatus, this,
            [k = keep("infoEvents")](const QString &e, const QString &events) { k({e, events}); });
    connect(c, &Controller::signalInfoStatusQrcode, this,
            [k = keep("barCode")](const QString &e, const QString &id) { k({e, id}); });
    // Six texts: error, capsule id, fragrance id, fragrance name, then current and end.
    connect(c, &Controller::signalInfoStatusOlfactif, this,
            [k = keep("statusOlfactif")](const QString &e, const QString &capsule, const QString &fragranceId,
                                         const QString &fragranceName, const QString &current, const QString &end) {
                k({e, capsule, fragranceId, fragranceName, current, end});
            });
    // The player-information object is found under the serial given with the device's identity.
    emit c->signalInfo(m_server->baseUrl(), QStringLiteral("FENDRA/DOWNLOAD/"), QStringLiteral("B"),
                       QStringLiteral("M"), QStringLiteral("acc"), QStringLiteral("S123"));
}

void TestServiceRequests::cleanup()
{
    // The Controller goes first, then the server it talks to, then the data directory that holds
    // its settings.
    m_controller.reset();
    m_server.reset();
    m_data.reset();
    // Secrets never reach a log line, whatever the test did.
    const QStringList lines = m_log->messages();
    // Messages are taken before the catcher is dropped, so the scan covers everything logged
    // during teardown.
    m_log.reset();
    // The custom key and token come from settingsChooseKeysAndBases; checking them in every test
    // costs nothing where they never appear.
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QString::fromLatin1(kDefaultKey)), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromLatin1(kDefaultToken)), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("custom+key")), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("customToken")), qPrintable(line));
    }
}

void TestServiceRequests::pointServicesAt(const QString &base, const QByteArray &extraSettings)
{
    // The production domain gets the same base, so a kind reaches the server whether it reads this
    // value or a settings line.
    classVersion::NOMDEDOMAINEPRODUCTION = base;
    const QByteArray b = base.toUtf8();
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                      "URL_OLFACTIF=\"" + b + "\"\r\nURL_TICKETS=\"" + b + "\"\r\nURL_INSCRIPTION=\"" + b + "\"\r\n"
                          + extraSettings);
}

void TestServiceRequests::answer(const QString &kind, const TestHttpRoute &route)
{
    const Endpoint e = endpointOf(kind);
    // A kind with no query gets its route straight on its path, whatever query the request
    // carries.
    if (e.query.isEmpty()) {
        m_server->route(e.path, route);
        return;
    }
    // The serial and price pages share a path and differ by their query.
    m_server->route(e.path, [route](const TestHttpRequest &r) {
        // Either of the two known queries gets the route; any other query on that path, or none,
        // gets a 404.
        return r.query == "page=getSerialNumber" || r.query == "page=getProvImageText" ? route
                                                                                      : TestHttpRoute::statusOnly(404);
    });
}

// Missing arguments read as empty strings through value(), so callers may pass fewer than the
// signal takes, and an unknown kind fails the test.
void TestServiceRequests::send(const QString &kind, const QStringList &a)
{
    Controller *c = m_controller.data();
    if (kind == QLatin1String("association"))
        emit c->signalAssociationPlayerHttp(a.value(0), a.value(1), a.value(2), a.value(3), a.value(4), a.value(5));
    else if (kind == QLatin1String("infoPlayer"))
        emit c->signalInfoPlayerHttp(a.value(0));
    else if (kind == QLatin1String("newSerial"))
        emit c->signalNewSerial(a.value(0), a.value(1));
    else if (kind == QLatin1String("price"))
        emit c->signalNewPrice(a.value(0), a.value(1), a.value(2), a.value(3));
    else if (kind == QLatin1String("infoEvents"))
        emit c->signalInfoEvents(a.value(0));
    else if (kind == QLatin1String("barCode"))
        emit c->signalNewBarCode(a.value(0), a.value(1));
    else if (kind == QLatin1String("nfcTicket"))
        emit c->signalNewNfcTicket(a.value(0), a.value(1));
    else if (kind == QLatin1String("olfactif"))
        emit c->signalNewOlfactif(a.value(0));
    else if (kind == QLatin1String("statusOlfactif"))
        emit c->signalStatusOlfactif();
    else
        QFAIL(qPrintable(kind));
}

// Used by requestForms, which only needs to know that the request finished, not what it returned.
bool TestServiceRequests::ended(const QString &kind) const
{
    // Kinds without a result signal are seen ending in the log.
    if (kind == QLatin1String("nfcTicket"))
        return m_log->anyContains(QStringLiteral("NFC ticket"));
    if (kind == QLatin1String("olfactif"))
        return m_log->anyContains(QStringLiteral("Command Olfactif"));
    const int wanted = kind == QLatin1String("association") ? 2 : 1; // pairing first says it is under way
    return m_results.value(kind).size() >= wanted;
}

QStringList TestServiceRequests::result(const QString &kind, int previousResults)
{
    // previousResults counts entries already recorded for this kind (two per finished pairing), so
    // the second barCode call passes 1, waits for 2 entries and returns index 1.
    const int wanted = previousResults + (kind == QLatin1String("association") ? 2 : 1);
    // QTRY macros return from the enclosing function on failure, which cannot compile in one that
    // returns a QStringList, so each check runs inside a lambda returning void.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_results.value(kind).size() >= wanted, 10000); }();
    // The entry just before a pairing's final result must be the "ASSOCIATION EN COURS" notice
    // with a false flag; skipped when the wait above failed.
    if (kind == QLatin1String("association") && m_results.value(kind).size() >= 2)
        [&] { QCOMPARE(m_results.value(kind).at(previousResults),
                       (QStringList{QStringLiteral("false"), QStringLiteral("ASSOCIATION EN COURS")})); }();
    // value() gives an empty list rather than an out-of-range access when the wait failed.
    return m_results.value(kind).value(wanted - 1);
}

void TestServiceRequests::requestForms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("headers"); // "Name: value" of the headers that vary by kind
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("parts"); // "name=value" of multipart parts, in order

    // Header expectations are "Name: value" texts; requestForms checks only the four names it
    // lists, all other headers are ignored.
    const QString form = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
    const QString ajax = QStringLiteral("Isajax: true");
    const QString token = QStringLiteral("X-API-Token: ") + QString::fromLatin1(kDefaultToken);

    // Fields come in the order key, nomCompte, numSerie, code, login, nomGroupe, name, whatever
    // the argument order; space becomes %20, '+' %2B, '@' %40, ':' %3A and "É" its UTF-8 bytes
    // %C3%89.
    QTest::newRow("pairing") << "association"
                             << QStringList{"Mon Compte", "jean+1@x", "G1", "S123", "AA:BB", "Écran 1"}
                             << QByteArray("POST") << QByteArray("/Plandeck/modeles/AssocierPlayerDepuisExterieur.php")
                             << QStringList{form}
                             << ("clefExterieure=" + kDefaultKey
                                 + "&nomCompte=Mon%20Compte&numSerie=S123&code=AA%3ABB&login=jean%2B1%40x"
                                   "&nomGroupe=G1&name=%C3%89cran%201")
                             << QStringList();
    // An empty login leaves the login field out entirely instead of sending it empty.
    QTest::newRow("pairing, empty login") << "association" << QStringList{"acc", "", "G1", "S123", "AA:BB", "Hall"}
                                          << QByteArray("POST")
                                          << QByteArray("/Plandeck/modeles/AssocierPlayerDepuisExterieur.php")
                                          << QStringList{form}
                                          << ("clefExterieure=" + kDefaultKey
                                              + "&nomCompte=acc&numSerie=S123&code=AA%3ABB&nomGroupe=G1&name=Hall")
                                          << QStringList();
    QTest::newRow("player information") << "infoPlayer" << QStringList{"S123"} << QByteArray("POST")
                                        << QByteArray("/Plandeck/modeles/GetDataPlayer.php") << QStringList{form}
                                        << ("clefExterieure=" + kDefaultKey + "&numSerie=S123") << QStringList();
    // The serial request carries the Isajax header as well as the form type, and its query selects
    // the page.
    QTest::newRow("serial number") << "newSerial" << QStringList{"RPI4", "AA:BB"} << QByteArray("POST")
                                   << QByteArray("/Plandeck/?page=getSerialNumber") << QStringList{form, ajax}
                                   << ("clefExterieure=" + kDefaultKey + "&typeSerialNumber=RPI4&code=AA%3ABB")
                                   << QStringList();
    // The price body carries no key; the space in "R 1" becomes %20.
    QTest::newRow("price image") << "price" << QStringList{"R 1", "1920", "1080", "S123"} << QByteArray("POST")
                                 << QByteArray("/Plandeck/?page=getProvImageText") << QStringList{form, ajax}
                                 << QByteArray("provRef=R%201&provWidth=1920&provHeight=1080&numeroSerie=S123")
                                 << QStringList();
    // The agency id travels in the query and the body is empty; the content type has no boundary
    // and is compared exactly.
    QTest::newRow("queue tickets") << "infoEvents" << QStringList{"42"} << QByteArray("POST")
                                   << QByteArray("/?route=Ticket&action=ifTicketsToCall&idAgency=42")
                                   << QStringList{"Content-Type: multipart/form-data",
                                                  "X-Requested-With: XMLHttpRequest"}
                                   << QByteArray() << QStringList();
    // An agency id read from a player file cannot add query items of its own.
    QTest::newRow("queue tickets, hostile agency id")
        << "infoEvents" << QStringList{"7&route=Admin#x"} << QByteArray("POST")
        << QByteArray("/?route=Ticket&action=ifTicketsToCall&idAgency=7%26route%3DAdmin%23x")
        << QStringList{"Content-Type: multipart/form-data", "X-Requested-With: XMLHttpRequest"} << QByteArray()
        << QStringList();
    // The first argument goes into the id item with '+' as %2B and space as %20, so the service
    // reads "A+1 b"; the second argument is not sent.
    QTest::newRow("exit by QR code") << "barCode" << QStringList{"A+1 b", "Sortie"} << QByteArray("GET")
                                     << QByteArray("/launch/qn_register/exit-by-qr?id=A%2B1%20b") << QStringList()
                                     << QByteArray() << QStringList();
    // The boundary varies per request, so the trailing '*' asks only for the prefix; parts come
    // serialNumber first, the reverse of the argument order.
    QTest::newRow("NFC ticket") << "nfcTicket" << QStringList{"Mon Compte", "S123"} << QByteArray("POST")
                                << QByteArray("/api/callTicketBySerialNumber")
                                << QStringList{"Content-Type: multipart/form-data; boundary=*"} << QByteArray()
                                << QStringList{"serialNumber=S123", "nomCompte=Mon Compte"};
    // The slot is always 1 and the argument sets the intensity; the token header is the default
    // one.
    QTest::newRow("scent diffusion") << "olfactif" << QStringList{"3"} << QByteArray("GET")
                                     << QByteArray("/start_diffusion?slot=1&intensity=3") << QStringList{token}
                                     << QByteArray() << QStringList();
    QTest::newRow("scent status") << "statusOlfactif" << QStringList() << QByteArray("GET")
                                  << QByteArray("/get_status?slot=1") << QStringList{token} << QByteArray()
                                  << QStringList();
}

void TestServiceRequests::requestForms()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QStringList, headers);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, parts);

    // Any answer will do: only the request the server saw is checked.
    answer(kind, json("{}"));
    send(kind, args);
    // ended() rather than result(), so the two kinds without a result signal can be checked too.
    QTRY_VERIFY_WITH_TIMEOUT(ended(kind), 10000);

    // Exactly one request: neither a retry nor a second call is allowed.
    QCOMPARE(m_server->requests().size(), 1);
    const TestHttpRequest r = m_server->requests().first();
    QCOMPARE(r.method, method);
    QCOMPARE(r.target, target);
    // A multipart body holds a varying boundary, so it is checked part by part below instead of as
    // a whole.
    if (parts.isEmpty())
        QCOMPARE(r.body, body);

    QHash<QByteArray, QByteArray> expected;
    for (const QString &h : headers)
        expected.insert(h.section(QStringLiteral(": "), 0, 0).toUtf8(), h.section(QStringLiteral(": "), 1).toUtf8());
    // Each of the four names is checked; one missing from a row expects an empty value, so a
    // header sent only by other kinds fails here.
    for (const QByteArray &name : {QByteArray("Content-Type"), QByteArray("Isajax"), QByteArray("X-Requested-With"),
                                   QByteArray("X-API-Token")}) {
        const QByteArray want = expected.value(name);
        // A trailing '*' in the expectation asks only for a prefix match.
        if (want.endsWith('*'))
            QVERIFY2(r.header(name).startsWith(want.chopped(1)), r.header(name).constData());
        else
            QCOMPARE(r.header(name), want);
    }

    QStringList seenParts;
    // Parts are compared in the order received; a non-multipart request must yield none, matching
    // the empty column.
    for (const TestMultipartPart &p : r.parts())
        seenParts << QString::fromUtf8(p.name + '=' + p.body);
    QCOMPARE(seenParts, parts);
}

void TestServiceRequests::settingsChooseKeysAndBases()
{
    // Development base on a second loopback host, chosen by the server domain.
    TestHttpServer dev;
    // The development and price servers sit on other loopback hosts, so a request reaching the
    // wrong server shows in the counts below.
    QVERIFY(dev.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    TestHttpServer price;
    QVERIFY(price.listen(QHostAddress(QStringLiteral("127.0.0.3"))));
    // Overrides the key, the scent token, the development domain text, the development
    // registration base and the price base; the key "custom+key/=" checks that '+', '/' and '='
    // are escaped in the form.
    pointServicesAt(m_server->baseUrl(),
                    "CLEF_EXTERIEURE=\"custom+key/=\"\r\nTOKEN_OLFACTIF=\"customToken\"\r\n"
                    "DOMAINE_DEV=\"dev.korvo\"\r\nURL_INSCRIPTION_DEV=\""
                        + hostBase(dev) + "\"\r\nURL_PRIX=\"" + hostBase(price) + "\"\r\n");
    answer(QStringLiteral("infoPlayer"), json("{}"));
    answer(QStringLiteral("statusOlfactif"), json("{}"));
    answer(QStringLiteral("barCode"), json("{}"));
    dev.route("/launch/qn_register/exit-by-qr", json("{}"));
    // The price server answers any query on that path with the plain text "x".
    price.route("/Plandeck/", TestHttpRoute::ok("x"));

    // All four are sent before any wait, so they are in flight together; each is then awaited in
    // turn.
    send(QStringLiteral("infoPlayer"), {QStringLiteral("S123")});
    send(QStringLiteral("statusOlfactif"), {});
    send(QStringLiteral("price"), {QStringLiteral("R"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("S")});
    send(QStringLiteral("barCode"), {QStringLiteral("1"), QStringLiteral("n")});
    result(QStringLiteral("infoPlayer"));
    result(QStringLiteral("statusOlfactif"));
    result(QStringLiteral("price"));
    result(QStringLiteral("barCode"));

    // '+' becomes %2B, '/' %2F and '=' %3D in the custom key.
    QCOMPARE(m_server->requests(endpointOf(QStringLiteral("infoPlayer")).path).first().body,
             QByteArray("clefExterieure=custom%2Bkey%2F%3D&numSerie=S123"));
    QCOMPARE(m_server->requests("/get_status").first().header("X-API-Token"), QByteArray("customToken"));
    // The price request went to the URL_PRIX server only.
    QCOMPARE(price.requests().size(), 1);
    QCOMPARE(m_server->requests("/launch/qn_register/exit-by-qr").size(), 1); // production domain

    // The domain now contains the DOMAINE_DEV text, so the next barCode request must go to
    // URL_INSCRIPTION_DEV.
    classVersion::NOMDEDOMAINE = QStringLiteral("https://dev.korvo.test/");
    send(QStringLiteral("barCode"), {QStringLiteral("2"), QStringLiteral("n")});
    // 1 because the first barCode result is already recorded.
    result(QStringLiteral("barCode"), 1);
    QCOMPARE(dev.requests().size(), 1);
    QCOMPARE(dev.requests().first().target, QByteArray("/launch/qn_register/exit-by-qr?id=2"));
}

void TestServiceRequests::answers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("split"); // sent in two writes 50 ms apart
    QTest::addColumn<QStringList>("expected");

    // An answer that is no JSON object ends in an error, never in a success with empty values.
    const QStringList pairing{"acc", "", "G1", "S123", "AA:BB", "Hall"};
    // Sent split, so a success must still wait for the whole body.
    QTest::newRow("pairing accepted") << "association" << pairing
                                      << QByteArray(R"({"associationOK":true,"erreur":""})") << true
                                      << QStringList{"true", ""};
    // A missing associationOK counts as false, and the service's erreur text is passed through.
    QTest::newRow("pairing without associationOK")
        << "association" << pairing << QByteArray(R"({"erreur":"Compte inconnu"})") << false
        << QStringList{"false", "Compte inconnu"};
    QTest::newRow("pairing, not JSON") << "association" << pairing << QByteArray("<html>oops</html>") << false
                                       << QStringList{"false", "invalid answer"};

    // Player data sits under a member named after the serial the request asked for.
    const QByteArray player =
        R"({"erreur":"","S123":{"nomCompte":"acc","nom":"Hall","codePostal":"38000","ville":"Grenoble","groupName":"G"}})";
    QTest::newRow("player information") << "infoPlayer" << QStringList{"S123"} << player << true
                                        << QStringList{"", "acc", "38000", "Grenoble", "Hall", "G"};
    QByteArray otherSerial = player;
    otherSerial.replace("S123", "S999");
    // Valid JSON without the asked serial is no error: every value is simply empty.
    QTest::newRow("player information, other serial") << "infoPlayer" << QStringList{"S123"} << otherSerial << false
                                                      << QStringList{"", "", "", "", "", ""};
    // Cut at 40 bytes, mid-object, so it is no longer JSON and reads as an invalid answer.
    QTest::newRow("player information, cut short") << "infoPlayer" << QStringList{"S123"} << player.left(40) << false
                                                   << QStringList{"invalid answer", "", "", "", "", ""};

    QTest::newRow("serial number") << "newSerial" << QStringList{"RPI4", "AA:BB"}
                                   << QByteArray(R"({"erreur":"","serialNumber":"ZB-0001","shortCode":"AB12"})")
                                   << false << QStringList{"", "ZB-0001", "AB12"};
    QTest::newRow("serial number, empty answer") << "newSerial" << QStringList{"RPI4", "AA:BB"} << QByteArray()
                                                 << false << QStringList{"invalid answer", "", ""};

    const QStringList priceArgs{"R1", "1920", "1080", "S123"};
    // A JSON string with escaped slashes comes back unescaped as the image path.
    QTest::newRow("price image") << "price" << priceArgs << QByteArray(R"("..\/zembo\/img\/a.png")") << false
                                 << QStringList{"", "../zembo/img/a.png"};
    // A non-JSON text from the price page is reported as the error itself.
    QTest::newRow("price image, no image") << "price" << priceArgs << QByteArray("Produit inconnu") << false
                                           << QStringList{"Produit inconnu", ""};
    QTest::newRow("price image, empty answer") << "price" << priceArgs << QByteArray() << false
                                               << QStringList{"invalid answer", ""};

    // Only a JSON true gives "OUI"; the next row shows the text "true" giving "NON".
    QTest::newRow("tickets to call") << "infoEvents" << QStringList{"42"}
                                     << QByteArray(R"({"erreur":"","data":{"ifTicketsToCall":true}})") << true
                                     << QStringList{"", "OUI"};
    QTest::newRow("tickets to call given as text")
        << "infoEvents" << QStringList{"42"} << QByteArray(R"({"erreur":"","data":{"ifTicketsToCall":"true"}})")
        << false << QStringList{"", "NON"};
    // A JSON array is no object, so it is an invalid answer.
    QTest::newRow("tickets, array answer") << "infoEvents" << QStringList{"42"} << QByteArray("[true]") << false
                                           << QStringList{"invalid answer", ""};

    // The body is ignored: success echoes the second argument given to send().
    QTest::newRow("exit by QR code") << "barCode" << QStringList{"17", "Sortie Nord"} << QByteArray("anything")
                                     << false << QStringList{"", "Sortie Nord"};

    // A member without a name follows "description", so the body is not strict JSON, yet the
    // expected values show it must still be read.
    const QByteArray wrapped = R"({"error":"","description":"ok",{"slots":{"slot":{"id":"1","capsule":{"id":"c7",)"
                               R"("fragrance":{"id":"f2","name":"Vanille"},"current":"40","end":"100"}}}}})";
    QTest::newRow("scent status as the service wraps it")
        << "statusOlfactif" << QStringList() << wrapped << true << QStringList{"", "c7", "f2", "Vanille", "40", "100"};
    // An error text from the service is reported alongside the values, not instead of them.
    QTest::newRow("scent status, plain object")
        << "statusOlfactif" << QStringList()
        << QByteArray(R"({"error":"E1","slots":{"slot":{"id":"1","capsule":{"id":"c7","fragrance":{"id":"f2",)"
                      R"("name":"Rose"},"current":"1","end":"2"}}}})")
        << false << QStringList{"E1", "c7", "f2", "Rose", "1", "2"};
    // Ids, current and end given as numbers come back empty; only the name, a string, is kept.
    QTest::newRow("scent status, numbers")
        << "statusOlfactif" << QStringList()
        << QByteArray(R"({"error":"","slots":{"slot":{"id":1,"capsule":{"id":7,"fragrance":{"id":2,)"
                      R"("name":"Rose"},"current":40,"end":100}}}})")
        << false << QStringList{"", "", "", "Rose", "", ""};
    // A JSON string is not an object, so it is an invalid answer.
    QTest::newRow("scent status, not an object") << "statusOlfactif" << QStringList() << QByteArray("\"busy\"")
                                                 << false << QStringList{"invalid answer", "", "", "", "", ""};
}

void TestServiceRequests::answers()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, body);
    QFETCH(bool, split);
    QFETCH(QStringList, expected);

    TestHttpRoute route = json(body);
    if (split) {
        // The server pauses 50 ms after half the body, e.g. 10 of 20 bytes, so the reader must
        // join more than one read.
        route.pauseAfter = body.size() / 2;
        route.pauseMs = 50;
    }
    answer(kind, route);
    send(kind, args);
    QCOMPARE(result(kind), expected);
}

void TestServiceRequests::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("errorPart");

    // The two kinds without a result signal are left out, since result() could not see them end.
    const QList<QPair<QString, QStringList>> kinds{
        {"association", {"acc", "", "G1", "S123", "AA:BB", "Hall"}},
        {"infoPlayer", {"S123"}},
        {"newSerial", {"RPI4", "AA:BB"}},
        {"price", {"R1", "1", "2", "S123"}},
        {"infoEvents", {"42"}},
        {"barCode", {"17", "Sortie"}},
        {"statusOlfactif", {}},
    };
    // Each mode pairs with a text that the reported error must contain.
    const QList<QPair<QString, QString>> modes{{"500", "Internal Server Error"},
                                               {"closed port", "Connection refused"},
                                               {"timeout", "no answer within"}};
    // Seven kinds times three modes give 21 rows named "kind, mode".
    for (const auto &k : kinds) {
        for (const auto &m : modes)
            QTest::newRow(qPrintable(k.first + ", " + m.first)) << k.first << k.second << m.first << m.second;
    }
}

void TestServiceRequests::failures()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, mode);
    QFETCH(QString, errorPart);

    // A good-looking body: a failed request must not report it.
    const QByteArray body = R"({"associationOK":true,"erreur":"","serialNumber":"ZB","data":{"ifTicketsToCall":true}})";
    if (mode == QLatin1String("500")) {
        TestHttpRoute r = json(body);
        // A 500 with the good-looking body: the status alone must make it a failure.
        r.status = 500;
        answer(kind, r);
    } else if (mode == QLatin1String("timeout")) {
        TestHttpRoute r = json(body);
        // The answer comes ten times later than the 400 ms time-out given just after, so the
        // time-out ends the request first.
        r.delayMs = kTimeoutMs * 10;
        answer(kind, r);
        emit m_controller->signalRequestTimeout(kTimeoutMs);
    } else {
        // Nothing listens on a free port, so the connection is refused; no route is needed.
        pointServicesAt(QStringLiteral("http://127.0.0.1:%1/").arg(freePort()));
    }

    send(kind, args);
    QStringList got = result(kind);
    const bool pairing = kind == QLatin1String("association");
    // The error is first, except for pairing, where it follows the flag.
    const QString error = got.takeAt(pairing ? 1 : 0);
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    // Whatever is left must be empty, or for pairing the flag "false".
    for (const QString &value : got)
        QCOMPARE(value, pairing ? QStringLiteral("false") : QString());
}

void TestServiceRequests::timedOutKindIsUsableAgain()
{
    TestHttpRoute hung = json("{}");
    hung.stallAfter = 0; // headers, then nothing: the local service hangs
    answer(QStringLiteral("statusOlfactif"), hung);
    // The short time-out is set before the request so it applies to it.
    emit m_controller->signalRequestTimeout(kTimeoutMs);
    send(QStringLiteral("statusOlfactif"), {});
    QVERIFY(result(QStringLiteral("statusOlfactif")).first().contains(QStringLiteral("no answer within")));

    // Back to the designed time-out, so the second request can wait for its answer.
    emit m_controller->signalRequestTimeout(TransferOptions::player().requestTimeoutMs);
    // A working answer installed on the same path as the hung one.
    answer(QStringLiteral("statusOlfactif"),
           json(R"({"error":"","slots":{"slot":{"capsule":{"id":"c9","fragrance":{"id":"f","name":"n"},"current":"1","end":"2"}}}})"));
    send(QStringLiteral("statusOlfactif"), {});
    // 1 because the timed-out result is already recorded under this kind.
    QCOMPARE(result(QStringLiteral("statusOlfactif"), 1), (QStringList{"", "c9", "f", "n", "1", "2"}));
}

void TestServiceRequests::laterRequestReplacesWaitingOne()
{
    // The handler picks by body: a request carrying SLOW answers "old" after 300 ms, any other
    // answers "new" at once.
    m_server->route(endpointOf(QStringLiteral("newSerial")).path, [](const TestHttpRequest &r) {
        TestHttpRoute a = json(r.body.contains("SLOW") ? R"({"erreur":"","serialNumber":"old"})"
                                                       : R"({"erreur":"","serialNumber":"new"})");
        if (r.body.contains("SLOW"))
            a.delayMs = 300;
        return a;
    });
    send(QStringLiteral("newSerial"), {QStringLiteral("SLOW"), QString()});
    // Waits until the slow request has reached the server before sending the second one.
    QTRY_COMPARE(m_server->requests().size(), 1);
    send(QStringLiteral("newSerial"), {QStringLiteral("FAST"), QString()});
    QCOMPARE(result(QStringLiteral("newSerial")), (QStringList{"", "new", ""}));
    // Longer than the 300 ms delay, so the slow answer has had time to come; the single entry
    // shows it was never reported.
    QTest::qWait(500);
    QCOMPARE(m_results.value(QStringLiteral("newSerial")).size(), 1);
}

void TestServiceRequests::tlsIsVerified()
{
    TestCa trusted;
    QVERIFY2(trusted.isValid(), qPrintable(trusted.error()));
    TestCa stranger(QStringLiteral("Unknown CA"));
    QVERIFY2(stranger.isValid(), qPrintable(stranger.error()));
    // Keeps the default configuration from before the CA was trusted, for the restore at the end.
    const QSslConfiguration before = trusted.trustInDefaultConfiguration();

    int previous = 0;
    // The trusted CA first, then one that is not trusted.
    for (const TestCa *ca : {&trusted, &stranger}) {
        TestHttpsServer server(ca->serverCertificate(), ca->serverKey());
        QVERIFY(server.listen());
        server.route("/Plandeck/", json(R"({"erreur":"","serialNumber":"ZB","shortCode":"C"})"));
        pointServicesAt(server.baseUrl());
        send(QStringLiteral("newSerial"), {QStringLiteral("RPI4"), QStringLiteral("AA")});
        // previous counts the results so far, one per pass.
        const QStringList got = result(QStringLiteral("newSerial"), previous++);
        if (ca == &trusted) {
            QCOMPARE(got, (QStringList{"", "ZB", "C"}));
        } else {
            // An untrusted server gives an error and empty values, and no request reaches it
            // because the handshake fails first.
            QVERIFY(!got.first().isEmpty());
            QCOMPARE(got.mid(1), (QStringList{"", ""}));
            QCOMPARE(server.requests().size(), 0);
        }
    }
    QSslConfiguration::setDefaultConfiguration(before);
}

void TestServiceRequests::proxyFromConfiguration()
{
    // The proxy is the loopback test server: the outside host is never resolved.
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/proxy-vqz.pac")),
                      QStringLiteral("function FindProxyForURL(url, host) {\n"
                                     "  if (host == \"plandeck.korvo.invalid\") return \"PROXY 127.0.0.1:%1\";\n"
                                     "  return \"DIRECT\";\n}\n").arg(m_server->serverPort()).toUtf8());
    // The .invalid domain cannot resolve, so an answer can only come through the proxy named by
    // the PAC file.
    classVersion::NOMDEDOMAINEPRODUCTION = QStringLiteral("http://plandeck.korvo.invalid/");
    // Routed on the absolute URL, since a request sent through an HTTP proxy carries the full URL
    // in its request line.
    m_server->route("http://plandeck.korvo.invalid/Plandeck/modeles/GetDataPlayer.php",
                    json(R"({"erreur":"","S123":{"nomCompte":"acc"}})"));
    send(QStringLiteral("infoPlayer"), {QStringLiteral("S123")});
    // Only nomCompte is in the answer, so the other values stay empty.
    QCOMPARE(result(QStringLiteral("infoPlayer")), (QStringList{"", "acc", "", "", "", ""}));
}

QTEST_MAIN(TestServiceRequests)
#include "tst_servicerequests.moc"
