/*
 * Tests the startup helpers. parseStartupArguments turns argv and a product type into
 * StartupArguments, planWindowPlacement merges that with four maker-file values, and
 * applyStartupValues writes the outcome into the global StartupValues. applyFontRatio maps a
 * screen DPI to StartupValues::fontRatio, and startBannerLines builds the first log lines.
 * StartupValues is state shared by every row, so placement and fontRatio reset the fields they
 * touch before or after each check.
 */
#include "startup.h"
#include "startupvalues.h"

#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void placement_data();
    void placement();
    void fontRatio_data();
    void fontRatio();
    void banner();
};

// The rows expect these rules. A second argument of "2" sets fastStart. Exactly seven arguments
// give a geometry from argv[2] to argv[5] and a screen number from a trailing ECRANn. On android
// all arguments are ignored.
void TestStartup::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("productType");
    QTest::addColumn<bool>("fastStart");
    QTest::addColumn<bool>("hasGeometry");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("screen");

    const QStringList seven = {"korvo", "2", "1920", "0", "1280", "720", "ECRAN2"};
    QTest::newRow("program only") << QStringList{"korvo"} << "ubuntu" << false << false << QRect() << 0;
    QTest::newRow("fast start") << QStringList{"korvo", "2"} << "ubuntu" << true << false << QRect() << 0;
    QTest::newRow("other second argument") << QStringList{"korvo", "1"} << "raspbian" << false << false << QRect() << 0;
    QTest::newRow("seven arguments") << seven << "ubuntu" << true << true << QRect(1920, 0, 1280, 720) << 2;
    QTest::newRow("six arguments: no geometry") << QStringList(seven.mid(0, 6)) << "ubuntu" << true << false << QRect() << 0;
    QTest::newRow("android ignores them") << seven << "android" << false << false << QRect() << 0;
    // Lowercase ecran3 leaves the screen at 0, but the geometry still applies.
    QTest::newRow("ECRAN is case-sensitive")
        << QStringList{"korvo", "0", "1", "2", "3", "4", "ecran3"} << "windows" << false << true << QRect(1, 2, 3, 4) << 0;
    // A field that is not a number counts as 0 and does not cancel the geometry: "x" gives
    // QRect(0, 2, 3, 4).
    QTest::newRow("not numbers") << QStringList{"korvo", "0", "x", "2", "3", "4", "ECRANx"} << "ubuntu" << false << true
                                 << QRect(0, 2, 3, 4) << 0;
}

void TestStartup::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, productType);
    QFETCH(bool, fastStart);
    QFETCH(bool, hasGeometry);
    QFETCH(QRect, geometry);
    QFETCH(int, screen);

    const StartupArguments parsed = parseStartupArguments(args, productType);
    QCOMPARE(parsed.fastStart, fastStart);
    QCOMPARE(parsed.hasGeometry, hasGeometry);
    // Geometry is compared only when a row expects one, since the other rows pass an empty QRect.
    if (hasGeometry)
        QCOMPARE(parsed.geometry, geometry);
    QCOMPARE(parsed.screenNumber, screen);
}

// A maker value of -1 means unset. The maker geometry wins only when all four values are set; a
// single -1 falls back to the argv geometry. The screen number comes from argv in every row.
void TestStartup::placement_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("maker"); // MOVEX, MOVEY, SCREENW, SCREENH
    QTest::addColumn<bool>("apply");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("windowX");
    QTest::addColumn<int>("screen");

    const QStringList seven = {"korvo", "0", "1920", "10", "1280", "720", "ECRAN2"};
    const QStringList unset = {"-1", "-1", "-1", "-1"};
    QTest::newRow("nothing") << QStringList{"korvo"} << unset << false << QRect() << 0 << 0;
    QTest::newRow("command line") << seven << unset << true << QRect(1920, 10, 1280, 720) << 1920 << 2;
    QTest::newRow("maker file wins") << seven << QStringList{"5", "6", "700", "800"} << true
                                     << QRect(5, 6, 700, 800) << 5 << 2;
    QTest::newRow("maker file alone") << QStringList{"korvo"} << QStringList{"5", "6", "700", "800"} << true
                                      << QRect(5, 6, 700, 800) << 5 << 0;
    QTest::newRow("one maker value unset") << seven << QStringList{"5", "6", "-1", "800"} << true
                                           << QRect(1920, 10, 1280, 720) << 1920 << 2;
}

void TestStartup::placement()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, maker);
    QFETCH(bool, apply);
    QFETCH(QRect, geometry);
    QFETCH(int, windowX);
    QFETCH(int, screen);

    // The "nothing" row expects windowX 0, so a value left over from an earlier row would fail it.
    StartupValues::windowX = 0;
    StartupValues::screenNumber = 0;
    const StartupArguments parsed = parseStartupArguments(args, QStringLiteral("ubuntu"));
    const WindowPlacement placement = planWindowPlacement(parsed, maker.at(0), maker.at(1), maker.at(2), maker.at(3));
    QCOMPARE(placement.apply, apply);
    if (apply)
        QCOMPARE(placement.geometry, geometry);
    applyStartupValues(parsed, placement);
    QCOMPARE(StartupValues::windowX, windowX);
    QCOMPARE(StartupValues::screenNumber, screen);
    // Reset again so later test functions start from screen 0.
    StartupValues::screenNumber = 0;
}

// The ubuntu DPI is truncated first, so 72.9 gives 72 and then 1.7. From 73 to 108 the ratio is
// 1.0; 109 and 120 give 1.1, and 144 gives 1.2. From 145 to 168 it is 1.3, and 169 and 192 go back
// to 1.0.
void TestStartup::fontRatio_data()
{
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<double>("ratio");

    QTest::newRow("72") << qreal(72) << 1.7;
    QTest::newRow("72.9 truncates") << qreal(72.9) << 1.7;
    QTest::newRow("73") << qreal(73) << 1.0;
    QTest::newRow("96") << qreal(96) << 1.0;
    QTest::newRow("108") << qreal(108) << 1.0;
    QTest::newRow("109") << qreal(109) << 1.1;
    QTest::newRow("120") << qreal(120) << 1.1;
    QTest::newRow("144") << qreal(144) << 1.2;
    QTest::newRow("145") << qreal(145) << 1.3;
    QTest::newRow("168") << qreal(168) << 1.3;
    QTest::newRow("169") << qreal(169) << 1.0;
    QTest::newRow("192") << qreal(192) << 1.0;
}

void TestStartup::fontRatio()
{
    QFETCH(qreal, dpi);
    QFETCH(double, ratio);
    applyFontRatio(dpi, QStringLiteral("ubuntu"));
    // QCOMPARE on doubles is a fuzzy compare, so 1.1 matches even if it is computed rather than
    // stored exactly.
    QCOMPARE(StartupValues::fontRatio, ratio);
    // fontRatio is shared state; putting it back to 1.0 keeps the next row from starting from this
    // row's result.
    StartupValues::fontRatio = 1.0;
}

void TestStartup::banner()
{
    // Expected lines: the first starts with a newline and names the maker file, followed by its
    // path, the SystemTrayTime value, argc and one line per argument.
    QCOMPARE(startBannerLines("/home/ZEMBO/MAKER.orvik", "0", {"korvo", "2"}),
             QStringList({"\n# START KORVO /home/ZEMBO/MAKER.orvik", "Chemin du MAKER:/home/ZEMBO/MAKER.orvik",
                          "SystemTrayTime=0", "main-->argc: 2", "main-->args: korvo", "main-->args: 2"}));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
