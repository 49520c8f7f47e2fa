/*
 * Loads each weather, crowd-level and avalanche QML file into a fresh engine, points its
 * registered C++ types at a local HTTP server through the settings file or a URL property, and
 * checks what the scene shows once the answers arrive. Scene owns the engine, the created root
 * object and every warning the engine emits. Its texts() walks the visual tree, while
 * imageWithSource walks QObject children. initTestCase registers the types before any Scene is
 * built, and the tests that fetch data prepare their TempDataDir and server before creating the
 * Scene. Most tests end by requiring that no QML warning was raised.
 */
#include "api_affluence.h"
#include "api_avalanches.h"
#include "appmodel.h"
#include "tempdatadir.h"
#include "testhttpserver.h"
#include "weatherdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

// The weather, crowd-level and avalanche QML files, loaded with their types
// registered as the player registers them.
class TestWidgetsQml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void weatherIconPictures_data();
    void weatherIconPictures();
    void weatherInfoShowsModel();
    void weatherControlCopiesCurrentWeather();
    void affluenceShowsLevel();
    void avalanchesShowsPictogram_data();
    void avalanchesShowsPictogram();
};

namespace {

// Value of an Image's status property once it has finished loading (Image.Ready in Qt Quick);
// waiting for it proves the picture really exists in the resources.
const int kImageReady = 1;

struct Scene
{
    QQmlEngine engine;
    // Filled by the engine's warnings signal, and used by the tests that require a scene free of
    // QML warnings.
    QList<QQmlError> warnings;
    // Declared after engine, so it is destroyed first, while its engine still exists.
    std::unique_ptr<QObject> root;

    explicit Scene(const QString &url)
    {
        // Connected before the component is created, so warnings raised during creation are kept
        // too; the engine is the context object, so the lambda stops with it.
        QObject::connect(&engine, &QQmlEngine::warnings, &engine,
                         [this](const QList<QQmlError> &list) { warnings << list; });
        QQmlComponent component(&engine, QUrl(url));
        root.reset(component.create());
        // A null root leaves only the component's errors in the log; every caller checks root with
        // QVERIFY before using it.
        if (!root)
            qWarning().noquote() << component.errorString();
    }

    // Texts of the items drawn on screen, walking the visual tree (items a
    // Repeater makes have no QObject parent).
    static void collect(const QQuickItem *item, QStringList *all)
    {
        // A hidden or fully transparent item is skipped together with all its children, so texts()
        // lists only what a viewer could see.
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        // Any item with a text property counts, whatever its type, and its value is converted to a
        // string.
        if (item->metaObject()->indexOfProperty("text") >= 0)
            *all << item->property("text").toString();
        for (const QQuickItem *child : item->childItems())
            collect(child, all);
    }

    // Texts in visual-tree order, each parent before its children; weatherInfoShowsModel compares
    // an exact list, so this order matters there.
    QStringList texts() const
    {
        QStringList all;
        collect(qobject_cast<QQuickItem *>(root.get()), &all);
        return all;
    }

    // All collected warnings, one per line, used as the failure message when a test requires none.
    QString warningText() const
    {
        QStringList all;
        for (const QQmlError &error : warnings)
            all << error.toString();
        return all.join('\n');
    }
};

// Current-weather answer: the temperature is in kelvin, so 300.15 − 273.15 gives the "27°" the
// weather tests expect, while wind, pressure and humidity reappear with their units.
QByteArray currentJson()
{
    return QJsonDocument(QJsonObject{
        {"weather", QJsonArray{QJsonObject{{"description", "ciel dégagé"}, {"icon", "02n"}}}},
        {"main", QJsonObject{{"temp", 300.15}, {"humidity", 81}, {"pressure", 1012}}},
        {"sys", QJsonObject{{"sunrise", 1700000000.0}, {"sunset", 1700030000.0}}},
        {"wind", QJsonObject{{"speed", 3.6}}}}).toJson();
}

// Five forecast entries 10800 s (three hours) apart, each with a minimum and maximum three kelvin
// apart and one kelvin warmer than the one before, so 285.15 and 288.15 display as "12°/15°".
QByteArray forecastJson()
{
    QJsonArray list;
    for (int i = 0; i < 5; ++i) {
        list.append(QJsonObject{{"dt", 1700000000.0 + i * 10800},
                                {"main", QJsonObject{{"temp_min", 284.15 + i}, {"temp_max", 287.15 + i}}},
                                {"weather", QJsonArray{QJsonObject{{"icon", "10d"}}}}});
    }
    return QJsonDocument(QJsonObject{{"list", list}}).toJson();
}

// Writes a settings file whose METEO_URL and AFFLUENCE_URL both point at the test server, with
// CRLF line ends, then routes the two weather endpoints to the fixed answers.
void serveWeather(const TempDataDir &tmp, TestHttpServer &server)
{
    tmp.writeFile(tmp.dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                  "METEO_URL=\"" + server.baseUrl().toUtf8() + "\"\r\nAFFLUENCE_URL=\"" + server.baseUrl().toUtf8() + "\"\r\n");
    server.route("/data/2.5/weather", TestHttpRoute::ok(currentJson(), "application/json"));
    server.route("/data/2.5/forecast", TestHttpRoute::ok(forecastJson(), "application/json"));
}

// First item among all QObject descendants whose source equals the given URL, or null; unlike
// texts() it ignores visibility, so hidden items are found too.
QQuickItem *imageWithSource(QObject *root, const QString &source)
{
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        if (item->property("source").toUrl().toString() == source)
            return item;
    }
    return nullptr;
}

} // namespace

// Registers each type under the module name and version the QML files import; it runs once before
// any test, so every Scene can resolve them.
void TestWidgetsQml::initTestCase()
{
    qmlRegisterType<AppModel>("WeatherInfo", 1, 0, "AppModel");
    qmlRegisterType<WeatherData>("WeatherInfo", 1, 0, "WeatherData");
    qmlRegisterType<API_AFFLUENCE>("AffluenceInfo", 1, 0, "API_AFFLUENCE");
    qmlRegisterType<API_AVALANCHES>("AvalanchesInfo", 1, 0, "API_AVALANCHES");
}

void TestWidgetsQml::weatherIconPictures_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("picture");
    // Nine condition codes, each with a day and a night variant, give 18 rows named like "01d",
    // each expecting the picture of the same name.
    for (const char *code : {"01", "02", "03", "04", "09", "10", "11", "13", "50"}) {
        for (const char *time : {"d", "n"}) {
            const QString name = QString::fromLatin1(code) + QLatin1String(time);
            QTest::newRow(qPrintable(name)) << name << "qrc:/qml/weather/icons/" + name + ".png";
        }
    }
    // A code outside the table falls back to the generic unknown-weather picture.
    QTest::newRow("unknown code") << QStringLiteral("99x") << QStringLiteral("qrc:/qml/icons/weather-unknown.png");
}

void TestWidgetsQml::weatherIconPictures()
{
    QFETCH(QString, code);
    QFETCH(QString, picture);
    Scene scene(QStringLiteral("qrc:/qml/weather/WeatherIcon.qml"));
    QVERIFY(scene.root);
    // The code is set after creation, so this also checks that the source follows a property
    // change.
    scene.root->setProperty("weatherIcon", code);
    // The first QQuickItem child found is taken as the picture, so the check relies on the Image
    // being that child.
    auto *image = scene.root->findChild<QQuickItem *>();
    QVERIFY(image);
    QCOMPARE(image->property("source").toUrl().toString(), picture);
    // Polls until the image reports ready or the wait times out, so a missing resource fails here.
    QTRY_COMPARE(image->property("status").toInt(), kImageReady);
}

void TestWidgetsQml::weatherInfoShowsModel()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    serveWeather(tmp, server);

    Scene scene(QStringLiteral("qrc:/qml/weather/WeatherInfo.qml"));
    QVERIFY(scene.root);
    // Before a place is given, exactly these two texts are visible, in this order.
    QCOMPARE(scene.texts(), QStringList({"Loading weather data...", "Unknown location"}));

    scene.root->setProperty("villeMeteo", "Paris");
    scene.root->setProperty("codePostaleMeteo", "75001,fr");
    // Polling until the root's state reads "ready" keeps the texts from being read before the
    // answers are shown.
    QTRY_COMPARE(scene.root->property("state").toString(), QStringLiteral("ready"));
    const QStringList shown = scene.texts();
    // Each expected text, from the temperature to the forecast pairs and the place name, must be
    // visible; the failure message lists everything that was shown.
    for (const char *text : {"27°", "ciel dégagé", "23:13:20", "07:33:20", "1012 hPa", "3.6 m/s", "81 %",
                             "Wed(02:13)", "12°/15°", "Wed(11:13)", "15°/18°", "Paris"})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), qPrintable(text + (" not in " + shown.join(", "))));
    // The loading text must be hidden once data is shown.
    QVERIFY(!shown.contains("Loading weather data..."));
    QVERIFY(imageWithSource(scene.root.get(), "qrc:/qml/weather/icons/02n.png"));
    QQuickItem *background = imageWithSource(scene.root.get(), "qrc:/qml/weather/icons/BackgroundWeather.jpg");
    QVERIFY(background);
    QTRY_COMPARE(background->property("status").toInt(), kImageReady);

    // A one-letter place is not valid: the next answer shows the placeholders.
    scene.root->setProperty("villeMeteo", "P");
    scene.root->setProperty("codePostaleMeteo", "75002,fr");
    // Waits until the placeholder text appears after the second answer.
    QTRY_VERIFY(scene.texts().contains("No weather data"));
    const QStringList placeholders = scene.texts();
    for (const char *text : {"??", "No weather data", "No data", "---- hPa", "-.- m/s", "-- %", "?\?/?\?", "Unknown location"})
        QVERIFY2(placeholders.contains(QString::fromUtf8(text)), text);
    // No QML warning may be raised through either answer.
    QVERIFY2(scene.warnings.isEmpty(), qPrintable(scene.warningText()));
}

void TestWidgetsQml::weatherControlCopiesCurrentWeather()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    serveWeather(tmp, server);

    Scene scene(QStringLiteral("qrc:/qml/weather/WeatherControl.qml"));
    QVERIFY(scene.root);
    // Before any request the control holds the "NULL" text and a dataReady count of zero.
    QCOMPARE(scene.root->property("temperatureMeteo").toString(), QStringLiteral("NULL"));
    QCOMPARE(scene.root->property("dataReady").toInt(), 0);
    // Waits 100 ms so that any early request would already have reached the server.
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty()); // idle until a postcode is written

    scene.root->setProperty("codePostaleMeteo", "75001,fr");
    QTRY_COMPARE(scene.root->property("dataReady").toInt(), 2); // ready, then weather
    // Once dataReady reaches two, the copied fields hold the formatted values of the served
    // answer.
    QCOMPARE(scene.root->property("temperatureMeteo").toString(), QStringLiteral("27°"));
    QCOMPARE(scene.root->property("iconMeteo").toString(), QStringLiteral("02n"));
    QCOMPARE(scene.root->property("ventMeteo").toString(), QStringLiteral("3.6 m/s"));
    QCOMPARE(scene.root->property("leverSoleilMeteo").toString(), QStringLiteral("23:13:20"));
    QVERIFY2(scene.warnings.isEmpty(), qPrintable(scene.warningText()));
}

void TestWidgetsQml::affluenceShowsLevel()
{
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    serveWeather(tmp, server);
    // The answer gives 45 percent and a count of 12; the test expects the figure to show the count
    // and the bar to take the percentage as a fraction, 45 → 0.45.
    server.route("/BackEnd/", TestHttpRoute::ok(R"({"affluenceTempsReelEnPourcentage":45,"affluenceTempsReel":12,"couleurHexa":"#00FF00"})",
                                                "application/json"));

    Scene scene(QStringLiteral("qrc:/qml/affluence/Affluence.qml"));
    QVERIFY(scene.root);
    // Nothing is fetched before a group id is set.
    QVERIFY(server.requests().isEmpty());
    scene.root->setProperty("affluence_idgroup", "7");
    // Both are found by objectName, so renaming them in the QML breaks this test.
    auto *bar = scene.root->findChild<QObject *>(QStringLiteral("bar"));
    auto *figure = scene.root->findChild<QObject *>(QStringLiteral("figure"));
    QVERIFY(bar && figure);
    QTRY_COMPARE(figure->property("text").toString(), QStringLiteral("12"));
    // Read only after the figure changed, so the bar is checked once the answer has been applied.
    QCOMPARE(bar->property("value").toDouble(), 0.45);
    QVERIFY2(scene.warnings.isEmpty(), qPrintable(scene.warningText()));
}

void TestWidgetsQml::avalanchesShowsPictogram_data()
{
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<QString>("picture");
    // Levels one to five are sent as bare JSON numbers, each selecting its own numbered pictogram.
    for (int level = 1; level <= 5; ++level)
        QTest::newRow(qPrintable(QString::number(level))) << QByteArray::number(level)
                                                          << QStringLiteral("qrc:/Avalanches/picto-avalanches_%1.jpg").arg(level);
    // A level outside that range, sent as a JSON string, must fall back to the logo picture.
    QTest::newRow("other level") << QByteArray("\"9\"") << QStringLiteral("qrc:/images/Logo-Talvo-SoftPink.png");
}

void TestWidgetsQml::avalanchesShowsPictogram()
{
    QFETCH(QByteArray, level);
    QFETCH(QString, picture);
    TempDataDir tmp;
    TestHttpServer server;
    QVERIFY(server.listen());
    // The level bytes are spliced into the body as given, so a row can send either a number or a
    // quoted string.
    server.route("/risque", TestHttpRoute::ok("{\"METEO\":[{\"AT_RISQUEAVAL2\":" + level + "}]}", "application/json"));

    Scene scene(QStringLiteral("qrc:/qml/avalanches/AvalanchesCode.qml"));
    QVERIFY(scene.root);
    // Setting urlPath starts the fetch against the server's full URL for the route.
    scene.root->setProperty("urlPath", server.url(QStringLiteral("/risque")));
    auto *picto = scene.root->findChild<QObject *>(QStringLiteral("picto"));
    QVERIFY(picto);
    // Polls for the source first, then waits for the picture itself to finish loading.
    QTRY_COMPARE(picto->property("source").toUrl().toString(), picture);
    QTRY_COMPARE(picto->property("status").toInt(), kImageReady);
    QVERIFY2(scene.warnings.isEmpty(), qPrintable(scene.warningText()));
}

QTEST_MAIN(TestWidgetsQml)
#include "tst_widgetsqml.moc"
