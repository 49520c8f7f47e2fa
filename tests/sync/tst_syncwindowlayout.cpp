/*
 * Checks SyncWindowLayout::forWindow against fixed tables: for each window size, fifteen derived
 * sizes are compared in the order the column comment lists. The rows show that each dimension
 * above 8000 falls back to a default on its own, that base is the smaller window side, and that
 * the icon and font sizes scale from that base.
 */
#include "syncwindowlayout.h"

#include <QtTest>

class TestSyncWindowLayout : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
};

void TestSyncWindowLayout::sizes_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // width, height, picture box, base, settings, factory, status icon, serial font, loading side,
    // status, version, log, message and device fonts
    QTest::addColumn<QList<int>>("expected");
    // Base is the smaller side (1080); the settings icon is base/8 = 135 and the factory icon is
    // base/20 = 54.
    QTest::newRow("1920x1080") << 1920 << 1080 << QList<int>{1920, 1080, 384, 216, 1080, 135, 54, 90, 54, 192, 10, 21, 14, 32, 32};
    // Portrait gives different picture and loading sizes than landscape, but the same base and
    // icons, since base is still 1080.
    QTest::newRow("portrait") << 1080 << 1920 << QList<int>{1080, 1920, 360, 640, 1080, 135, 54, 90, 54, 180, 10, 21, 14, 32, 32};
    // Both sides over the limit give exactly the 1920x1080 row.
    QTest::newRow("too large") << 9000 << 9000 << QList<int>{1920, 1080, 384, 216, 1080, 135, 54, 90, 54, 192, 10, 21, 14, 32, 32};
    // The width of 8000 is kept, while the height of 8001 falls back to 1080, so the limit is
    // inclusive and applies to each side on its own.
    QTest::newRow("8000 kept, 8001 not") << 8000 << 8001 << QList<int>{8000, 1080, 1600, 216, 1080, 135, 54, 90, 54, 800, 10, 21, 14, 32, 32};
    // base = 700, so the settings icon is 700/8 = 87.5, truncated to 87.
    QTest::newRow("square") << 700 << 700 << QList<int>{700, 700, 140, 140, 700, 87, 35, 58, 35, 70, 7, 14, 9, 21, 21};
}

void TestSyncWindowLayout::sizes()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QList<int>, expected);
    const SyncWindowLayout l = SyncWindowLayout::forWindow(w, h);
    // The fields are listed in the same order as the expected column, so one QList comparison
    // covers all fifteen.
    QCOMPARE((QList<int>{l.width, l.height, l.pictureWidth, l.pictureHeight, l.base, l.settingsIcon, l.factoryIcon,
                         l.statusIcon, l.serialFont, l.loadingSide, l.statusFont, l.versionFont, l.logFont,
                         l.messageFont, l.deviceFont}),
             expected);
}

QTEST_APPLESS_MAIN(TestSyncWindowLayout)
#include "tst_syncwindowlayout.moc"
