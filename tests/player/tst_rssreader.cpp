/*
 * Tests RssReader and its rss:: helper functions with Qt Test. The helper tests run on data
 * tables: URL-to-name rules, text cleaning, refresh period and item count parsing, date sorting,
 * and parsing and writing feed documents. The cycle tests serve feeds and pictures from a local
 * TestHttpServer and start a cycle through setRssList. They then wait for the showLocalFluxRss
 * signal and inspect the RSS folder inside a temporary data directory. Each test function gets a
 * fresh directory, server, network manager and reader from init, and cleanup tears them down
 * before the next function.
 */
#include "datapath.h"
#include "filesizelimit.h"
#include "rssreader.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Builds an RSS 2.0 body whose channel logo is pictureBase + "logo/logo.png". Item i gets the
// title "title i", an entity-laden CDATA description, and the hour "1i" in its pubDate. For i
// below 10, later items are therefore newer: item 0 is at 10:00 and item 8 at 18:00. The enclosure
// address is pictureBase + "img/p" + title + i + ".jpg". For example, title "one" and i = 3 give
// "img/pone3.jpg", which matches the routes the tests register.
QByteArray feedXml(const QString &pictureBase, int items, const QByteArray &title = "News")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                     "<title>chan</title><image><url>"
        + pictureBase.toUtf8() + "logo/logo.png</url></image>";
    for (int i = 0; i < items; ++i) {
        xml += "<item><title>" + title + " " + QByteArray::number(i) + "</title>"
            + "<description><![CDATA[Texte &eacute;t&eacute; " + QByteArray::number(i) + "]]></description>"
            + "<pubDate>Mon, 14 Dec 2026 1" + QByteArray::number(i) + ":00:00 +0100</pubDate>"
            + "<enclosure url=\"" + pictureBase.toUtf8() + "img/p" + title + QByteArray::number(i)
            + ".jpg\" length=\"3\"/></item>";
    }
    return xml + "</channel></rss>";
}

// Field order matches what parseRss yields (see parseFeed): title, description, date, picture
// address, length. Only the title and date are filled here.
QStringList item(const QString &title, const QString &date)
{
    return {title, QString(), date, QString(), QString()};
}

} // namespace

class TestRssReader : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void cleanText_data();
    void cleanText();
    void refreshAndCount_data();
    void refreshAndCount();
    void sortKeepsNewest_data();
    void sortKeepsNewest();
    void parseFeed();
    void parseRejects_data();
    void parseRejects();
    void cleanedFileRoundTrip();
    void feedFileKeptOnFullDisk();

    void twoFeedsWithPictures();
    void pictureOnDiskNotFetched();
    void pictureCutByFullDiskNotKept();
    void movedFeedFollowed();
    void badFeedSkipped_data();
    void badFeedSkipped();
    void stalledFeedEndsCycle();
    void malformedFeed();

private:
    // Runs a cycle over the given news feeds and waits for the screen call.
    void setFeeds(const QStringList &addresses);
    // Builds the path of a file in the reader's RSS folder; tests pass "" to get the folder itself
    // for directory listings.
    QString rssFile(const QString &name) const { return m_tmp->dataDir() + QStringLiteral("RSS/") + name; }

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<RssReader> m_reader;
};

void TestRssReader::init()
{
    m_tmp = std::make_unique<TempDataDir>();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_reader = std::make_unique<RssReader>(m_manager.get());
    // A one-millisecond step interval lets each cycle advance through its feeds without real
    // delays.
    m_reader->setStepInterval(1);
}

// The reader is built on a raw pointer to the manager, so it is destroyed first; the temporary
// directory goes last, after nothing can write to it.
void TestRssReader::cleanup()
{
    m_reader.reset();
    m_manager.reset();
    m_server.reset();
    m_tmp.reset();
}

// Builds the parallel lists setRssList expects, with one entry per address and every type set to
// WIDGETRSS.
void TestRssReader::setFeeds(const QStringList &addresses)
{
    QStringList types, zones, delays;
    for (int i = 0; i < addresses.size(); ++i) {
        types << QStringLiteral("WIDGETRSS");
        // Zones cycle 1 to 4; for example, the sixth address (i = 5) gets zone "2".
        zones << QString::number(i % 4 + 1);
        delays << QStringLiteral("5000");
    }
    // Passing "NULL" as the refresh text and the item count selects the defaults checked in
    // refreshAndCount: 600000 ms and 7 items.
    m_reader->setRssList(types, zones, addresses, delays, QStringLiteral("NULL"), QStringLiteral("NULL"));
}

void TestRssReader::names_data()
{
    QTest::addColumn<bool>("feed");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("feed query") << true << "https://www.host/rss/news.xml?x=1&y=2" << "host-rss-newsxmlx1y2";
    QTest::newRow("feed port") << true << "http://host:8080/feed" << "host-8080-feed";
    // An address made only of removed parts yields an empty name; badFeedSkipped relies on this
    // case being skipped.
    QTest::newRow("feed only removed parts") << true << "https://www." << "";
    QTest::newRow("picture deep") << false << "https://host/a/b/img.jpg" << "abimg.jpg";
    QTest::newRow("picture top") << false << "https://host/img.jpg" << "hostimg.jpg";
    QTest::newRow("picture bare") << false << "img.jpg" << "img.jpg";
    QTest::newRow("picture comma colon") << false << "https://host/a/b/c,d:e.jpg" << "abcde.jpg";
    QTest::newRow("picture none") << false << "" << "";
    QTest::newRow("picture query") << false << "https://host/i/p.jpg?w=300&h=2" << "hostip.jpgw300h2";
    // The ".." segments, leading dots and backslashes all vanish, so a name never carries a path
    // step out of the RSS folder.
    QTest::newRow("picture climbing") << false << "https://host/../../etc/passwd" << "etcpasswd";
    QTest::newRow("picture dots only") << false << "https://h/./../.." << "";
    QTest::newRow("picture hidden") << false << "x/.bashrc" << "bashrc";
    QTest::newRow("picture odd chars") << false << "https://h/a/b\\c d%20$.jpg" << "habcd20.jpg";
}

void TestRssReader::names()
{
    QFETCH(bool, feed);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(feed ? rss::rssNameFromUrl(address) : rss::fileNameFromUrl(address), name);
}

void TestRssReader::cleanText_data()
{
    QTest::addColumn<bool>("description");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("entities") << false << "l&rsquo;&eacute;t&eacute;&nbsp;&egrave;&ecirc;"
                              << QStringLiteral("l'été  èê");
    QTest::newRow("schemes") << false << "see https://a.b and http://c.d" << "see a.b and c.d";
    QTest::newRow("unknown entity kept") << false << "&amp;lt;" << "&amp;lt;";
    // cutDescription keeps up to 400 characters and appends "..." beyond that, so 401 characters
    // become 400 plus the ellipsis.
    QTest::newRow("400 kept whole") << true << QString(400, QLatin1Char('a')) << QString(400, QLatin1Char('a'));
    QTest::newRow("401 cut") << true << QString(401, QLatin1Char('a'))
                             << QString(400, QLatin1Char('a')) + QStringLiteral("...");
    // The cut counts raw characters before any decoding. The 395 "a" characters plus "&eacu" reach
    // 400, so the entity is split and left undecoded.
    QTest::newRow("cut then cleaned") << true << QString(395, QLatin1Char('a')) + QStringLiteral("&eacute;xyz")
                                      << QString(395, QLatin1Char('a')) + QStringLiteral("&eacu...");
}

void TestRssReader::cleanText()
{
    QFETCH(bool, description);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(description ? rss::cutDescription(input) : rss::cleanRssText(input), output);
}

// The text must be three parts giving a positive period that fits in an int; "01:02:03" gives
// (3600 + 120 + 3) * 1000 = 3723000. Every other form falls back to 600000, including
// "999999:00:00", which is about 3.6e12 ms.
void TestRssReader::refreshAndCount_data()
{
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<int>("period");
    QTest::newRow("half an hour") << "00:30:00" << 1800000;
    QTest::newRow("mixed") << "01:02:03" << 3723000;
    QTest::newRow("NULL") << "NULL" << 600000;
    QTest::newRow("empty") << "" << 600000;
    QTest::newRow("not a time") << "soon" << 600000;
    QTest::newRow("two parts") << "00:30" << 600000;
    QTest::newRow("negative") << "-1:00:00" << 600000;
    QTest::newRow("zero") << "00:00:00" << 600000;
    QTest::newRow("beyond int") << "999999:00:00" << 600000;
}

void TestRssReader::refreshAndCount()
{
    QFETCH(QString, refresh);
    QFETCH(int, period);
    QCOMPARE(rss::refreshPeriodMs(refresh), period);
    // The item-count text beside it.
    QCOMPARE(rss::itemCountFromText(QStringLiteral("NULL")), 7);
    QCOMPARE(rss::itemCountFromText(QString()), 7);
    QCOMPARE(rss::itemCountFromText(QStringLiteral("3")), 3);
    // Unlike "NULL" or empty text, a non-numeric count gives 0, not the default 7.
    QCOMPARE(rss::itemCountFromText(QStringLiteral("many")), 0);
}

// The ten shuffled items carry hours 10 to 19, taken from their titles. Keeping seven drops the
// three oldest (0, 1, 2) and returns the rest oldest first.
void TestRssReader::sortKeepsNewest_data()
{
    QTest::addColumn<QList<QStringList>>("items");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("titles");

    QList<QStringList> ten;
    for (int i : {3, 9, 0, 5, 1, 8, 2, 7, 4, 6})
        ten << item(QString::number(i), QStringLiteral("Tue, 08 Dec 2026 1%1:00:00 +0100").arg(i));
    QTest::newRow("ten keep seven") << ten << 7 << QStringList{"3", "4", "5", "6", "7", "8", "9"};
    QTest::newRow("count zero") << ten << 0 << QStringList();
    QTest::newRow("count negative") << ten << -2 << QStringList();
    // A count larger than the list returns every item, sorted: 3, 9, 0 become 0, 3, 9.
    QTest::newRow("count above size") << ten.mid(0, 3) << 7 << QStringList{"0", "3", "9"};

    const QList<QStringList> zones{
        item("utc", "Tue, 08 Dec 2026 23:00:00 +0000"), item("paris", "Tue, 08 Dec 2026 08:00:00 +0100"),
        item("short", "2026-12-07 09:30"), item("named", "Tue, 08 Dec 2026 23:00:00 GMT"),
        item("none", "")};
    // Undated items come first, in their order; dated ones follow by date.
    QTest::newRow("forms and zones") << zones << 5 << QStringList{"utc", "named", "none", "short", "paris"};
    // With a count of 2, the result is the last two entries of the five-item order above, so
    // keeping takes from the end of the sorted list.
    QTest::newRow("undated dropped first") << zones << 2 << QStringList{"short", "paris"};
}

void TestRssReader::sortKeepsNewest()
{
    QFETCH(QList<QStringList>, items);
    QFETCH(int, count);
    QFETCH(QStringList, titles);
    QStringList got;
    // Only titles are compared, so the test checks which items are kept and their order, not their
    // other fields.
    for (const QStringList &i : rss::sortRssByDate(items, count))
        got << i.first();
    QCOMPARE(got, titles);
}

// The second channel image replaces the first as the logo. For a picture, an item uses the
// enclosure or, failing that, media:content; an enclosure wins over an item-level image (c2.jpg,
// not c.jpg). The comment between items is ignored. An item whose description holds only markup
// comes back with five empty fields.
void TestRssReader::parseFeed()
{
    const QByteArray xml = R"(<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel>
      <image><url>http://x/first.png</url></image><image><url>http://x/logo.png</url></image>
      <item><title><![CDATA[A &eacute;]]></title><description>d</description>
        <pubDate>Mon, 14 Dec 2026 10:00:00 +0100</pubDate><enclosure url="http://x/a.jpg" length="12"/></item>
      <!-- a comment between items -->
      <item><title>B</title><media:content url="http://x/b.jpg"/></item>
      <item><title>C</title><image><url>http://x/c.jpg</url></image><enclosure url="http://x/c2.jpg"/></item>
      <item><description><b>bold</b></description></item>
    </channel></rss>)";
    const RssFeed feed = rss::parseRss(xml);
    QCOMPARE(feed.logo, QStringLiteral("http://x/logo.png"));
    const QList<QStringList> expected{
        {QStringLiteral("A é"), "d", "Mon, 14 Dec 2026 10:00:00 +0100", "http://x/a.jpg", "12"},
        {"B", "", "", "http://x/b.jpg", ""},
        {"C", "", "", "http://x/c2.jpg", ""},
        {"", "", "", "", ""}};
    // Picture addresses are kept as given; only titles and descriptions are cleaned.
    QCOMPARE(feed.items, expected);
}

// Each row must yield neither items nor a logo: a non-RSS root, a truncated document (even its
// complete title is dropped), empty input, or an HTML page.
void TestRssReader::parseRejects_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("not rss") << QByteArray("<feed><entry><title>x</title></entry></feed>");
    QTest::newRow("malformed") << QByteArray("<rss><channel><item><title>x</title>");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("html") << QByteArray("<html><body>Moved</body></html>");
}

void TestRssReader::parseRejects()
{
    QFETCH(QByteArray, xml);
    const RssFeed feed = rss::parseRss(xml);
    QVERIFY(feed.items.isEmpty());
    QVERIFY(feed.logo.isEmpty());
}

// rssDocument writes a UTF-8 XML declaration and indents the channel by four spaces. It omits the
// fifth field, the length, so a round trip can match only the first four fields.
void TestRssReader::cleanedFileRoundTrip()
{
    const RssFeed feed{QStringLiteral("file:///d/RSS/logo.png"),
                       {{QStringLiteral("Été"), "desc <b>", "Mon, 14 Dec 2026 10:00:00 +0100", "file:///d/RSS/a.jpg",
                         "99"}}};
    const QByteArray bytes = rss::rssDocument(feed);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(bytes.contains("\xc3\x89t\xc3\xa9")); // UTF-8 whatever the local encoding
    QVERIFY(bytes.contains("\n    <channel>"));
    QVERIFY(!bytes.contains("99")); // the length is not written
    const RssFeed back = rss::parseRss(bytes);
    QCOMPARE(back.logo, feed.logo);
    QCOMPARE(back.items.size(), 1);
    QCOMPARE(back.items.first().mid(0, 4), feed.items.first().mid(0, 4));

    // With no logo, the writer still emits an empty url element, and the document parses back as
    // an empty feed.
    const RssFeed noLogo{QString(), {}};
    QCOMPARE(rss::parseRss(rss::rssDocument(noLogo)).items.size(), 0);
    QVERIFY(rss::rssDocument(noLogo).contains("<url/>"));
}

// Twenty items with 100-character titles exceed the 512-byte cap. writeRssFile must report failure
// and leave the earlier feed.xml byte for byte, with no partial file beside it.
void TestRssReader::feedFileKeptOnFullDisk()
{
    const QString xml = m_tmp->dataDir() + QStringLiteral("RSS/feed.xml");
    m_tmp->writeFile(xml, "previous feed");
    QList<QStringList> items;
    for (int i = 0; i < 20; ++i)
        items.append(item(QString(100, QLatin1Char('x')), QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100")));
    bool written;
    {
        // The cap lasts only for this block, so the checks afterwards can read files normally.
        FileSizeLimit limit(512);
        QVERIFY(limit.isActive());
        written = m_reader->writeRssFile(items, QStringLiteral("feed"));
    }
    QVERIFY(!written);
    QCOMPARE(TempDataDir::readFile(xml), QByteArray("previous feed"));
    QCOMPARE(QDir(m_tmp->dataDir() + QStringLiteral("RSS")).entryList(QDir::Files), QStringList{QStringLiteral("feed.xml")});
}

// The middle IMAGE entry has no address, and its slot in the signal's file list comes back empty.
// The types, delays and zones are echoed unchanged. "00:30:00" sets the refresh timer to 1800000
// ms, and the "NULL" count keeps seven items. Feed one's nine items (hours 10 to 18) are cut to
// items 2 to 8. The logo shared by both feeds is requested once, and a kept picture already on
// disk is not requested again on refresh.
void TestRssReader::twoFeedsWithPictures()
{
    const QString base = m_server->baseUrl();
    m_server->route("/one.xml", TestHttpRoute::ok(feedXml(base, 9, "one"), "application/rss+xml"));
    m_server->route("/two.xml", TestHttpRoute::ok(feedXml(base, 1, "two"), "application/rss+xml"));
    m_server->route("/logo/logo.png", TestHttpRoute::ok("LOGO"));
    // Routes pone0 to pone8, each answering "P1" plus its index, so a picture's bytes show which
    // item it belongs to.
    for (int i = 0; i < 9; ++i)
        m_server->route("/img/pone" + QByteArray::number(i) + ".jpg", TestHttpRoute::ok("P1" + QByteArray::number(i)));
    m_server->route("/img/ptwo0.jpg", TestHttpRoute::ok("P20"));

    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    const QStringList types{"WIDGETRSS", "IMAGE", "WIDGETRSS"};
    m_reader->setRssList(types, {"1", "1", "2"}, {m_server->url("one.xml"), "", m_server->url("two.xml")},
                         {"4000", "10", "6000"}, "00:30:00", "NULL");
    QVERIFY(shown.wait(10000));

    const QString one = rss::rssNameFromUrl(m_server->url("one.xml"));
    const QString two = rss::rssNameFromUrl(m_server->url("two.xml"));
    const QList<QVariant> args = shown.takeFirst();
    QCOMPARE(args.at(0).toStringList(), types);
    QCOMPARE(args.at(1).toStringList(),
             (QStringList{QUrl::fromLocalFile(rssFile(one + ".xml")).toString(), QString(),
                          QUrl::fromLocalFile(rssFile(two + ".xml")).toString()}));
    QCOMPARE(args.at(2).toStringList(), (QStringList{"4000", "10", "6000"}));
    QCOMPARE(args.at(3).toStringList(), (QStringList{"1", "1", "2"}));

    // Seven newest of nine, oldest first, each picture downloaded beside the file.
    const RssFeed cleaned = rss::parseRss(TempDataDir::readFile(rssFile(one + ".xml")));
    QCOMPARE(cleaned.items.size(), 7);
    QCOMPARE(cleaned.items.first().first(), QStringLiteral("one 2"));
    QCOMPARE(cleaned.items.last().first(), QStringLiteral("one 8"));
    QCOMPARE(cleaned.items.first().at(1), QStringLiteral("Texte été 2"));
    for (const QStringList &i : cleaned.items) {
        const QString local = QUrl(i.at(3)).toLocalFile();
        QCOMPARE(QFileInfo(local).absolutePath(), QFileInfo(rssFile("x")).absolutePath());
        // For example, the item titled "one 5" must point to a local file containing "P15".
        QCOMPARE(TempDataDir::readFile(local), "P1" + i.first().right(1).toUtf8());
    }
    QCOMPARE(TempDataDir::readFile(QUrl(cleaned.logo).toLocalFile()), QByteArray("LOGO"));
    QCOMPARE(m_server->requests("/img/pone0.jpg").size(), 0); // an item not kept
    QCOMPARE(m_server->requests("/logo/logo.png").size(), 1); // shared logo fetched once

    QCOMPARE(rss::parseRss(TempDataDir::readFile(rssFile(two + ".xml"))).items.size(), 1);
    // The raw body is saved as ".original" beside the cleaned ".xml".
    QCOMPARE(TempDataDir::readFile(rssFile(two + ".original")), feedXml(base, 1, "two"));
    QVERIFY(QDir(rssFile("")).entryList({"*.tmp", "*.part"}, QDir::Files).isEmpty());

    // After a cycle, the step counter is back at 0, the step timer is idle, and only the refresh
    // timer is armed.
    QCOMPARE(m_reader->step(), 0);
    QVERIFY(!m_reader->stepTimer()->isActive());
    QVERIFY(m_reader->refreshTimer()->isActive());
    QCOMPARE(m_reader->refreshTimer()->interval(), 1800000);

    // The refresh runs the whole list again; the files are cleared on reload.
    m_reader->slotRefreshRss();
    QVERIFY(shown.wait(10000));
    QCOMPARE(m_server->requests("/one.xml").size(), 2);
    QCOMPARE(m_server->requests("/img/pone8.jpg").size(), 1);
    m_reader->clearRssFolder();
    QVERIFY(QDir(rssFile("")).entryList(QDir::Files).isEmpty());
}

// The 10000-byte picture cannot fit under a 4096-byte cap, while the feed and logo can. The
// wildcards on both sides of the pattern also catch leftover variants such as ".part", so no trace
// of the picture may remain. The next cycle, without the cap, must request the picture again and
// store all 10000 bytes.
void TestRssReader::pictureCutByFullDiskNotKept()
{
    const QString base = m_server->baseUrl();
    const QByteArray picture(10000, 'p');
    m_server->route("/full.xml", TestHttpRoute::ok(feedXml(base, 1, "full"), "application/rss+xml"));
    m_server->route("/logo/logo.png", TestHttpRoute::ok("LOGO"));
    m_server->route("/img/pfull0.jpg", TestHttpRoute::ok(picture));
    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        m_reader->setRssList({"WIDGETRSS"}, {"1"}, {m_server->url("full.xml")}, {"4000"}, "00:30:00", "NULL");
        QVERIFY(shown.wait(10000));
    }
    const QStringList pictures{QStringLiteral("*pfull0.jpg*")};
    QCOMPARE(QDir(rssFile("")).entryList(pictures, QDir::Files), QStringList());

    // Not taken for a picture already there: the next cycle fetches it whole.
    m_reader->slotRefreshRss();
    QVERIFY(shown.wait(10000));
    QCOMPARE(m_server->requests("/img/pfull0.jpg").size(), 2);
    const QStringList kept = QDir(rssFile("")).entryList(pictures, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(TempDataDir::readFile(rssFile(kept.first())), picture);
}

// A complete file at the picture's name counts as already downloaded, so pf0 is not requested and
// keeps "OLD". A lone ".part" file does not count, so pf1 is fetched and its final file holds
// "NEW".
void TestRssReader::pictureOnDiskNotFetched()
{
    const QString base = m_server->baseUrl();
    m_server->route("/f.xml", TestHttpRoute::ok(feedXml(base, 2, "f")));
    m_server->route("/img/pf1.jpg", TestHttpRoute::ok("NEW"));
    // An earlier, complete picture, and one cut short by a power loss.
    m_tmp->writeFile(rssFile(rss::fileNameFromUrl(base + "img/pf0.jpg")), "OLD");
    m_tmp->writeFile(rssFile(rss::fileNameFromUrl(base + "img/pf1.jpg") + ".part"), "HALF");

    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    setFeeds({m_server->url("f.xml")});
    QVERIFY(shown.wait(10000));
    QCOMPARE(m_server->requests("/img/pf0.jpg").size(), 0);
    QCOMPARE(TempDataDir::readFile(rssFile(rss::fileNameFromUrl(base + "img/pf0.jpg"))), QByteArray("OLD"));
    QCOMPARE(TempDataDir::readFile(rssFile(rss::fileNameFromUrl(base + "img/pf1.jpg"))), QByteArray("NEW"));
}

void TestRssReader::movedFeedFollowed()
{
    // A feed that moved (typically to https) is followed, not stored as the
    // redirect's own body.
    const QString base = m_server->baseUrl();
    // The 301 points at f.xml. A single request there, plus the picture saved from its item, shows
    // that the target's body was parsed.
    m_server->route("/moved.xml", TestHttpRoute::redirect((base + "f.xml").toLatin1(), 301));
    m_server->route("/f.xml", TestHttpRoute::ok(feedXml(base, 1, "f")));
    m_server->route("/img/pf0.jpg", TestHttpRoute::ok("P"));
    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    setFeeds({m_server->url("moved.xml")});
    QVERIFY(shown.wait(10000));
    QCOMPARE(m_server->requests("/f.xml").size(), 1);
    QCOMPARE(TempDataDir::readFile(rssFile(rss::fileNameFromUrl(base + "img/pf0.jpg"))), QByteArray("P"));
}

// Each row is a feed that yields no file: a 404, an empty derived name, a file: address, or a
// refused connection on port 1.
void TestRssReader::badFeedSkipped_data()
{
    QTest::addColumn<QString>("bad");
    QTest::newRow("404") << "missing.xml";
    QTest::newRow("name comes out empty") << "https://www.";
    QTest::newRow("local file") << "file:///etc/hostname";
    QTest::newRow("refused connection") << "http://127.0.0.1:1/feed.xml";
}

void TestRssReader::badFeedSkipped()
{
    QFETCH(QString, bad);
    // Rows containing a colon are complete addresses; "missing.xml" becomes a server address with
    // no route.
    const QString address = bad.contains(QLatin1Char(':')) ? bad : m_server->url(bad);
    m_server->route("/good.xml", TestHttpRoute::ok(feedXml(m_server->baseUrl(), 1, "g")));
    m_server->route("/img/pg0.jpg", TestHttpRoute::ok("G"));

    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    setFeeds({address, m_server->url("good.xml")});
    QVERIFY(shown.wait(10000));
    // The bad feed's slot is empty, while the good feed after it is still processed and is the
    // only ".xml" in the folder.
    const QStringList local = shown.first().at(1).toStringList();
    QCOMPARE(local.first(), QString());
    QVERIFY(!local.at(1).isEmpty());
    QCOMPARE(rss::parseRss(TempDataDir::readFile(QUrl(local.at(1)).toLocalFile())).items.size(), 1);
    QCOMPARE(QDir(rssFile("")).entryList({"*.xml"}, QDir::Files).size(), 1);
    QVERIFY(QDir(rssFile("")).entryList({"*.tmp", "*.part"}, QDir::Files).isEmpty());
}

// The first answer to slow.xml stalls past the 300 ms transfer timeout. The whole cycle then ends
// without a signal, next.xml is never requested, and no ".tmp" file is left. The second cycle
// restores the designed timeout and must accept the slower second answer. The ".original" file
// must hold the second body, not the first one arriving late.
void TestRssReader::stalledFeedEndsCycle()
{
    // Defaults as designed, shortened for the test.
    QCOMPARE(RssReader(m_manager.get()).refreshTimer()->interval(), 14400000);

    const QByteArray late = feedXml(m_server->baseUrl(), 3, "late");
    const QByteArray slow = feedXml(m_server->baseUrl(), 3, "s");
    int calls = 0;
    // calls is captured by reference and counts requests to slow.xml; it is read on the next line
    // before being incremented below.
    m_server->route("/slow.xml", [&](const TestHttpRequest &) {
        // The first answer stops and comes late, while the second one is
        // still being written.
        TestHttpRoute route = TestHttpRoute::ok(calls == 0 ? late : slow);
        route.pauseAfter = 60;
        // The first call stalls for 1200 ms, well past the 300 ms timeout set below; later calls
        // stall for 1500 ms.
        route.pauseMs = calls++ == 0 ? 1200 : 1500;
        return route;
    });
    m_server->route("/next.xml", TestHttpRoute::ok(feedXml(m_server->baseUrl(), 1, "n")));
    const int designedTimeout = m_reader->transferTimeout();
    m_reader->setTransferTimeout(300);

    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    const QString name = rss::rssNameFromUrl(m_server->url("slow.xml"));
    setFeeds({m_server->url("slow.xml"), m_server->url("next.xml")});
    // The step timer stopping marks the end of the cycle, since no signal is emitted in this case.
    QTRY_VERIFY_WITH_TIMEOUT(!m_reader->stepTimer()->isActive(), 5000);
    QCOMPARE(shown.count(), 0); // nothing new shown
    QCOMPARE(m_reader->step(), 0);
    QVERIFY(m_reader->refreshTimer()->isActive());
    QVERIFY(!QFile::exists(rssFile(name + ".tmp")));
    QCOMPARE(m_server->requests("/next.xml").size(), 0);

    // The next cycle starts at once, while the first answer is still due. Its
    // answer pauses too, and must be read however slowly it comes.
    m_reader->setTransferTimeout(designedTimeout);
    m_reader->slotRefreshRss();
    QVERIFY(shown.wait(8000));
    QCOMPARE(TempDataDir::readFile(rssFile(name + ".original")), slow);
    QCOMPARE(rss::parseRss(TempDataDir::readFile(rssFile(name + ".xml"))).items.size(), 3);
    QVERIFY(QDir(rssFile("")).entryList({"*.tmp", "*.part"}, QDir::Files).isEmpty());
    QCOMPARE(m_server->requests("/next.xml").size(), 1);
}

// A truncated feed still gets a cleaned file, with no items and no logo, so its slot is not empty.
// The valid feed after it keeps both of its items.
void TestRssReader::malformedFeed()
{
    m_server->route("/bad.xml", TestHttpRoute::ok("<rss><channel><item><title>cut"));
    m_server->route("/ok.xml", TestHttpRoute::ok(feedXml(m_server->baseUrl(), 2, "o")));
    QSignalSpy shown(m_reader.get(), &RssReader::showLocalFluxRss);
    setFeeds({m_server->url("bad.xml"), m_server->url("ok.xml")});
    QVERIFY(shown.wait(10000));
    const QStringList local = shown.first().at(1).toStringList();
    // A cleaned file without items for the broken feed; the next one whole.
    const RssFeed bad = rss::parseRss(TempDataDir::readFile(QUrl(local.at(0)).toLocalFile()));
    QVERIFY(bad.items.isEmpty());
    QVERIFY(bad.logo.isEmpty());
    QCOMPARE(rss::parseRss(TempDataDir::readFile(QUrl(local.at(1)).toLocalFile())).items.size(), 2);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestRssReader)
#include "tst_rssreader.moc"
