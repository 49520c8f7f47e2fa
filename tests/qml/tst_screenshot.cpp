#include "screenfixture.h"

#include "tempdatadir.h"

#include <QDir>
#include <QQuickItem>
#include <QtTest>

// The player page as the audience sees it: two zones rendered under X.
class TestScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void twoZonesShowPictureAndScrollingText();
};

// Share of the pixels of `area` that differ from black.
static double litShare(const QImage &image, const QRect &area)
{
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) > 24)
                ++lit;
        }
    }
    return double(lit) / (area.width() * area.height());
}

void TestScreenshot::twoZonesShowPictureAndScrollingText()
{
    TempDataDir data(QStringLiteral("ubuntu"));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(230, 120, 30));
    const QString path = data.dataFile(QStringLiteral("VARNELLE/IMAGE/orange.png"));
    QVERIFY(picture.save(path));

    ScreenView screen("import QtQuick 2.15\nEcranPrincipal {}\n",
                      {{QStringLiteral("urlAttente"), QString()}, {QStringLiteral("systemProduct"), "ubuntu"}},
                      QSize(800, 450));
    QVERIFY2(screen.root(), qPrintable(screen.errors()));
    screen.call("showLocalSizeEcran", {"0", "800", "450", QStringList{"0-0-50-100", "50-0-50-100"}, "TALVO",
                                       "PLAYER", "NON", "NON"});
    screen.call("showLocalTextEcran2", {QStringList{"WIDGETTEXT"}, QStringList{"BIENVENUE A TOUS"},
                                        QStringList{"#FFFF00"}, QStringList{"#203080"}});
    screen.call("showLocalMediaEcran1V2", {QStringList{"ON"}, QStringList{"IMAGE"}, QStringList{"30"}, QStringList{""},
                                           QStringList{QUrl::fromLocalFile(path).toString()}, QStringList{"100"},
                                           QStringList{""}, QStringList{"image"}});
    screen.call("showLocalMediaEcran2V2", {QStringList{"ON"}, QStringList{"WIDGETTEXT"}, QStringList{"30"},
                                           QStringList{""}, QStringList{""}, QStringList{"100"}, QStringList{""},
                                           QStringList{"texte"}});
    screen.call("showNextMediaEcran1");
    screen.call("showNextMediaEcran2");
    QObject *zone2 = screen.child(QStringLiteral("ecran2"));
    QTRY_COMPARE(screen.child(QStringLiteral("myImage"))->property("status").toInt(), 1); // Image.Ready
    QTRY_COMPARE(screen.child(QStringLiteral("textLayer"), zone2)->property("opacity").toReal(), 1.0);
    // The zones fade in on the page's own pace: wait until the window shows
    // the picture and the text band, however slowly it is drawn.
    const auto drawn = [&] {
        const QImage shot = screen.view().grabWindow();
        return QColor(shot.pixel(200, 225)).red() > 200 && litShare(shot, QRect(400, 0, 400, 450)) > 0.9;
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(), 20000);

    const QImage shot = screen.view().grabWindow();
    QCOMPARE(shot.size(), QSize(800, 450));
    const QString dir = qEnvironmentVariable("KORVO_SCREEN_SHOTS", QDir::tempPath());
    QVERIFY(shot.save(dir + QStringLiteral("/player-two-zones.png")));

    // Zone 1: the orange picture, kept in proportion in the middle of its half.
    QCOMPARE(QColor(shot.pixel(200, 225)).red() > 200 && QColor(shot.pixel(200, 225)).blue() < 80, true);
    QVERIFY(litShare(shot, QRect(0, 0, 400, 450)) > 0.5);
    // Zone 2: the text band's blue background with the yellow text moving over it.
    QVERIFY(litShare(shot, QRect(400, 0, 400, 450)) > 0.9);
    // The text moves across its band and can lie between two passes at any
    // one moment: wait for a picture that shows it.
    const auto showsYellowText = [&] {
        const QImage now = screen.view().grabWindow();
        for (int x = 400; x < 800; ++x) {
            for (int y = 0; y < 450; y += 3) {
                const QColor c(now.pixel(x, y));
                if (c.red() > 200 && c.green() > 200 && c.blue() < 100)
                    return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(showsYellowText(), 20000);
}

int main(int argc, char **argv)
{
    TestScreenshot test;
    return runScreenTest(argc, argv, &test);
}

#include "tst_screenshot.moc"
