/*
 * Checks windowModeFor against a table of platforms and tray times. Each row names a platform and
 * a tray time and gives the four flags the returned WindowMode must carry, which the test compares
 * one by one.
 */
#include "windowmode.h"

#include <QtTest>

class TestWindowMode : public QObject
{
    Q_OBJECT

private slots:
    void modeFollowsThePlatform_data();
    void modeFollowsThePlatform();
};

void TestWindowMode::modeFollowsThePlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("trayTime");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("trayMinimised");
    QTest::addColumn<bool>("showNormal");
    QTest::addColumn<bool>("fullHd");
    QTest::newRow("ubuntu") << "ubuntu" << "30" << true << false << true << false;
    QTest::newRow("windows, no tray") << "windows" << "0" << true << false << true << false;
    QTest::newRow("windows, tray off") << "windows" << "-1" << true << false << true << false;
    // Tray minimising is expected only on windows with a positive tray time; "0" and "-1" leave it
    // off. Only the hawk display row expects fullHd.
    QTest::newRow("windows, tray") << "windows" << "30" << true << true << true << false;
    QTest::newRow("hawk display") << "dedevuvuz-stft-hawk" << "30" << true << false << true << true;
    // Full screen.
    QTest::newRow("raspbian") << "raspbian" << "30" << false << false << false << false;
    QTest::newRow("android") << "android" << "30" << false << false << false << false;
}

void TestWindowMode::modeFollowsThePlatform()
{
    QFETCH(QString, platform);
    QFETCH(QString, trayTime);
    // The platform name is passed as both of the first two arguments.
    const WindowMode mode = windowModeFor(platform, platform, trayTime);
    QTEST(mode.maximised, "maximised");
    QTEST(mode.trayMinimised, "trayMinimised");
    QTEST(mode.showNormal, "showNormal");
    QTEST(mode.fullHd, "fullHd");
}

QTEST_MAIN(TestWindowMode)
#include "tst_windowmode.moc"
