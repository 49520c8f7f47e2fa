/*
 * Tests PriceWidget, which for enabled WIDGETPRIX slides asks a price page for a picture address,
 * gets the picture through the Controller unless it is already on disk, and writes the names back
 * into the loader's records; on a raspberry4 platform it also burns the picture into the slide's
 * video with ffmpeg. init points classVersion::NOMDEDOMAINE at a local test server and wires the
 * download and HTTP-status signals, saving the domain and PATH that cleanup restores. answerWith
 * adds the price route and the price signals, and run() starts the widget and waits for its timer
 * to stop. The static helpers zoneWidth, zoneHeight and overlayName are tested directly without
 * files.
 */
#include "classversion.h"
#include "controller.h"
#include "playerfileloader.h"
#include "pricewidget.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using Keys = QList<QPair<QString, QString>>;

class TestPriceWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void zoneSize_data();
    void zoneSize();
    void overlayNames_data();
    void overlayNames();

    void twoSlidesWithTheirSizes();
    void answersWithoutPicture_data();
    void answersWithoutPicture();
    void overlayOnPi();
    void failingFfmpeg_data();
    void failingFfmpeg();

private:
    void writePlaylist(const QString &folder, const Keys &keys);
    // One price slide over a video, on a Pi, with its picture already here.
    void preparePiSlide();
    // The server answers each price request with the next address of
    // `answers` (an empty one gets an error text).
    void answerWith(const QStringList &answers);
    void run();
    QByteArray md5(const QString &name) const;
    // Absolute path of a name under the temporary data directory.
    QString data(const QString &name) const { return m_tmp->dataDir() + name; }

    std::unique_ptr<TempDataDir> m_tmp;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<PlayerFileLoader> m_loader;
    std::unique_ptr<PriceWidget> m_widget;
    // Form fields of each price request in arrival order: reference, width, height and serial
    // number.
    QList<QStringList> m_requests;
    // Saved in init and restored in cleanup so later tests see the real domain and PATH.
    QString m_savedDomain;
    QByteArray m_savedPath;
};

void TestPriceWidget::init()
{
    m_savedDomain = classVersion::NOMDEDOMAINE;
    m_savedPath = qgetenv("PATH");
    m_tmp = std::make_unique<TempDataDir>();
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    // chopped(1) drops the last character of the base URL before it becomes the domain.
    classVersion::NOMDEDOMAINE = m_server->baseUrl().chopped(1);
    m_controller = std::make_unique<Controller>();
    m_loader = std::make_unique<PlayerFileLoader>();
    m_widget = std::make_unique<PriceWidget>(m_loader.get());
    // The fixed size from which the expected widths and heights are computed, e.g. a 50 % zone
    // gives 960.
    m_widget->setPlayerSize([] { return QSize(1920, 1080); });
    m_widget->setSerialNumber(QStringLiteral("SN-42"));
    // Download requests go through the Controller, which reports HTTP status back to the widget.
    connect(m_widget.get(), &PriceWidget::signalurltodownload, m_controller.get(), &Controller::signalurltodownload);
    connect(m_controller.get(), &Controller::signalHTTPStatus, m_widget.get(), &PriceWidget::slotSetHTTPStatus);
    m_requests.clear();
}

void TestPriceWidget::cleanup()
{
    // The widget goes first because it was built with a pointer to the loader.
    m_widget.reset();
    m_loader.reset();
    m_controller.reset();
    m_server.reset();
    m_tmp.reset();
    classVersion::NOMDEDOMAINE = m_savedDomain;
    qputenv("PATH", m_savedPath);
}

void TestPriceWidget::writePlaylist(const QString &folder, const Keys &keys)
{
    const QString name = QStringLiteral("VARNELLE/DATA/") + folder + QStringLiteral("/PLAYER.orvik");
    m_tmp->dataFile(name);
    // QVERIFY returns from this helper on the first failed key; QtTest still records the failure.
    for (const auto &pair : keys)
        QVERIFY(setParam(pair.first, pair.second, name));
}

void TestPriceWidget::answerWith(const QStringList &answers)
{
    // The price address is read from SETTINGS.txt, so it must point at the test server.
    m_tmp->writeFile(m_tmp->dataFile("DATA/SETTINGS.txt"),
                     "URL_PRIX=\"" + m_server->baseUrl().toUtf8() + "\"\r\n");
    m_server->route("/Plandeck/", [this, answers](const TestHttpRequest &request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        QStringList fields;
        // Fields are taken in this fixed order so rows of m_requests compare with plain string
        // lists.
        for (const char *key : {"provRef", "provWidth", "provHeight", "numeroSerie"})
            fields << form.queryItemValue(QLatin1String(key));
        // value() gives an empty string past the end of the list, so extra requests get the error
        // text.
        const QString answer = answers.value(m_requests.size());
        m_requests.append(fields);
        if (request.urlQuery().queryItemValue("page") != QLatin1String("getProvImageText") || answer.isEmpty())
            return TestHttpRoute::ok("ERREUR", "text/html");
        // The page's own way of writing the address.
        QByteArray body = "\n\".." + answer.toUtf8() + "\"";
        // Escapes every slash: "/zembo/p1.png" is served as a newline then "..\/zembo\/p1.png" in
        // quotes.
        body.replace("/", "\\/");
        return TestHttpRoute::ok(body, "text/html");
    });
    // The price signals are connected only here, after the route exists.
    connect(m_widget.get(), &PriceWidget::signalNewPrice, m_controller.get(), &Controller::signalNewPrice);
    connect(m_controller.get(), &Controller::signalInfoPrice, m_widget.get(), &PriceWidget::slotInfoPrice);
}

void TestPriceWidget::run()
{
    QVERIFY(m_widget->listWidgetPrix());
    m_widget->start();
    // Waits up to 30 s for the widget's timer to stop, which ends the run; the step must be back
    // at 0.
    QTRY_VERIFY_WITH_TIMEOUT(!m_widget->timer()->isActive(), 30000);
    QCOMPARE(m_widget->step(), 0);
}

QByteArray TestPriceWidget::md5(const QString &name) const
{
    // Hex MD5 of a data file, used to prove the downloaded video is never modified.
    return QCryptographicHash::hash(TempDataDir::readFile(data(name)), QCryptographicHash::Md5).toHex();
}

void TestPriceWidget::zoneSize_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QSize>("player");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("refused");
    // Zones read as four numbers; the third and fourth scale the width and height, e.g. 50 of 1920
    // gives 960.
    QTest::newRow("half width") << "25-0-50-100" << QSize(1920, 1080) << "960" << "1080" << false;
    // 33 of 1000 gives 330 and 33 of 500 gives 165.
    QTest::newRow("rounded down") << "0-0-33-33" << QSize(1000, 500) << "330" << "165" << false;
    // Fewer than four numbers or an empty zone give empty sizes without a refusal.
    QTest::newRow("three numbers") << "0-0-100" << QSize(1920, 1080) << "" << "" << false;
    QTest::newRow("empty") << "" << QSize(1920, 1080) << "" << "" << false;
    // A full zone on the largest int size must give that size back without overflow.
    QTest::newRow("huge player") << "0-0-100-100" << QSize(INT_MAX, INT_MAX) << QString::number(INT_MAX)
                                 << QString::number(INT_MAX) << false;
    // A width too large for an int gives "0", while the height still gives 108.
    QTest::newRow("not a number") << "0-0-99999999999-10" << QSize(1920, 1080) << "0" << "108" << false;
    // Any value above 100 refuses the zone for both sizes.
    QTest::newRow("width above 100") << "0-0-50000000-10" << QSize(1920, 1080) << "" << "" << true;
    QTest::newRow("height above 100") << "0-0-10-101" << QSize(1920, 1080) << "" << "" << true;
    QTest::newRow("position above 100") << "101-0-10-10" << QSize(1920, 1080) << "" << "" << true;
}

void TestPriceWidget::zoneSize()
{
    QFETCH(QString, zone);
    QFETCH(QSize, player);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, refused);
    // ignoreMessage fails the row if the expected debug line is not produced.
    if (refused) {
        // Once for each size asked.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Zone refusee: " + zone));
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Zone refusee: " + zone));
    }
    QCOMPARE(PriceWidget::zoneWidth(zone, player.width()), width);
    QCOMPARE(PriceWidget::zoneHeight(zone, player.height()), height);
}

void TestPriceWidget::overlayNames_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    // Video base name without folders and last suffix, then "_PRIX_", the text's base name, and
    // the video's suffix.
    QTest::newRow("plain") << "VIDEO/clip.mp4" << "TEXT/p1.png" << "clip_PRIX_p1.mp4";
    QTest::newRow("dots kept, folders dropped") << "a/b/c.v1.mov" << "TEXT/x.y.png" << "c.v1_PRIX_x.y.mov";
    // A video without suffix gets "mp4".
    QTest::newRow("no suffix") << "VIDEO/raw" << "TEXT/p.png" << "raw_PRIX_p.mp4";
}

void TestPriceWidget::overlayNames()
{
    QFETCH(QString, video);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(PriceWidget::overlayName(video, text), name);
}

void TestPriceWidget::twoSlidesWithTheirSizes()
{
    // Slide 0 is an image and slide 2 is disabled, so only slide 1 asks for a price, in the second
    // zone.
    writePlaylist("PLAYLIST1", {{"SLIDEENABLE", "ON|ON|OFF"},
                                {"SLIDETYPE", "IMAGE|WIDGETPRIX|WIDGETPRIX"},
                                {"SLIDEDELAY", "5|5|5"},
                                {"NUMEROECRAN", "1|2|1"},
                                {"CONFIGECRAN", "0-0-25-100|25-0-50-100"},
                                {"WIDGETTEXTDEFIL", "|REF-A|REF-OFF"},
                                {"PRIORITE", "Normal"}});
    // A single price slide in zone 0; the test expects it to use the full screen rather than its
    // CONFIGECRAN entry.
    writePlaylist("PLAYLIST2", {{"SLIDEENABLE", "ON"},
                                {"SLIDETYPE", "WIDGETPRIX"},
                                {"SLIDEDELAY", "5"},
                                {"NUMEROECRAN", "0"},
                                {"CONFIGECRAN", "0-0-50-50"},
                                {"PRIORITE", "Normal"}});
    m_loader->listPlayerFiles();
    QCOMPARE(m_loader->records().size(), 2);

    // Only p1 is served; p2 is already on disk, so no request for it may reach the server.
    m_server->route("/zembo/p1.png", TestHttpRoute::ok("PNG1"));
    m_tmp->writeFile(m_tmp->dataFile("VARNELLE/TEXT/p2.png"), "HERE");
    answerWith({"/zembo/p1.png", "/zembo/p2.png"});
    QSignalSpy restarted(m_widget.get(), &PriceWidget::restartPlaylists);
    QSignalSpy ffmpegStarted(m_widget->ffmpegProcess(), &QProcess::started);

    QVERIFY(m_widget->listWidgetPrix());
    // One zone per enabled price slide, in record order.
    QCOMPARE(m_widget->zones(), (QStringList{"25-0-50-100", "0-0-100-100"}));
    m_widget->start();
    QTRY_VERIFY_WITH_TIMEOUT(!m_widget->timer()->isActive(), 30000);

    // One request after the other, each with its zone's size; the disabled slide asks nothing.
    QCOMPARE(m_requests, (QList<QStringList>{{"", "960", "1080", "SN-42"}, {"", "1920", "1080", "SN-42"}}));
    QCOMPARE(TempDataDir::readFile(data("VARNELLE/TEXT/p1.png")), QByteArray("PNG1"));
    QCOMPARE(TempDataDir::readFile(data("VARNELLE/TEXT/p2.png")), QByteArray("HERE"));
    QCOMPARE(m_server->requests("/zembo/p2.png").size(), 0);
    // Record 0 keeps "NULL" for its image slide and gets the downloaded name for its price slide.
    QCOMPARE(m_loader->records().at(0).SLIDENAMETXT, (QStringList{"NULL", "TEXT/p1.png"}));
    QCOMPARE(m_loader->records().at(1).SLIDENAMETXT, QStringList{"TEXT/p2.png"});
    // One restart after all pictures, and no ffmpeg outside the raspberry4 platform.
    QCOMPARE(restarted.count(), 1);
    QCOMPARE(ffmpegStarted.count(), 0); // not a Pi
}

void TestPriceWidget::answersWithoutPicture_data()
{
    QTest::addColumn<QString>("answer");
    // No answer, a name that climbs out of the folder and a bare folder all leave no usable
    // picture.
    QTest::newRow("no answer in time") << "";
    QTest::newRow("climbing name") << "/zembo/..";
    QTest::newRow("folder only") << "/zembo/";
}

void TestPriceWidget::answersWithoutPicture()
{
    QFETCH(QString, answer);
    writePlaylist("PLAYLIST1", {{"SLIDEENABLE", "ON"}, {"SLIDETYPE", "WIDGETPRIX"}, {"SLIDEDELAY", "5"},
                                {"SLIDENAMETXT", "TEXT/old.png"}, {"PRIORITE", "Normal"}});
    m_loader->listPlayerFiles();
    m_widget->setWaitTicks(20);
    answerWith({answer});
    run();
    // A single request is made and the old picture name is replaced by an empty one in both
    // places.
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_widget->textNames(), QStringList{QString()});
    QCOMPARE(m_loader->records().at(0).SLIDENAMETXT, QStringList{QString()});
    // Only the price page was requested, so no download was attempted.
    QCOMPARE(m_server->requests().size(), 1); // the price page only, no download
}

void TestPriceWidget::preparePiSlide()
{
    // On this platform the widget also overlays the price picture onto the slide's video.
    m_tmp->setPlatform(QStringLiteral("raspberry4"));
    // Both slides play the same video; the second one is the price slide to receive the overlay.
    writePlaylist("PLAYLIST1", {{"SLIDEENABLE", "ON|ON"},
                                {"SLIDETYPE", "VIDEO|WIDGETPRIX"},
                                {"SLIDEDELAY", "5|5"},
                                {"SLIDENAMEVIDEO", "VIDEO/clip.mp4|VIDEO/clip.mp4"},
                                {"SLIDENAMETXT", "TEXT/gone.png|"},
                                {"PRIORITE", "Normal"}});
    m_loader->listPlayerFiles();

    // Builds a real one-second 160x120 blue clip, so ffmpeg must be on PATH for these tests.
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-f", "lavfi", "-i", "color=c=blue:size=160x120:duration=1:rate=10", "-pix_fmt",
                "yuv420p", m_tmp->dataFile("VARNELLE/VIDEO/clip.mp4")});
    QVERIFY(make.waitForFinished(30000));
    QCOMPARE(make.exitCode(), 0);
    // A solid red 80x40 label, already in place so the answer needs no download.
    QImage label(80, 40, QImage::Format_ARGB32);
    label.fill(Qt::red);
    QVERIFY(label.save(m_tmp->dataFile("VARNELLE/TEXT/p1.png")));
    answerWith({"/zembo/p1.png"});
}

void TestPriceWidget::overlayOnPi()
{
    preparePiSlide();
    const QByteArray original = md5("VARNELLE/VIDEO/clip.mp4");
    QSignalSpy restarted(m_widget.get(), &PriceWidget::restartPlaylists);
    run();

    // The slide plays a copy with the label burnt in; the download is untouched.
    QCOMPARE(m_loader->records().at(0).SLIDENAMEVIDEO, (QStringList{"VIDEO/clip.mp4", "VIDEO/clip_PRIX_p1.mp4"}));
    QCOMPARE(md5("VARNELLE/VIDEO/clip.mp4"), original);
    // The TEMP folder must be empty afterwards.
    QVERIFY(QDir(data("TEMP")).entryList(QDir::Files).isEmpty());
    QCOMPARE(restarted.count(), 2); // the pictures, then the videos

    // Takes the first frame of the overlaid copy to check the label's pixels.
    QProcess frame;
    frame.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", data("VARNELLE/VIDEO/clip_PRIX_p1.mp4"), "-frames:v",
                                           "1", "-y", data("frame.png")});
    QVERIFY(frame.waitForFinished(30000));
    QCOMPARE(frame.exitCode(), 0);
    const QImage picture(data("frame.png"));
    QCOMPARE(picture.size(), QSize(160, 120));
    // The point at 10,10 must be red from the label and the corner point must stay blue.
    const QColor inside = picture.pixelColor(10, 10);  // under the label
    const QColor outside = picture.pixelColor(150, 110);
    QVERIFY2(inside.red() > 200 && inside.blue() < 60, qPrintable(inside.name()));
    QVERIFY2(outside.blue() > 200 && outside.red() < 60, qPrintable(outside.name()));
}

void TestPriceWidget::failingFfmpeg_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("exits non-zero after a partial file") << true;
    QTest::newRow("cannot be started") << false;
}

void TestPriceWidget::failingFfmpeg()
{
    QFETCH(bool, present);
    preparePiSlide();
    const QByteArray original = md5("VARNELLE/VIDEO/clip.mp4");

    // A folder that either holds a fake ffmpeg or stays empty, placed on PATH after preparePiSlide
    // has used the real one.
    const QString folder = m_tmp->root() + QStringLiteral("/fakeffmpeg");
    QVERIFY(QDir().mkpath(folder));
    if (present) {
        const QString fake = folder + QStringLiteral("/ffmpeg");
        // The fake writes "partial" into its last argument, the output file, then exits with 1.
        m_tmp->writeFile(fake, "#!/bin/sh\nfor a; do last=\"$a\"; done\necho partial > \"$last\"\nexit 1\n");
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Put first on PATH so the fake is found before the real ffmpeg.
        qputenv("PATH", folder.toLocal8Bit() + ':' + m_savedPath);
    } else {
        // PATH holds only the empty folder, so no ffmpeg can be started.
        qputenv("PATH", folder.toLocal8Bit());
    }
    QSignalSpy restarted(m_widget.get(), &PriceWidget::restartPlaylists);
    run();

    // After either failure the slide keeps the original video, which stays unchanged, and no
    // partial copy is left in VIDEO or TEMP.
    QCOMPARE(m_loader->records().at(0).SLIDENAMEVIDEO, (QStringList{"VIDEO/clip.mp4", "VIDEO/clip.mp4"}));
    QCOMPARE(md5("VARNELLE/VIDEO/clip.mp4"), original);
    QCOMPARE(QDir(data("VARNELLE/VIDEO")).entryList(QDir::Files), QStringList{"clip.mp4"});
    QVERIFY(QDir(data("TEMP")).entryList(QDir::Files).isEmpty());
    // Only the picture restart happens, with no second restart for videos.
    QCOMPARE(restarted.count(), 1);
}

QTEST_MAIN(TestPriceWidget)
#include "tst_pricewidget.moc"
