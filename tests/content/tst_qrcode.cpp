/*
 * Checks how a URL becomes a QR picture file name and how API_FLASH and QRWidget draw the code.
 * fileName maps sample URLs to expected names within 255 bytes. Other tests call setUrlFlash
 * inside a TempDataDir and read back the PNG it names. They decode the PNG with zbarimg, sample
 * its pixels, and check its signals, the repeat, empty, too-long and full-disk cases. The QRWidget
 * tests check when the widget redraws its square picture as it is resized.
 */
#include "api_flash.h"
#include "filesizelimit.h"
#include "qrcodefilename.h"
#include "qrwidget.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class TestQrCode : public QObject
{
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void writesDecodablePicture_data();
    void writesDecodablePicture();
    void moduleGeometry();
    void sameUrlTwiceWritesTwice();
    void emptyUrlDoesNothing();
    void tooLongTextLeavesNoPicture();
    void fullDiskLeavesNoHalfPicture();
    void widgetKeepsPictureWithinTenPixels();
};

namespace {

// Returns zbarimg's raw output trimmed, decoded as UTF-8 so the accented URL compares as written.
// A timeout returns a marker that no tested URL equals, so the comparison fails visibly.
QString decode(const QString &png)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

void TestQrCode::fileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");

    QTest::newRow("page") << "https://host/dir/page.php?id=7" << "hostdirpage-php?id=7_QR_code.png";
    // With a serial, only the text from numeroSerie on is kept, and its dash becomes an
    // underscore.
    QTest::newRow("serial") << "http://host/a_b.php?numeroSerie=AB-12" << "numeroSerie=AB_12_QR_code.png";
    // "http" is removed inside the path too, so "httpdocs" leaves "docs".
    QTest::newRow("http inside") << "https://host/httpdocs/x" << "hostdocsx_QR_code.png";
    QTest::newRow("last serial") << "https://host/p?numeroSerie=1&numeroSerie=2" << "numeroSerie=2_QR_code.png";
    // Upper-case "HTTP" stays, while the colon and slashes still go; percent signs, "?", "=" and
    // "&" pass through.
    QTest::newRow("other characters stay") << "HTTP://Host/A%20b?x=Y&z" << "HTTPHostA%20b?x=Y&z_QR_code.png";
    // Each dot turns into a dash and slashes vanish, so the name cannot hold "..".
    QTest::newRow("dots cannot climb") << "../../etc/passwd" << "----etcpasswd_QR_code.png";
    QTest::newRow("blank, dash, underscore") << "a b-c_d" << "a_b_c_d_QR_code.png";
    // 255 bytes at most: a long URL keeps its start and a digest of the whole name.
    QTest::newRow("long") << "https://h/" + QString(300, QLatin1Char('q'))
                          << "h" + QString(225, QLatin1Char('q')) + "~d49cad803c884fe7_QR_code.png";
    // 1 + 242 + 12 = 255 bytes, so this name fits uncut and gets no digest.
    QTest::newRow("longest kept") << "https://h/" + QString(242, QLatin1Char('q'))
                                  << "h" + QString(242, QLatin1Char('q')) + "_QR_code.png";
}

void TestQrCode::fileName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(qrCodeFileName(url), name);
    // Every expected name is ASCII, so its UTF-8 size equals its length.
    QVERIFY(name.toUtf8().size() <= 255);
}

void TestQrCode::writesDecodablePicture_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("short") << "https://a.b/c";
    QTest::newRow("serial") << "https://qo.example/setup.php?numeroSerie=ZB-000123&code=9f8e";
    QTest::newRow("accents") << "https://h/café?prénom=Zoé";
    QTest::newRow("long") << "https://host/" + QString(600, QLatin1Char('q'));
}

void TestQrCode::writesDecodablePicture()
{
    QFETCH(QString, url);
    TempDataDir tmp;
    API_FLASH flash;
    QStringList order;
    // The recorded order shows that the picture path is announced before the URL.
    connect(&flash, &API_FLASH::QrcodeChanged, this, [&] { order << QStringLiteral("Qrcode"); });
    connect(&flash, &API_FLASH::urlFlashChanged, this, [&] { order << QStringLiteral("urlFlash"); });

    flash.setUrlFlash(url);

    const QString path = tmp.dataDir() + qrCodeFileName(url);
    QCOMPARE(flash.Qrcode(), path);
    QCOMPARE(flash.urlFlash(), url);
    QCOMPARE(order, QStringList({QStringLiteral("Qrcode"), QStringLiteral("urlFlash")}));
    const QImage image(path);
    // The picture is 480x480 whatever the URL length, including the 600-character row.
    QCOMPARE(image.size(), QSize(480, 480));
    QCOMPARE(decode(path), url);
}

void TestQrCode::moduleGeometry()
{
    // 13 bytes at level MEDIUM fit the 21-module symbol: modules of 480 / 23 pixels.
    TempDataDir tmp;
    API_FLASH flash;
    flash.setUrlFlash(QStringLiteral("https://a.b/c"));
    const QImage image = QImage(flash.Qrcode()).convertToFormat(QImage::Format_RGB32);
    const double module = 480.0 / 23.0;
    auto dark = [&](double x, double y) { return qGray(image.pixel(int(x), int(y))) < 128; };

    // One-module quiet zone around the symbol, then the 7-module finder and its light separator.
    QVERIFY(!dark(module / 2, module / 2));
    QVERIFY(!dark(479 - module / 2, 479 - module / 2));
    // module + 2 is about 22.9 px, inside the top-left finder, which spans modules 1 to 7 (about
    // 20.9 to 167.0 px).
    QVERIFY(dark(module + 2, module + 2));
    QVERIFY(dark(8 * module - 2, module + 2));
    // 8 * module + 2 is about 168.9 px, in the light separator after the finder.
    QVERIFY(!dark(8 * module + 2, module + 2));
    QVERIFY(dark(22 * module - 2, module + 2)); // top-right finder ends one module from the edge
    // 22 * module + 2 is about 461.2 px, in the right quiet zone.
    QVERIFY(!dark(22 * module + 2, module + 2));
    // Black and white only: no antialiased edges.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 3) {
            const int gray = qGray(image.pixel(x, y));
            QVERIFY2(gray == 0 || gray == 255, qPrintable(QStringLiteral("grey at %1,%2").arg(x).arg(y)));
        }
    }
}

void TestQrCode::sameUrlTwiceWritesTwice()
{
    TempDataDir tmp;
    API_FLASH flash;
    QSignalSpy qrcode(&flash, &API_FLASH::QrcodeChanged);
    QSignalSpy url(&flash, &API_FLASH::urlFlashChanged);
    const QString link = QStringLiteral("https://host/p?numeroSerie=7");
    flash.setUrlFlash(link);
    // The file is deleted before the same URL is set again, so the file found afterwards proves
    // the second call wrote it anew and signalled again.
    QFile::remove(flash.Qrcode());
    flash.setUrlFlash(link);
    QVERIFY(QFile::exists(flash.Qrcode()));
    QCOMPARE(qrcode.count(), 2);
    QCOMPARE(url.count(), 2);
}

void TestQrCode::emptyUrlDoesNothing()
{
    TempDataDir tmp;
    API_FLASH flash;
    flash.setUrlFlash(QStringLiteral("https://host/first"));
    QSignalSpy qrcode(&flash, &API_FLASH::QrcodeChanged);
    QSignalSpy url(&flash, &API_FLASH::urlFlashChanged);
    // An empty URL is ignored: no signal, and the earlier URL stays.
    flash.setUrlFlash(QString());
    QCOMPARE(qrcode.count() + url.count(), 0);
    QCOMPARE(flash.urlFlash(), QStringLiteral("https://host/first"));
}

void TestQrCode::fullDiskLeavesNoHalfPicture()
{
    TempDataDir tmp;
    API_FLASH flash;
    {
        // The limit lives only in this block, so it covers the picture write and nothing after it.
        FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        flash.setUrlFlash(QStringLiteral("https://host/p?numeroSerie=9"));
    }
    QVERIFY(!flash.Qrcode().isEmpty());
    QVERIFY(!QFile::exists(flash.Qrcode())); // rather no picture than half of one
    // No leftover file matching the picture pattern may remain in the data folder.
    QCOMPARE(QDir(tmp.dataDir()).entryList({QStringLiteral("*QR_code*")}, QDir::Files), QStringList());
}

void TestQrCode::tooLongTextLeavesNoPicture()
{
    TempDataDir tmp;
    API_FLASH flash;
    // An earlier picture under the name the long text maps to.
    flash.setUrlFlash(QStringLiteral("https://host/p?numeroSerie=5"));
    const QString stale = flash.Qrcode();
    QVERIFY(QFile::exists(stale));

    QSignalSpy qrcode(&flash, &API_FLASH::QrcodeChanged);
    // The long text keeps the same last numeroSerie, so it maps to the stale picture's name.
    const QString tooLong = QStringLiteral("https://host/") + QString(3000, QLatin1Char('a')) + QStringLiteral("?numeroSerie=5");
    // Both warnings are expected; if either is not emitted, QtTest fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too long")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no QR code")));
    flash.setUrlFlash(tooLong);

    // One change is still signalled, to an empty path, and the stale file is removed.
    QCOMPARE(qrcode.count(), 1);
    QVERIFY(flash.Qrcode().isEmpty());
    QVERIFY(!QFile::exists(stale));

    QRWidget widget;
    widget.resize(100, 100);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too long")));
    widget.setQRData(tooLong);
    QVERIFY(widget.getQRImage().isNull());
    widget.grab(); // painting a refused text draws nothing and does not retry
}

void TestQrCode::widgetKeepsPictureWithinTenPixels()
{
    // The picture is a square as wide as the widget's shorter side, and it is redrawn only when
    // that side moves more than 10 px.
    QRWidget widget;
    widget.resize(200, 300);
    QSignalSpy redraw(&widget, &QRWidget::qrRedraw);
    widget.setQRData(QStringLiteral("https://host/x"));
    QCOMPARE(redraw.count(), 1);
    QCOMPARE(widget.getQRImage().size(), QSize(200, 200));
    QCOMPARE(widget.toolTip(), QStringLiteral("https://host/x"));

    // The same text again causes no redraw.
    widget.setQRData(QStringLiteral("https://host/x"));
    QCOMPARE(redraw.count(), 1);

    // The shorter side goes from 200 to 210, a 10 px change, so the picture stays at 200; grab()
    // forces the paint where this is decided.
    widget.resize(210, 400);
    widget.grab();
    QCOMPARE(redraw.count(), 1);
    QCOMPARE(widget.getQRImage().width(), 200);

    // The shorter side goes to 189, an 11 px change, so the picture is redrawn at 189x189.
    widget.resize(400, 189);
    widget.grab();
    QCOMPARE(redraw.count(), 2);
    QCOMPARE(widget.getQRImage().size(), QSize(189, 189));
}

QTEST_MAIN(TestQrCode)
#include "tst_qrcode.moc"
