/*
 * Loads the shipped FlashCode and Solvane QML files with their models registered and drives them
 * through root properties. It checks that the QR pictures they generate are written and shown by
 * an image that loads. imageOf finds that image by its local file, and each test owns its engine
 * and temporary data directory.
 */
#include "api_flash.h"
#include "api_solvane.h"
#include "qrcodefilename.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

// The content types' QML files, loaded with the types registered as the player registers them.
class TestContentQml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void flashCodeShowsPictureOfUrl();
    void solvaneShowsDroppedTicket();

private:
    std::unique_ptr<QObject> load(QQmlEngine &engine, const QString &url);
};

namespace {

// The image item showing a local file, or null.
QQuickItem *imageOf(QObject *root, const QString &path)
{
    // Returns the first item, in findChildren order, whose source resolves to that local file.
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        if (item->property("source").toUrl().toLocalFile() == path)
            return item;
    }
    return nullptr;
}

// The value of Image.Ready in the QtQuick image status enumeration.
const int kImageReady = 1;

} // namespace

void TestContentQml::initTestCase()
{
    qmlRegisterType<API_FLASH>("FlashQRCodeInfo", 1, 0, "API_FLASH");
    qmlRegisterType<API_SOLVANE>("SolvaneInfo", 1, 0, "API_SOLVANE");
}

std::unique_ptr<QObject> TestContentQml::load(QQmlEngine &engine, const QString &url)
{
    QQmlComponent component(&engine, QUrl(url));
    // The caller owns the root; it must go before the engine, which the tests ensure by declaring
    // the engine first.
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qWarning().noquote() << component.errorString();
    return root;
}

void TestContentQml::flashCodeShowsPictureOfUrl()
{
    TempDataDir tmp;
    QQmlEngine engine;
    auto root = load(engine, QStringLiteral("qrc:/qml/flashQRcode/FlashCode.qml"));
    QVERIFY(root);
    auto *flash = root->findChild<API_FLASH *>();
    QVERIFY(flash);
    QCOMPARE(flash->Qrcode(), QString()); // the empty URL at creation writes nothing

    const QString url = QStringLiteral("https://host/p?numeroSerie=ZB-1");
    root->setProperty("urlPath", url);
    const QString path = tmp.dataDir() + qrCodeFileName(url);
    // The picture's path is in the data directory, named by qrCodeFileName from the URL.
    QCOMPARE(flash->Qrcode(), path);
    QVERIFY(QFile::exists(path));

    QQuickItem *image = imageOf(root.get(), path);
    QVERIFY(image);
    // Ready shows the file URL built from that path reached a real picture.
    QTRY_COMPARE(image->property("status").toInt(), kImageReady);

    // A query in the URL stays in the picture's name, and the picture still loads.
    const QString query = QStringLiteral("https://host/page.php?id=7#top");
    root->setProperty("urlPath", query);
    image = imageOf(root.get(), tmp.dataDir() + qrCodeFileName(query));
    QVERIFY(image);
    QTRY_COMPARE(image->property("status").toInt(), kImageReady);
}

void TestContentQml::solvaneShowsDroppedTicket()
{
    TempDataDir tmp;
    const QString folder = tmp.root() + QStringLiteral("/tickets/");
    QVERIFY(QDir().mkpath(tmp.appDir() + "/DATA"));
    QVERIFY(QFile::copy(QStringLiteral(KORVO_TICKET_QM_DIR "/EN.qm"), tmp.appDir() + "/DATA/EN.qm"));
    const char *ticket = R"({"Body":{"Header":{"Language":"EN","LogoPath":"/a.png","CardNumber":"12"},)"
                         R"("Lines":[{"ItemQty":"1","ItemLabel":"Pain"}],)"
                         R"("Total":{"Economics":"1,00","TotalTTCDev":"2,00"},)"
                         R"("QrCodeTicket":{"URLQrCodeTicket":"https://shop/t?id=1"}}})";
    // On disk before the QML loads; nothing reads it until jsonPath is set.
    tmp.writeFile(folder + "t.json", ticket);
    QQmlEngine engine;
    auto root = load(engine, QStringLiteral("qrc:/qml/solvane/Solvane.qml"));
    QVERIFY(root);
    QCOMPARE(root->property("readyJson").toInt(), 0);

    root->setProperty("jsonPath", folder);
    // Polling runs on the model's own timer here, so the wait allows several cycles.
    QTRY_COMPARE_WITH_TIMEOUT(root->property("readyJson").toInt(), 1, 5000);
    QVERIFY(root->property("ready").toBool());
    QCOMPARE(root->property("totalsMode").toInt(), 0); // savings shown: the three-row bar
    auto *model = root->findChild<API_SOLVANE *>();
    QVERIFY(model);
    // The three-space indent comes from the card number in the header.
    QCOMPARE(model->articles(), QStringLiteral("   1 x Pain\n"));
    QQuickItem *qrImage = imageOf(root.get(), tmp.dataDir() + qrCodeFileName("https://shop/t?id=1"));
    QVERIFY(qrImage);
    QTRY_COMPARE(qrImage->property("status").toInt(), kImageReady);
    QTRY_VERIFY(!QFile::exists(folder + "t.json"));

    // The ticket's language reaches the QML titles too.
    QStringList texts;
    // Items without a text property add empty strings, which the checks ignore.
    for (QQuickItem *item : root->findChildren<QQuickItem *>())
        texts << item->property("text").toString();
    QVERIFY2(texts.contains(QStringLiteral("MY PURCHASES")), qPrintable(texts.join(", ")));
    QVERIFY(texts.contains(QStringLiteral("Total Club price")));
}

QTEST_MAIN(TestContentQml)
#include "tst_contentqml.moc"
