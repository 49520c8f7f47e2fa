/*
 * Drives AppModel against a local test server that answers the weather and forecast paths, and
 * checks the weatheranswer parsing helpers directly. Each model test writes a settings file into a
 * TempDataDir that points the model at the server's URL and key. It then serves JSON built by
 * currentJson and forecastJson, sets a zip and waits with QTRY for ready or weatherChanged. Routes
 * can be replaced between refreshes to give errors, delays or stalls, and the server's request
 * list shows what was sent. LogCatcher collects log lines, so tests can check the error texts and
 * that the key never appears in them.
 */
#include "appmodel.h"
#include "logcatcher.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"
#include "weatheranswer.h"
#include "weatherdata.h"
#include "widgetrequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// The weather model against a local weather service.
class TestWeatherModel : public QObject
{
    Q_OBJECT
private slots:
    void temperatureText_data();
    void temperatureText();
    void currentAndForecastParsed();
    void outOfRangeNumbersCountAsAbsent_data();
    void outOfRangeNumbersCountAsAbsent();
    void forecastRebuiltOnEachAnswer();
    void errorAnswerKeepsShownWeather();
    void hungAnswerThenGoodOne();
    void newZipCancelsPendingRequest();
    void noRequestWithoutPostcode_data();
    void noRequestWithoutPostcode();
    void shortForecastAnswer();
    void standbyIntervalHoldsOverRefreshes();
    void tlsPeerVerified_data();
    void tlsPeerVerified();
};

namespace {

// This is the key written into the settings; tests check that it reaches the query string but
// never a log line.
const char kKey[] = "0123456789abcdef0123456789abcdef";
const qint64 kSunrise = 1700000000; // 23:13:20 in Paris
// Slot i has dt = kSlot0 + i * 10800, so slot 1 is three hours after 23:13:20 and shows as
// Wed(02:13).
const qint64 kSlot0 = 1700000000;   // forecast slots every 3 hours from here

// 300.15 K is 27 °C. Sunset is 30000 s after sunrise, so 23:13:20 plus 8 h 20 min gives 07:33:20.
QByteArray currentJson(const QString &description = QStringLiteral("ciel dégagé"), double kelvin = 300.15)
{
    QJsonObject answer{
        {"weather", QJsonArray{QJsonObject{{"description", description}, {"icon", "01d"}}}},
        {"main", QJsonObject{{"temp", kelvin}, {"humidity", 81}, {"pressure", 1012}}},
        {"sys", QJsonObject{{"sunrise", double(kSunrise)}, {"sunset", double(kSunrise + 30000)}}},
        {"wind", QJsonObject{{"speed", 3.6}}},
        {"name", "Paris"}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Slot i has temp_min 284.15 + i and temp_max 287.15 + i in kelvin, which is 11° and 14° at slot
// 0.
QByteArray forecastJson(int count, const QString &icon = QStringLiteral("10d"))
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{
            {"dt", double(kSlot0 + i * 10800)},
            {"main", QJsonObject{{"temp_min", 284.15 + i}, {"temp_max", 287.15 + i}}},
            {"weather", QJsonArray{QJsonObject{{"icon", icon}}}}});
    }
    return QJsonDocument(QJsonObject{{"cod", "200"}, {"list", list}}).toJson(QJsonDocument::Compact);
}

// A data folder whose settings point the model at `server`.
void pointAt(const TempDataDir &tmp, const TestHttpServer &server)
{
    // The values are quoted and the lines end with CRLF.
    tmp.writeFile(tmp.dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                  "METEO_URL=\"" + server.baseUrl().toUtf8() + "\"\r\nMETEO_APPID=\"" + kKey + "\"\r\n");
}

void serve(TestHttpServer &server, const QByteArray &current, const QByteArray &forecast)
{
    // Calling serve again replaces both routes, which is how the tests change the next answer.
    server.route("/data/2.5/weather", TestHttpRoute::ok(current, "application/json"));
    server.route("/data/2.5/forecast", TestHttpRoute::ok(forecast, "application/json"));
}

// Starts `server` as the weather service of the data folder with these answers.
bool startService(const TempDataDir &tmp, TestHttpServer &server, const QByteArray &current, const QByteArray &forecast)
{
    if (!server.listen())
        return false;
    pointAt(tmp, server);
    serve(server, current, forecast);
    return true;
}

// Reads one Qt property of each forecast record as text, in list order.
QStringList forecastTexts(const AppModel &model, const char *property)
{
    QStringList texts;
    for (WeatherData *record : model.forecastRecords())
        texts << record->property(property).toString();
    return texts;
}

} // namespace

void TestWeatherModel::temperatureText_data()
{
    QTest::addColumn<double>("kelvin");
    QTest::addColumn<QString>("text");
    // Kelvin is shifted by 273.15 and rounded with halves going up: 2.5 gives 3, -2.5 gives -2 and
    // 2.49 gives 2.
    QTest::newRow("warm") << 300.15 << QStringLiteral("27°");
    QTest::newRow("frost") << 268.15 << QStringLiteral("-5°");
    QTest::newRow("half up") << 275.65 << QStringLiteral("3°");
    QTest::newRow("negative half up") << 270.65 << QStringLiteral("-2°");
    QTest::newRow("just below half") << 275.64 << QStringLiteral("2°");
}

void TestWeatherModel::temperatureText()
{
    QFETCH(double, kelvin);
    QFETCH(QString, text);
    QCOMPARE(weatheranswer::temperatureText(kelvin), text);
}

void TestWeatherModel::currentAndForecastParsed()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(5)));
    LogCatcher log;

    AppModel model;
    QSignalSpy ready(&model, &AppModel::readyChanged);
    model.setCity(QStringLiteral("Paris"));
    model.setZip(QStringLiteral("75001,fr"));
    // ready flips once, after both answers have been handled.
    QTRY_VERIFY(model.ready());
    QCOMPARE(ready.count(), 1);
    QVERIFY(model.hasValidWeather());

    WeatherData *now = model.weather();
    QCOMPARE(now->weatherDescription(), QStringLiteral("ciel dégagé"));
    QCOMPARE(now->weatherIcon(), QStringLiteral("01d"));
    QCOMPARE(now->temperature(), QStringLiteral("27°"));
    QCOMPARE(now->humidite(), QStringLiteral("81 %"));
    QCOMPARE(now->pression(), QStringLiteral("1012 hPa"));
    QCOMPARE(now->vent(), QStringLiteral("3.6 m/s"));
    QCOMPARE(now->sunrise(), QStringLiteral("23:13:20"));
    QCOMPARE(now->sunset(), QStringLiteral("07:33:20"));

    QCOMPARE(forecastTexts(model, "temperature"),
             QStringList({"12°/15°", "13°/16°", "14°/17°", "15°/18°"})); // the first slot is skipped
    QCOMPARE(forecastTexts(model, "dayOfWeek"),
             QStringList({"Wed(02:13)", "Wed(05:13)", "Wed(08:13)", "Wed(11:13)"}));
    QCOMPARE(forecastTexts(model, "weatherIcon"), QStringList({"10d", "10d", "10d", "10d"}));

    // The requests: paths, query items in order, the key sent but never logged.
    const QList<TestHttpRequest> weather = server.requests("/data/2.5/weather");
    const QList<TestHttpRequest> forecast = server.requests("/data/2.5/forecast");
    QCOMPARE(weather.size(), 1);
    QCOMPARE(forecast.size(), 1);
    // The query items keep this order. Only the current request adds lang=fr, and only the
    // forecast request adds cnt=5.
    QCOMPARE(weather.first().query, QByteArray("zip=75001,fr&lang=fr&mode=json&APPID=") + kKey);
    QCOMPARE(forecast.first().query, QByteArray("zip=75001,fr&mode=json&cnt=5&APPID=") + kKey);
    QVERIFY(log.anyContains(QStringLiteral("request=")));
    // If this check fails, the collected log is printed to show where the key appeared.
    QVERIFY2(!log.anyContains(QString::fromLatin1(kKey)), qPrintable(log.messages().join('\n')));
    // After an answer the refresh timer runs at the default interval.
    QVERIFY(model.refreshTimerActive());
    QCOMPARE(model.refreshTimerInterval(), AppModel::kRefreshMs);
}

void TestWeatherModel::outOfRangeNumbersCountAsAbsent_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("huge") << QByteArray("1e300");
    QTest::newRow("beyond 64 bits") << QByteArray("1e19");
    QTest::newRow("negative huge") << QByteArray("-1e300");
    QTest::newRow("negative") << QByteArray("-5");
    QTest::newRow("after year 9999") << QByteArray("253402300800");
}

// Each number out of range gives the same texts as an answer without it.
void TestWeatherModel::outOfRangeNumbersCountAsAbsent()
{
    QFETCH(QByteArray, number);
    // Every @ is replaced with the same number, so each field gets it.
    const QByteArray current = R"({"main":{"temp":@},"sys":{"sunrise":@,"sunset":@}})";
    const QByteArray forecast = R"({"list":[{},{"dt":@,"main":{"temp_min":@,"temp_max":@}}]})";

    WeatherData garbage;
    WeatherData absent;
    QVERIFY(weatheranswer::readCurrent(QByteArray(current).replace("@", number), &garbage));
    // The reference record comes from an answer whose objects have no fields.
    QVERIFY(weatheranswer::readCurrent(R"({"main":{},"sys":{}})", &absent));
    for (const char *property : {"temperature", "sunrise", "sunset"})
        QCOMPARE(garbage.property(property).toString(), absent.property(property).toString());

    bool warning = false;
    // The first list entry is skipped, so each of these two-entry lists gives one record.
    const QList<WeatherData *> garbageSlots = weatheranswer::readForecast(QByteArray(forecast).replace("@", number), &warning);
    const QList<WeatherData *> absentSlots = weatheranswer::readForecast(R"({"list":[{},{}]})", &warning);
    QCOMPARE(garbageSlots.size(), 1);
    QCOMPARE(absentSlots.size(), 1);
    for (const char *property : {"temperature", "dayOfWeek"})
        QCOMPARE(garbageSlots.first()->property(property).toString(), absentSlots.first()->property(property).toString());
    qDeleteAll(garbageSlots);
    qDeleteAll(absentSlots);
}

void TestWeatherModel::forecastRebuiltOnEachAnswer()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(5, QStringLiteral("10d"))));

    AppModel model;
    QSignalSpy changed(&model, &AppModel::weatherChanged);
    model.setZip(QStringLiteral("75001,fr"));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(model.forecastRecords().size(), 4);
    // The QPointer becomes null once the replaced record has been deleted.
    QPointer<WeatherData> old = model.forecastRecords().first();

    serve(server, currentJson(), forecastJson(5, QStringLiteral("04n")));
    model.refreshWeather();
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(forecastTexts(model, "weatherIcon"), QStringList({"04n", "04n", "04n", "04n"}));
    QTRY_VERIFY(old.isNull()); // released once QML has been told

    // Two refreshes in a row: the first is given up, the list still holds one answer.
    model.refreshWeather();
    model.refreshWeather();
    QTRY_COMPARE(changed.count(), 3);
    // The wait shows that the given-up request brings no late change.
    QTest::qWait(100);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(model.forecastRecords().size(), 4);
}

void TestWeatherModel::errorAnswerKeepsShownWeather()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(5)));

    AppModel model;
    QSignalSpy changed(&model, &AppModel::weatherChanged);
    model.setZip(QStringLiteral("75001,fr"));
    QTRY_COMPARE(changed.count(), 1);

    LogCatcher log;
    // The weather route is then overridden with a 500, while the forecast route keeps the new
    // icons.
    serve(server, QByteArray(), forecastJson(5, QStringLiteral("13n")));
    server.route("/data/2.5/weather", TestHttpRoute::statusOnly(500));
    model.refreshWeather();
    QTRY_COMPARE(changed.count(), 2); // the forecast is asked for anyway
    QVERIFY(log.anyContains(QStringLiteral("-->Error fonction handleWeatherNetworkData: InternalServerError")));
    QCOMPARE(model.weather()->temperature(), QStringLiteral("27°"));
    QCOMPARE(model.weather()->weatherDescription(), QStringLiteral("ciel dégagé"));
    // The new slots replace the shown ones; they do not go behind them.
    QCOMPARE(forecastTexts(model, "weatherIcon"), QStringList({"13n", "13n", "13n", "13n"}));

    // A failed forecast leaves the shown slots and sends no change.
    serve(server, currentJson(QStringLiteral("pluie")), QByteArray());
    server.route("/data/2.5/forecast", TestHttpRoute::statusOnly(404));
    model.refreshWeather();
    QTRY_COMPARE(model.weather()->weatherDescription(), QStringLiteral("pluie"));
    // The test waits on the forecast request count because a failed forecast sends no signal to
    // wait for.
    QTRY_COMPARE(server.requests("/data/2.5/forecast").size(), 3);
    QTest::qWait(50);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.forecastRecords().size(), 4);

    // Not JSON: the current record is left alone.
    serve(server, "<html>busy</html>", forecastJson(5));
    model.refreshWeather();
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(model.weather()->weatherDescription(), QStringLiteral("pluie"));
}

void TestWeatherModel::hungAnswerThenGoodOne()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    pointAt(tmp, server);
    TestHttpRoute hung = TestHttpRoute::ok(currentJson(QStringLiteral("trop tard")), "application/json");
    // The answer stops after ten bytes, so only the time-out ends this request.
    hung.stallAfter = 10; // headers and a few bytes, then nothing
    server.route("/data/2.5/weather", hung);
    server.route("/data/2.5/forecast", TestHttpRoute::ok(forecastJson(5), "application/json"));
    LogCatcher log;

    AppModel model;
    // The short time-out is in place only while setZip sends its request, so it applies to that
    // request alone.
    model.setRequestTimeout(300);
    model.setZip(QStringLiteral("75001,fr"));
    // Only the hung request meets the short time-out: the answers after it
    // must be read, however slowly they come.
    model.setRequestTimeout(widgetrequest::kDefaultTimeoutMs);
    QTRY_VERIFY(model.ready()); // the forecast followed the abandoned request
    QVERIFY(log.anyContains(QStringLiteral("-->Error fonction handleWeatherNetworkData: OperationCanceledError")));
    // The abandoned request leaves the description empty.
    QCOMPARE(model.weather()->weatherDescription(), QString());

    server.route("/data/2.5/weather", TestHttpRoute::ok(currentJson(), "application/json"));
    model.refreshWeather();
    QTRY_COMPARE(model.weather()->weatherDescription(), QStringLiteral("ciel dégagé"));
}

void TestWeatherModel::newZipCancelsPendingRequest()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    pointAt(tmp, server);
    // The route picks its answer per request: the first zip gets a 400 ms delay and the second
    // none.
    server.route("/data/2.5/weather", [](const TestHttpRequest &request) {
        const bool first = request.urlQuery().queryItemValue("zip") == QLatin1String("38000,fr");
        TestHttpRoute answer = TestHttpRoute::ok(currentJson(first ? "Grenoble" : "Paris"), "application/json");
        answer.delayMs = first ? 400 : 0;
        return answer;
    });
    server.route("/data/2.5/forecast", TestHttpRoute::ok(forecastJson(5), "application/json"));

    AppModel model;
    QSignalSpy changed(&model, &AppModel::weatherChanged);
    model.setZip(QStringLiteral("38000,fr"));
    QTRY_COMPARE(server.requests("/data/2.5/weather").size(), 1);
    model.setZip(QStringLiteral("75001,fr"));
    QTRY_COMPARE(changed.count(), 1);
    // By 600 ms the delayed answer would have come; it changes nothing.
    QTest::qWait(600); // past the first answer's delay
    QCOMPARE(model.weather()->weatherDescription(), QStringLiteral("Paris"));
    QCOMPARE(changed.count(), 1);
    // Only the request that was kept led to a forecast request.
    QCOMPARE(server.requests("/data/2.5/forecast").size(), 1);
}

void TestWeatherModel::noRequestWithoutPostcode_data()
{
    QTest::addColumn<QString>("zip");
    QTest::newRow("empty") << QString();
    // The text NULL,NULL counts as having no postcode, like an empty zip.
    QTest::newRow("slide without postcode") << QStringLiteral("NULL,NULL");
}

void TestWeatherModel::noRequestWithoutPostcode()
{
    QFETCH(QString, zip);
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(5)));

    AppModel model;
    model.setZip(zip);
    model.refreshWeather();
    QTest::qWait(100);
    // Neither setZip nor refreshWeather sends a request, starts the timer or sets ready.
    QVERIFY(server.requests().isEmpty());
    QVERIFY(!model.refreshTimerActive());
    QVERIFY(!model.ready());
}

void TestWeatherModel::shortForecastAnswer()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(3)));
    LogCatcher log;

    AppModel model;
    model.setCity(QStringLiteral("P")); // one letter: not a valid place
    model.setZip(QStringLiteral("75001,fr"));
    QTRY_VERIFY(model.ready());
    // Three slots minus the skipped first leave two records, and the short list is logged.
    QCOMPARE(forecastTexts(model, "temperature"), QStringList({"12°/15°", "13°/16°"}));
    QVERIFY(log.anyContains(QStringLiteral("Invalid forecast object")));
    QVERIFY(!model.hasValidCity());
    QVERIFY(!model.hasValidWeather());

    // No usable list at all: no records, but the model is told anyway.
    serve(server, currentJson(), "{\"list\":{}}");
    QSignalSpy changed(&model, &AppModel::weatherChanged);
    model.refreshWeather();
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(model.forecastRecords().isEmpty());
}

void TestWeatherModel::standbyIntervalHoldsOverRefreshes()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(5)));

    AppModel model;
    model.setZip(QStringLiteral("75001,fr"));
    QVERIFY(model.refreshTimerActive());
    // A day-long interval set with settimeRefresh holds through refreshWeather, and so does the
    // return to kRefreshMs.
    model.settimeRefresh(86400000);
    QCOMPARE(model.refreshTimerInterval(), 86400000);
    model.refreshWeather();
    QCOMPARE(model.refreshTimerInterval(), 86400000);
    model.settimeRefresh(AppModel::kRefreshMs);
    model.refreshWeather();
    QCOMPARE(model.refreshTimerInterval(), AppModel::kRefreshMs);

    // The QML default of 0 never makes the timer spin.
    model.settimeRefresh(0);
    // timeRefresh reports 0 while the timer keeps kRefreshMs.
    QCOMPARE(model.timeRefresh(), 0);
    QCOMPARE(model.refreshTimerInterval(), AppModel::kRefreshMs);
    model.refreshWeather();
    QCOMPARE(model.refreshTimerInterval(), AppModel::kRefreshMs);
}

void TestWeatherModel::tlsPeerVerified_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("certificate of the trusted CA") << true;
    QTest::newRow("unknown CA") << false;
}

void TestWeatherModel::tlsPeerVerified()
{
    QFETCH(bool, trusted);
    TempDataDir tmp(QStringLiteral("raspbian")); // the platform that lowers the TLS floor
    TestCa ca;
    QVERIFY2(ca.isValid(), qPrintable(ca.error()));
    TestHttpsServer server(ca.serverCertificate(), ca.serverKey());
    QVERIFY(startService(tmp, server, currentJson(), forecastJson(5)));
    // For the trusted row the test CA is added to the default TLS configuration. The earlier
    // configuration is kept and restored at the end.
    const QSslConfiguration before = trusted ? ca.trustInDefaultConfiguration() : QSslConfiguration::defaultConfiguration();
    LogCatcher log;

    AppModel model;
    model.setZip(QStringLiteral("75001,fr"));
    if (trusted) {
        QTRY_VERIFY(model.ready());
        QCOMPARE(model.weather()->temperature(), QStringLiteral("27°"));
    } else {
        // Without trust the handshake fails before any HTTP request reaches the server, and the
        // model never becomes ready.
        QTRY_VERIFY(log.anyContains(QStringLiteral("-->Error fonction handleWeatherNetworkData: SslHandshakeFailedError")));
        QTest::qWait(200);
        QVERIFY(!model.ready());
        QVERIFY(server.requests().isEmpty());
    }
    QSslConfiguration::setDefaultConfiguration(before);
}

QTEST_MAIN(TestWeatherModel)
#include "tst_weathermodel.moc"
