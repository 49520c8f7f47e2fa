/*
 * Drives a Varnelle player end to end against a local HTTP server and a temporary data directory.
 * initTestCase sets the screen source once, ahead of every player created here. Each test function
 * gets a fresh TempDataDir from init, and cleanup destroys the player before that directory. The
 * feed test gives the player an RSS list and reads the zone calls back from the screen root's
 * "values" text. The price test writes a player file and a settings file and points the domain at
 * the server. It then follows the price request from the controller signal to the picture saved on
 * disk.
 */
#include "classversion.h"
#include "controller.h"
#include "pricewidget.h"
#include "rssreader.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"
#include "varnelle.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

// The news reader and the price widget as the player object wires them:
// the reader's result reaches the screen's zones, the loader starts the price
// widget and its requests go out through the player's transfer thread.
class TestVarnelleFeeds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void feedReachesItsZone();
    void priceSlidesStartFromTheLoader();

private:
    // The tests read this text as the record of the calls the player made on the screen root; it
    // only grows until it is set again.
    QString values() const { return m_player->screen().root()->property("values").toString(); }

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<Varnelle> m_player;
};

void TestVarnelleFeeds::initTestCase()
{
    // The path is built from KORVO_SOURCE_DIR, so the test depends on that variable being set in
    // the environment.
    Varnelle::screenSource = QUrl::fromLocalFile(qEnvironmentVariable("KORVO_SOURCE_DIR")
                                                 + QStringLiteral("/tests/player/recorder/EcranRecorder.qml"));
}

void TestVarnelleFeeds::init()
{
    m_tmp = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    m_tmp->dataFile(QStringLiteral("DATA/SCREEN.txt"));
}

void TestVarnelleFeeds::cleanup()
{
    // Reverse order of creation: the player goes before the data directory it was built over.
    m_player.reset();
    m_tmp.reset();
}

void TestVarnelleFeeds::feedReachesItsZone()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    // One item titled T, served as the body of /news.xml.
    server.route("/news.xml", TestHttpRoute::ok("<rss version=\"2.0\"><channel><item><title>T</title></item>"
                                                "</channel></rss>"));
    m_player = std::make_unique<Varnelle>();
    QVERIFY(m_player->screen().root());
    // A one-millisecond step keeps the reader's pacing out of the wait below; the comparison shows
    // the setter reaches the timer itself.
    m_player->rssReader()->setStepInterval(1);
    QCOMPARE(m_player->rssReader()->stepTimer()->interval(), 1);
    // Cleared so only calls caused by setRssList are compared.
    m_player->screen().root()->setProperty("values", QString());

    // The four lists run in parallel, one entry per zone: zone 1 is IMAGE with no URL and "10",
    // zone 2 is WIDGETRSS with the server URL and "3000".
    m_player->setRssList({"IMAGE", "WIDGETRSS"}, {"1", "2"}, {"", server.url("news.xml")}, {"10", "3000"},
                         "00:30:00", "NULL");
    // Zone 2 depends on a download, hence the ten-second wait for its call.
    QTRY_VERIFY_WITH_TIMEOUT(values().contains(QLatin1String("showLocalFluxRssEcran2")), 10000);

    // Expected source: data dir + "RSS/" + the name rss::rssNameFromUrl derives from the same URL
    // + ".xml", as a file URL, so the zone gets the saved copy rather than the remote address.
    const QString local = QUrl::fromLocalFile(m_tmp->dataDir() + "RSS/" + rss::rssNameFromUrl(server.url("news.xml"))
                                              + ".xml")
                              .toString();
    const QString json = QStringLiteral("showLocalFluxRssEcran2[[\"WIDGETRSS\"],[\"%1\"],[\"3000\"]]").arg(local);
    QVERIFY2(values().contains(json), qPrintable(values()));
    // The IMAGE zone is passed through with its empty URL and its "10".
    QVERIFY(values().contains(QLatin1String("showLocalFluxRssEcran1[[\"IMAGE\"],[\"\"],[\"10\"]]")));
}

void TestVarnelleFeeds::priceSlidesStartFromTheLoader()
{
    const QString name = QStringLiteral("VARNELLE/DATA/PLAYER.orvik");
    m_tmp->dataFile(name);
    // Each parameter is written separately and every write must succeed before the player starts.
    for (const auto &pair : QList<QPair<QString, QString>>{{"VERSION", "1"},
                                                          {"SLIDEENABLE", "ON"},
                                                          {"SLIDETYPE", "WIDGETPRIX"},
                                                          {"SLIDEDELAY", "5"},
                                                          {"CONFIGECRAN", "0-0-50-100"},
                                                          {"PRIORITE", "Normal"}})
        QVERIFY(setParam(pair.first, pair.second, name));
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("/zembo/label.png", TestHttpRoute::ok("PNG"));
    // The listing page holds a relative, slash-escaped path to the picture, which is served at
    // /zembo/label.png.
    server.route("/Plandeck/", TestHttpRoute::ok("\n\"..\\/zembo\\/label.png\"", "text/html"));
    // A single URL_PRIX line, quoted and ended with CRLF, in the settings file.
    m_tmp->writeFile(m_tmp->dataFile("DATA/SETTINGS.txt"), "URL_PRIX=\"" + server.baseUrl().toUtf8() + "\"\r\n");
    const QString savedDomain = classVersion::NOMDEDOMAINE;
    // chopped(1) drops the base URL's trailing slash; the scope guard restores the global even
    // when a check returns early.
    classVersion::NOMDEDOMAINE = server.baseUrl().chopped(1);
    auto restore = qScopeGuard([&] { classVersion::NOMDEDOMAINE = savedDomain; });

    m_player = std::make_unique<Varnelle>();
    // Sized before listing so the price request carries 800 and 600 as its second and third
    // arguments.
    m_player->resize(800, 600);
    QSignalSpy asked(m_player->controller(), &Controller::signalNewPrice);
    m_player->listPlayerFiles();
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(asked.first().at(1).toString(), QStringLiteral("800"));
    QCOMPARE(asked.first().at(2).toString(), QStringLiteral("600"));
    // The widget's timer runs while the answer is outstanding.
    QVERIFY(m_player->priceWidget()->timer()->isActive());

    // The answer comes back through the player's slot, the picture through its transfer thread.
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->priceWidget()->timer()->isActive(), 10000);
    // The record keeps the picture's path relative to the VARNELLE folder, under TEXT/.
    QCOMPARE(m_player->playerFiles()->records().at(0).SLIDENAMETXT, QStringList{"TEXT/label.png"});
    QTRY_COMPARE(TempDataDir::readFile(m_tmp->dataDir() + "VARNELLE/TEXT/label.png"), QByteArray("PNG"));
}

QTEST_MAIN(TestVarnelleFeeds)
#include "tst_varnellefeeds.moc"
