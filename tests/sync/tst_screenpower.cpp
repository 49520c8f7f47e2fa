/*
 * Tests ScreenPower's StartHdmi and StopHdmi. Each call shows a cover label when the screen goes
 * off and hides it when it comes on. Then, by platform, it sends commands through SystemCommands
 * or pipes a CEC command through a separate QProcess. Under X the three xrandr outputs are
 * switched, and on Pi platforms FakeBin programs record the tool calls. A channel flag decides
 * whether stop and start are written as plain event lines or as tagged entries. Brand, model and
 * platform are set per test, and cleanup restores brand and model.
 */
#include "classversion.h"
#include "clock.h"
#include "datapath.h"
#include "fakebin.h"
#include "screenpower.h"
#include "systemcommands.h"
#include "tempdatadir.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class TestScreenPower : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void xrandrUnderX_data();
    void xrandrUnderX();
    void piPlatforms_data();
    void piPlatforms();
    void stopEventFollowsTheChannel();
    void otherPlatformsOnlyMoveTheCover();

private:
    QScopedPointer<TempDataDir> m_data;
    QScopedPointer<FakeBin> m_fake;
    QScopedPointer<SystemCommands> m_commands;
    QScopedPointer<QProcess> m_cec;
    QScopedPointer<QLabel> m_cover;
    QScopedPointer<ScreenPower> m_power;
    // SystemCommands reads this through the lambda set in init, so a test can flip the channel
    // midway.
    bool m_webSocketUp = false;
    QString m_savedBrand, m_savedModel;
};

void TestScreenPower::init()
{
    m_data.reset(new TempDataDir(QStringLiteral("ubuntu")));
    m_fake.reset(new FakeBin);
    m_commands.reset(new SystemCommands);
    m_webSocketUp = false;
    m_commands->setWebSocketUp([this] { return m_webSocketUp; });
    m_cec.reset(new QProcess);
    // Merged channels give the CEC pipeline's output and errors back as one stream.
    m_cec->setProcessChannelMode(QProcess::MergedChannels);
    m_cover.reset(new QLabel);
    // ScreenPower gets the command runner, the CEC process and the cover; cleanup destroys it
    // before any of the three.
    m_power.reset(new ScreenPower(m_commands.data(), m_cec.data(), m_cover.data()));
    m_savedBrand = classVersion::MARQUE;
    m_savedModel = classVersion::MODEL;
    // This date gives the QEvents-24-05-17.txt name used in stopEventFollowsTheChannel.
    korvo::setClock(QDateTime(QDate(2024, 5, 17), QTime(22, 0, 0)));
}

void TestScreenPower::cleanup()
{
    m_power.reset();
    // Destroying a running QProcess kills it with a warning, so a CEC command gets up to 5 s to
    // finish first.
    if (m_cec->state() != QProcess::NotRunning)
        m_cec->waitForFinished(5000);
    m_cec.reset();
    m_cover.reset();
    m_commands.reset();
    classVersion::MARQUE = m_savedBrand;
    classVersion::MODEL = m_savedModel;
    m_fake.reset();
    m_data.reset();
}

void TestScreenPower::xrandrUnderX_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("off") << false << "KORVO" << "Pro"
                         << QStringList{"xrandr --output DP-1 --off", "xrandr --output HDMI-1 --off",
                                        "xrandr --output HDMI-2 --off"};
    QTest::newRow("on") << true << "KORVO" << "Pro"
                        << QStringList{"xrandr --output DP-1 --auto", "xrandr --output HDMI-1 --auto",
                                       "xrandr --output HDMI-2 --auto"};
    QTest::newRow("on, mirrored screen") << true << "LUMEO" << "Quendril"
                                         << QStringList{"xrandr --output DP-1 --auto",
                                                        "xrandr --output HDMI-1 --auto --reflect x",
                                                        "xrandr --output HDMI-2 --auto"};
}

void TestScreenPower::xrandrUnderX()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("xrandr needs an X display: run under xvfb-run");
    QFETCH(bool, on);
    QFETCH(QString, brand);
    QFETCH(QString, model);
    QFETCH(QStringList, commands);
    classVersion::MARQUE = brand;
    classVersion::MODEL = model;
    // The cover starts in the opposite state, so the call must move it.
    m_cover->setVisible(on);

    QSignalSpy finished(m_commands.data(), &SystemCommands::commandFinished);
    QVERIFY(on ? m_power->StartHdmi() : m_power->StopHdmi());
    QCOMPARE(m_cover->isVisible(), !on);
    // Three commands, one per output, each reported by commandFinished with command, exit code and
    // output text.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 20000);
    QStringList ran;
    for (const QList<QVariant> &end : finished) {
        ran << end.at(0).toString();
        // The real xrandr answered: the virtual screen has none of these outputs.
        QCOMPARE(end.at(1).toInt(), 0);
        QVERIFY2(end.at(2).toString().contains(QStringLiteral("not found")), qPrintable(end.at(2).toString()));
    }
    // The commands run side by side, so the order is compared after sorting.
    ran.sort();
    commands.sort();
    QCOMPARE(ran, commands);
}

void TestScreenPower::piPlatforms_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("calls");

    // raspbian uses tvservice -p or -o; the Pi 3 and Pi 4 platforms send CEC and switch
    // display_power to 1 or 0.
    QTest::newRow("raspbian on") << "raspbian" << true << QStringList{"tvservice -p"};
    QTest::newRow("raspbian off") << "raspbian" << false << QStringList{"tvservice -o"};
    QTest::newRow("raspberry4 on") << "raspberry4" << true
                                   << QStringList{"cec-client -s", "vcgencmd display_power 1"};
    QTest::newRow("raspberry3 off") << "raspberry3" << false
                                    << QStringList{"cec-client -s", "vcgencmd display_power 0"};
}

void TestScreenPower::piPlatforms()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(bool, on);
    QFETCH(QStringList, calls);
    m_data->setPlatform(platform);
    // The firmware's tool stands at its system path on the device.
    QVERIFY(QFile::link(FakeBin::folder() + QStringLiteral("/fake-program"),
                        m_data->systemFile(QStringLiteral("/opt/vc/bin/tvservice"))));

    QVERIFY(on ? m_power->StartHdmi() : m_power->StopHdmi());
    QCOMPARE(m_cover->isVisible(), !on);
    // Waits for the expected number of calls, then compares them sorted, since they may land in
    // any order.
    QTRY_COMPARE(m_fake->calls().size(), calls.size());
    QStringList seen = m_fake->calls();
    seen.sort();
    QCOMPARE(seen, calls);
    // On Pi 3 and Pi 4 the CEC process's second argument is the shell pipeline, with on or standby
    // for address 0.0.0.0.
    if (platform != QLatin1String("raspbian"))
        QCOMPARE(m_cec->arguments().value(1), on ? QStringLiteral("echo 'on 0.0.0.0' | cec-client -s")
                                                 : QStringLiteral("echo 'standby 0.0.0.0' | cec-client -s"));
}

void TestScreenPower::stopEventFollowsTheChannel()
{
    m_data->setPlatform(QStringLiteral("windows"));
    const QString events = m_data->dataFile(QStringLiteral("DATA/LOG/Events.orvik"));
    const QString eventFile = dataPath(QStringLiteral("QEvents-24-05-17.txt"));
    // Channel down: stop is written to Events.orvik as a plain line.
    m_power->StopHdmi();
    QVERIFY(TempDataDir::readFile(events).contains("Déclenchement STOPHDMI"));
    m_power->StartHdmi(); // no plain line for the screen coming on
    QVERIFY(!TempDataDir::readFile(events).contains("START"));

    // Channel up: stop and start both go as tagged entries to the dated QEvents file.
    m_webSocketUp = true;
    m_power->StopHdmi();
    m_power->StartHdmi();
    const QByteArray tags = TempDataDir::readFile(eventFile);
    QVERIFY(tags.contains("[STOP HDMI]"));
    QVERIFY(tags.contains("[START HDMI]"));
}

void TestScreenPower::otherPlatformsOnlyMoveTheCover()
{
    m_data->setPlatform(QStringLiteral("android"));
    QVERIFY(m_power->StopHdmi());
    QVERIFY(m_cover->isVisible());
    QVERIFY(m_power->StartHdmi());
    QVERIFY(!m_cover->isVisible());
    // No process started under SystemCommands, and the CEC process never ran.
    QVERIFY(m_commands->findChildren<QProcess *>().isEmpty());
    QCOMPARE(m_cec->state(), QProcess::NotRunning);
}

QTEST_MAIN(TestScreenPower)
#include "tst_screenpower.moc"
