/*
 * Loads the RssNews view and its NewsDelegate from QML text through ScreenView and checks them
 * from C++. The walk and reload tests write RSS files into a temporary folder and point
 * playSourceRss at them. They count model loads through recordStatus and list moves through
 * recordIndex, slots tied to QML property notifications, so m_list and m_model must be set before
 * those connections are made. The age and layout tests build a delegate whose now() returns
 * fixedNow, call refresh and read back dateText, shape, sizes and visibility.
 */
#include "screenfixture.h"

#include <QJSValue>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QtTest>

// The news view: item walk, file reloads, item ages and layouts.
class TestRssNews : public QObject
{
    Q_OBJECT
private slots:
    void walkDownAndBackThenReload_data();
    void walkDownAndBackThenReload();
    void failedAndEmptyLoadsAreReadAgainLater();
    void ageText_data();
    void ageText();
    void layoutFollowsTheViewShape_data();
    void layoutFollowsTheViewShape();

public slots:
    void recordIndex();
    void recordStatus();

private:
    // Writes a channel of `items` items titled "Titre 0", "Titre 1", … that all share one
    // description with an escaped link and one pubDate. extra goes just before the closing tags.
    // The file URL is returned for playSourceRss.
    QString writeFeed(const QString &name, int items, const QByteArray &extra = {});

    // Shared by every test of the run, so writing a name again replaces that file, which
    // failedAndEmptyLoadsAreReadAgainLater relies on.
    QTemporaryDir m_dir;
    QObject *m_list = nullptr;
    QObject *m_model = nullptr;
    // Every currentIndex value notified, repeats included.
    QList<int> m_indexes;
    // Number of notifications in which the model's status read Loading.
    int m_loads = 0;
};

// A reread delay of 300, which failedAndEmptyLoadsAreReadAgainLater raises to 60000 and then sets
// back.
static const QByteArray kView =
        "import QtQuick 2.15\n"
        "RssNews {\n"
        "    width: 640; height: 360\n"
        "    delaiRelecture: 300\n"
        "}\n";

QString TestRssNews::writeFeed(const QString &name, int items, const QByteArray &extra)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Infos</title>"
                     "<image><url>logo.png</url></image>";
    for (int i = 0; i < items; ++i) {
        // The escaped anchor decodes to a link inside the description, so the view's link removal
        // can be checked: "Texte <a…>lien</a> fin" becomes "Texte  fin", with two spaces.
        xml += "<item><title>Titre " + QByteArray::number(i) + "</title>"
               "<description>Texte &lt;a href=\"http://127.0.0.1/x\"&gt;lien&lt;/a&gt; fin</description>"
               "<pubDate>Mon, 14 Dec 2026 10:30:00 +0100</pubDate></item>";
    }
    xml += extra + "</channel></rss>\n";
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(xml);
    return QUrl::fromLocalFile(path).toString();
}

void TestRssNews::recordIndex()
{
    m_indexes << m_list->property("currentIndex").toInt();
}

void TestRssNews::recordStatus()
{
    if (m_model->property("status").toInt() == 2) // Loading
        ++m_loads;
}

void TestRssNews::walkDownAndBackThenReload_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("walk");

    // Down to the last item and back to the first.
    QTest::newRow("three items") << 3 << QList<int>{1, 2, 1, 0};
    // One item: the first tick turns back without moving, the second reloads.
    QTest::newRow("one item") << 1 << QList<int>{};
}

void TestRssNews::walkDownAndBackThenReload()
{
    QFETCH(int, items);
    QFETCH(QList<int>, walk);

    ScreenView view(kView);
    QVERIFY2(view.root(), qPrintable(view.errors()));
    m_list = view.child(QStringLiteral("list"));
    m_model = view.child(QStringLiteral("feedModel"));
    view.root()->setProperty("playSourceRss", writeFeed(QStringLiteral("walk.xml"), items));
    // Network-free, but the load can still be slow on a loaded machine, hence 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->property("count").toInt(), items, 20000);
    QCOMPARE(view.root()->property("tailleModel").toInt(), items);
    // Links are left out of the text.
    QJSValue first;
    QVERIFY(QMetaObject::invokeMethod(m_model, "get", Q_RETURN_ARG(QJSValue, first), Q_ARG(int, 0)));
    QCOMPARE(first.property("description").toString(), QStringLiteral("Texte  fin"));

    // Cleared and connected only after the first load, so moves from the initial fill are not
    // recorded.
    m_indexes.clear();
    m_loads = 0;
    QQmlProperty(m_list, QStringLiteral("currentIndex")).connectNotifySignal(this, SLOT(recordIndex()));
    QQmlProperty(m_model, QStringLiteral("status")).connectNotifySignal(this, SLOT(recordStatus()));
    // Setting playDelayRss starts the walk. The test then waits for the reload that ends it.
    view.root()->setProperty("playDelayRss", 150);
    QTRY_VERIFY_WITH_TIMEOUT(m_loads >= 1, 20000);
    // Turned off before m_indexes is read.
    view.root()->setProperty("runningTime", false);
    // The walk, each index once (the reload puts the list back to the first item).
    QList<int> path;
    // Collapses runs of one index: [1, 1, 2, 1, 0, 0] becomes [1, 2, 1, 0]. Only the first
    // walk.size() entries are compared, so anything after the reload is ignored.
    for (int i : m_indexes) {
        if (path.isEmpty() || path.last() != i)
            path << i;
    }
    QCOMPARE(path.mid(0, walk.size()), walk);
}

void TestRssNews::failedAndEmptyLoadsAreReadAgainLater()
{
    ScreenView view(kView);
    QVERIFY2(view.root(), qPrintable(view.errors()));
    m_model = view.child(QStringLiteral("feedModel"));
    m_loads = 0;
    QQmlProperty(m_model, QStringLiteral("status")).connectNotifySignal(this, SLOT(recordStatus()));
    // Nothing listens on port 1 of this machine.
    view.root()->setProperty("delaiRelecture", 60000);
    view.root()->setProperty("playSourceRss", QStringLiteral("http://127.0.0.1:1/feed.xml"));
    QTRY_COMPARE_WITH_TIMEOUT(m_model->property("status").toInt(), 3, 20000); // Error
    // No reload loop: the next read waits its delay, here far longer than the
    // look however slowly the machine runs; shortened, it comes.
    const int loads = m_loads;
    QTest::qWait(100);
    QCOMPARE(m_loads, loads);
    view.root()->setProperty("delaiRelecture", 300);
    QTRY_VERIFY_WITH_TIMEOUT(m_loads > loads, 20000);

    // A cut or empty file is read again too, until the reader has written items.
    const QString path = m_dir.filePath(QStringLiteral("later.xml"));
    QFile cut(path);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write("<rss><channel><item><title>cut");
    cut.close();
    view.root()->setProperty("playSourceRss", QUrl::fromLocalFile(path).toString());
    // A cut file still ends in Ready, with no items.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->property("status").toInt(), 1, 20000); // Ready
    QCOMPARE(m_model->property("count").toInt(), 0);
    // Overwrites the same path without changing playSourceRss. The two items can only arrive
    // through a later reread.
    writeFeed(QStringLiteral("later.xml"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->property("count").toInt(), 2, 20000);
}

void TestRssNews::ageText_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("shown");

    // Expected texts take the fixed now of 12:00 on 14 December at offset +0100. 10:30 +0100 is 90
    // minutes earlier and shows whole hours, rounded down to 1.
    QTest::newRow("90 minutes") << "Mon, 14 Dec 2026 10:30:00 +0100" << "Il y a 1 heure";
    QTest::newRow("30 minutes") << "Mon, 14 Dec 2026 11:30:00 +0100" << "il y a 30 minutes";
    QTest::newRow("one minute") << "Mon, 14 Dec 2026 11:59:00 +0100" << "Maintenant";
    QTest::newRow("in the future") << "Mon, 14 Dec 2026 14:00:00 +0100" << "Maintenant";
    QTest::newRow("five hours") << "Mon, 14 Dec 2026 06:00:00 +0100" << "Il y a 6 heures";
    // 10:30 +0000 is 11:30 at +0100, which is 30 minutes before now.
    QTest::newRow("numeric zone elsewhere") << "Mon, 14 Dec 2026 10:30:00 +0000" << "il y a 30 minutes";
    // Only numeric zones are read; a named one shows the text as it came.
    QTest::newRow("named zone") << "Mon, 14 Dec 2026 10:30:00 GMT" << "Mon, 14 Dec 2026 10:30:00 GMT";
    // Two days back shows the date in the locale's short form instead of an age.
    QTest::newRow("two days") << "Sat, 12 Dec 2026 12:00:00 +0100"
                              << QLocale().toString(QDate(2026, 12, 12), QLocale::ShortFormat);
    // Split on spaces this has seven parts, so it is not read as a date.
    QTest::newRow("more than six parts") << "Mon, 14 Dec 2026 10:30:00 +0100 (CET)"
                                         << "Mon, 14 Dec 2026 10:30:00 +0100 (CET)";
    QTest::newRow("not a date") << "hier soir" << "hier soir";
}

// Model roles become plain properties. clock is the item itself, which carries the now() function
// returning fixedNow.
static const QByteArray kDelegate =
        "import QtQuick 2.15\n"
        "import \"content\"\n"
        "NewsDelegate {\n"
        "    id: item\n"
        "    property string pubDate: \"\"\n"
        "    property string title: \"Titre\"\n"
        "    property string image: \"\"\n"
        "    property string description: \"Texte\"\n"
        "    property double fixedNow: 0\n"
        "    function now() { return new Date(fixedNow) }\n"
        "    clock: item\n"
        "    width: 640; height: 360\n"
        "}\n";

void TestRssNews::ageText()
{
    QFETCH(QString, published);
    QFETCH(QString, shown);

    ScreenView view(kDelegate);
    QVERIFY2(view.root(), qPrintable(view.errors()));
    // jsTime turns the local 12:00 on 14 December 2026 into the number that new Date() takes.
    view.root()->setProperty("fixedNow", jsTime(QDateTime(QDate(2026, 12, 14), QTime(12, 0))));
    view.root()->setProperty("pubDate", published);
    view.call("refresh");
    QCOMPARE(view.root()->property("dateText").toString(), shown);
}

void TestRssNews::layoutFollowsTheViewShape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<qreal>("title");
    QTest::addColumn<qreal>("picture");

    QTest::newRow("wide band") << QSize(1920, 200) << "Mon, 14 Dec 2026 10:30:00 +0100" << "band" << 40.0 << 960.0;
    // An unreadable date still gives the band layout, because the layout depends only on the size.
    QTest::newRow("band, unreadable date") << QSize(1920, 200) << "a b c d e f g" << "band" << 40.0 << 960.0;
    // Picture widths follow the view: half the width for the band (1920 → 960) and landscape (1200
    // → 600), the full width for portrait (1080).
    QTest::newRow("landscape") << QSize(1200, 600) << "Mon, 14 Dec 2026 10:30:00 +0100" << "landscape" << 30.0
                               << 600.0;
    QTest::newRow("portrait") << QSize(1080, 1920) << "Mon, 14 Dec 2026 10:30:00 +0100" << "portrait" << 64.0
                              << 1080.0;
}

void TestRssNews::layoutFollowsTheViewShape()
{
    QFETCH(QSize, size);
    QFETCH(QString, published);
    QFETCH(QString, shape);
    QFETCH(qreal, title);
    QFETCH(qreal, picture);

    ScreenView view(kDelegate);
    QVERIFY2(view.root(), qPrintable(view.errors()));
    view.root()->setProperty("width", size.width());
    view.root()->setProperty("height", size.height());
    view.root()->setProperty("pubDate", published);
    view.call("refresh");
    QCOMPARE(view.root()->property("shape").toString(), shape);
    QCOMPARE(view.root()->property("titleSize").toReal(), title);
    QCOMPARE(view.root()->property("pictureWidth").toReal(), picture);
    // The band lays text and picture side by side. Every other shape stacks them.
    QCOMPARE(view.child<QObject>(QStringLiteral("sideBySide"))->property("visible").toBool(), shape == "band");
    QCOMPARE(view.child<QObject>(QStringLiteral("stacked"))->property("visible").toBool(), shape != "band");
}

int main(int argc, char **argv)
{
    TestRssNews test;
    return runScreenTest(argc, argv, &test);
}

#include "tst_rssnews.moc"
