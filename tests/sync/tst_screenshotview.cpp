/*
 * Drives the screenshot view through its capture, halving, delivery and upload paths, with the
 * capture tool replaced by fake scripts that copy a prepared 200×100 picture. init builds a fresh
 * temporary device, the call logger and the fake programs for each case, and saves the server
 * domain; cleanup restores that domain and releases the fixtures in reverse order of creation.
 * Each case starts a request with startScreenShot, then polls signals, files, the step index and
 * isRunning until the asynchronous steps settle. Cases started with 1 expect signalFileImage,
 * while cases started with 0 expect a request on the upload route.
 */
#include "api_screenshot_view.h"
#include "classversion.h"
#include "controller.h"
#include "fakebin.h"
#include "fakeprograms.h"
#include "logcatcher.h"
#include "settings.h"
#include "tempdatadir.h"
#include "testhttpserver.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestScreenshotView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void handsBackAHalvedPicture();
    void failedCapturesDeliverNothing_data();
    void failedCapturesDeliverNothing();
    void hungCaptureDoesNotBlockTheNext();
    void androidAsksTheMainWindow();
    void uploadGoesToTheCurrentDeviceFolder();
    void failedUploadEndsTheRequest();
    void readyWhenScrotIsInstalled();
    void boxFileBrandAndModelUpdatedNeverMade();
    void realScrotUnderX();

private:
    void writeBox(const QString &account, const QString &serial);
    void addCaptureTool(const QString &name, const QString &tail);
    QString data(const QString &name) const { return m_device->dataDir() + name; }

    std::unique_ptr<TempDataDir> m_device;
    std::unique_ptr<FakeBin> m_log;
    std::unique_ptr<FakePrograms> m_fakes;
    QString m_capture; // the picture the fake tools "capture"
    // Domain saved in init, since some cases point the static NOMDEDOMAINE at a local test server
    // and it must be put back after each case.
    QString m_domain;
};

void TestScreenshotView::init()
{
    m_device = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
    m_log = std::make_unique<FakeBin>();
    m_fakes = std::make_unique<FakePrograms>();
    m_capture = m_device->root() + "/capture.png";
    // 200×100 so that the expected halved output is 100×50.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(m_capture));
    m_domain = classVersion::NOMDEDOMAINE;
}

void TestScreenshotView::cleanup()
{
    // The domain is restored before the fixtures go, so a failing case cannot leak its test server
    // address into the next one.
    classVersion::NOMDEDOMAINE = m_domain;
    m_fakes.reset();
    m_log.reset();
    m_device.reset();
}

void TestScreenshotView::writeBox(const QString &account, const QString &serial)
{
    m_device->dataFile("DATA/BOX.orvik");
    QVERIFY(writeParamFileCrypt({{"MARQUE", "ACCOUNT", "NUMEROSERIE"}, {classVersion::Marque(), account, serial}},
                                "DATA/BOX.orvik"));
}

// raspi2png --pngname FILE --compression 2: the file is the second argument.
void TestScreenshotView::addCaptureTool(const QString &name, const QString &tail)
{
    // The tail runs after the copy, so the tail decides the exit status the view sees.
    m_fakes->addScript(name, QStringLiteral("cp '%1' \"$2\"\n%2").arg(m_capture, tail));
}

void TestScreenshotView::handsBackAHalvedPicture()
{
    addCaptureTool("raspi2png", "exit 0\n");
    API_SCREENSHOT_VIEW view;
    QSignalSpy images(&view, &API_SCREENSHOT_VIEW::signalFileImage);
    view.setScreenSize(200, 100);
    view.startScreenShot(1);
    QTRY_COMPARE(images.count(), 1);
    // Delivery hands over the path of the halved JPEG, while filename() still names the full-size
    // PNG.
    QCOMPARE(images.at(0).at(0).toString(), data("Screen.jpg"));
    const QImage half(data("Screen.jpg"));
    // 200×100 halved on each side gives 100×50.
    QCOMPARE(half.size(), QSize(100, 50));
    QCOMPARE(view.filename(), data("Screen.png"));
    QVERIFY(m_log->calls().contains("raspi2png --pngname " + data("Screen.png") + " --compression 2"));
    // Waiting for the request to end and counting again shows that no second picture is delivered.
    QTRY_VERIFY(!view.isRunning());
    QCOMPARE(images.count(), 1);
}

void TestScreenshotView::failedCapturesDeliverNothing_data()
{
    QTest::addColumn<QString>("tool");
    // The case replaces %1 with the prepared picture's path, so this row writes a valid picture
    // and still fails.
    QTest::newRow("non-zero exit after writing a picture") << "cp '%1' \"$2\"\nexit 1\n";
    QTest::newRow("exit 0 without a picture") << "exit 0\n";
    // An empty string adds no script, so no capture tool exists at all.
    QTest::newRow("tool missing") << QString();
}

// Pictures of an earlier request are never delivered for a new one.
void TestScreenshotView::failedCapturesDeliverNothing()
{
    QFETCH(QString, tool);
    if (!tool.isEmpty())
        m_fakes->addScript("raspi2png", QString(tool).replace("%1", m_capture));
    // Leftovers of an earlier request: a stale PNG and a valid JPEG that must not be handed out.
    m_device->writeFile(data("Screen.png"), "stale");
    QImage(10, 10, QImage::Format_RGB32).save(data("Screen.jpg"));
    API_SCREENSHOT_VIEW view;
    QSignalSpy images(&view, &API_SCREENSHOT_VIEW::signalFileImage);
    view.startScreenShot(1);
    // Waits for step 2 or later so that the capture step has been entered before the outcome is
    // judged.
    QTRY_VERIFY(view.indiceScreenShot() >= 2);
    QTRY_VERIFY(!view.isRunning());
    QCOMPARE(images.count(), 0);
    // The old JPEG is removed, not merely left unsent.
    QVERIFY(!QFile::exists(data("Screen.jpg")));
}

void TestScreenshotView::hungCaptureDoesNotBlockTheNext()
{
    // exec makes the sleeping program the capture process itself, so stopping that process also
    // stops the sleep.
    m_fakes->addScript("raspi2png", "exec sleep 60\n");
    API_SCREENSHOT_VIEW view;
    // A 300 ms limit against a 60 s sleep forces the capture to be cut.
    view.m_captureLimitMs = 300;
    QSignalSpy images(&view, &API_SCREENSHOT_VIEW::signalFileImage);
    // The capture step lasts only the capture limit, too short to be polled
    // on a busy machine: the step log records that it was reached.
    LogCatcher log;
    view.startScreenShot(1);
    QTRY_VERIFY(!view.isRunning());
    QVERIFY2(log.contains(QStringLiteral("indiceScreenShot:2")), qPrintable(log.messages().join('\n')));
    QVERIFY(log.contains(QStringLiteral("ScreenShotView: capture trop longue, arrêtée")));
    QCOMPARE(view.captureProcess()->state(), QProcess::NotRunning);
    QCOMPARE(images.count(), 0);

    // A capture that ends is never cut, however busy the machine.
    view.m_captureLimitMs = 30000;
    addCaptureTool("raspi2png", "exit 0\n");
    view.startScreenShot(1);
    // Up to 30 s for delivery, matching the raised limit, so a slow machine still finishes the
    // capture.
    QTRY_COMPARE_WITH_TIMEOUT(images.count(), 1, 30000);
}

void TestScreenshotView::androidAsksTheMainWindow()
{
    // On android no tool runs; the view asks for the picture through signalScreenShot instead.
    m_device->setPlatform("android");
    API_SCREENSHOT_VIEW view;
    // As the main window does: renders itself into the file it is given.
    connect(&view, &API_SCREENSHOT_VIEW::signalScreenShot, this,
            [this](const QString &file) { QFile::copy(m_capture, file); });
    QSignalSpy asked(&view, &API_SCREENSHOT_VIEW::signalScreenShot);
    QSignalSpy images(&view, &API_SCREENSHOT_VIEW::signalFileImage);
    view.startScreenShot(1);
    QTRY_COMPARE(images.count(), 1);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), data("Screen.png"));
    QCOMPARE(QImage(data("Screen.jpg")).size(), QSize(100, 50));
}

void TestScreenshotView::uploadGoesToTheCurrentDeviceFolder()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("/zembo/upload.php", TestHttpRoute::ok("OK"));
    classVersion::NOMDEDOMAINE = server.baseUrl();
    addCaptureTool("raspi2png", "exit 0\n");
    writeBox("ACME", "K0001");
    API_SCREENSHOT_VIEW view;
    // Paired with another account and serial after the start.
    writeBox("SHOP", "K0042");
    view.startScreenShot(0);
    QTRY_COMPARE(server.requests("/zembo/upload.php").size(), 1);
    const TestHttpRequest request = server.requests("/zembo/upload.php").first();
    // Upload_Path is qo_<account>/<serial>/ taken from the box as rewritten after construction, so
    // the view reads the box when it uploads.
    QCOMPARE(request.urlQuery().queryItemValue("Upload_Path"), QString("qo_SHOP/K0042/"));
    const QList<TestMultipartPart> parts = request.parts();
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first().fileName, QByteArray("Screen.jpg"));
    QCOMPARE(QImage::fromData(parts.first().body).size(), QSize(100, 50));
    QTRY_VERIFY(!view.isRunning());
    // 2 marks a finished upload; the failing case below expects 3.
    QCOMPARE(view.transferFlags().m_FLAG_FichierEnvoye, 2);
}

void TestScreenshotView::failedUploadEndsTheRequest()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("/zembo/upload.php", TestHttpRoute::statusOnly(500));
    classVersion::NOMDEDOMAINE = server.baseUrl();
    addCaptureTool("raspi2png", "exit 0\n");
    writeBox("SHOP", "K0042");
    API_SCREENSHOT_VIEW view;
    // A 60 s end pause is longer than QTRY_VERIFY's default 5 s wait, so the request ending in
    // time shows that a failed upload does not go through that pause.
    view.m_endPauseMs = 60000;
    view.startScreenShot(0);
    QTRY_VERIFY(!view.isRunning());
    QCOMPARE(view.transferFlags().m_FLAG_FichierEnvoye, 3);
    // 110 is the step index the failed upload leaves behind.
    QCOMPARE(view.indiceScreenShot(), 110);
}

void TestScreenshotView::readyWhenScrotIsInstalled()
{
    m_device->writeFile(m_device->systemFile("/usr/bin/scrot"), "");
    API_SCREENSHOT_VIEW view;
    QSignalSpy readyChanged(&view, &API_SCREENSHOT_VIEW::readyChanged);
    // ready is false right after construction and turns true later with a single readyChanged, so
    // the check completes after the constructor returns.
    QVERIFY(!view.ready());
    QTRY_COMPARE(readyChanged.count(), 1);
    QVERIFY(view.ready());
}

void TestScreenshotView::boxFileBrandAndModelUpdatedNeverMade()
{
    {
        API_SCREENSHOT_VIEW view;
        // A view built with no box file does not create one.
        QVERIFY(!QFileInfo::exists(data("DATA/BOX.orvik")));
    }
    m_device->dataFile("DATA/BOX.orvik");
    QVERIFY(writeParamFileCrypt({{"MARQUE", "NUMEROSERIE"}, {"OLD", "K0042"}}, "DATA/BOX.orvik"));
    API_SCREENSHOT_VIEW view;
    // Building the view rewrites the brand and adds the model from classVersion, while the serial
    // is kept.
    QCOMPARE(getParamCrypt("MARQUE", "DATA/BOX.orvik"), classVersion::Marque());
    QCOMPARE(getParamCrypt("MODELE", "DATA/BOX.orvik"), classVersion::Model());
    QCOMPARE(getParamCrypt("NUMEROSERIE", "DATA/BOX.orvik"), QStringLiteral("K0042"));
}

// On a Linux PC the capture tool is the real scrot.
void TestScreenshotView::realScrotUnderX()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (run under xvfb-run)");
    if (QStandardPaths::findExecutable("scrot").isEmpty())
        QSKIP("scrot is not installed (scripts/setup installs it)");
    m_device->setPlatform("ubuntu");
    API_SCREENSHOT_VIEW view;
    QSignalSpy images(&view, &API_SCREENSHOT_VIEW::signalFileImage);
    view.startScreenShot(1);
    QTRY_COMPARE_WITH_TIMEOUT(images.count(), 1, 15000);
    const QImage capture(data("Screen.png"));
    QVERIFY(!capture.isNull());
    // Whatever the display's size is, the JPEG is half of the captured PNG.
    QCOMPARE(QImage(data("Screen.jpg")).size(), capture.size() / 2);
}

QTEST_MAIN(TestScreenshotView)
#include "tst_screenshotview.moc"
