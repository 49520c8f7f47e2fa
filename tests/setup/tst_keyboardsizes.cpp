/*
 * Builds the letter or digit keyboard dialog inside a temporary data folder set up for one
 * platform, then checks its size, frame, focus and fonts against table rows. makeKeyboard picks
 * the dialog class from the "which" column, so every row runs once for each keyboard. sizes()
 * checks the minimum size, the frameless flag, the focus policies and the backdrop pixmap. fonts()
 * sets the shared static StartupValues::fontRatio only while the dialog is built and restores it
 * before checking, so it relies on the fonts being fixed at construction.
 */
#include "classclavier.h"
#include "numclavier.h"
#include "startupvalues.h"
#include "tempdatadir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Sizes, frame and fonts of both keyboards by platform and font ratio.
class TestKeyboardSizes : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void fonts_data();
    void fonts();
};

// Any string other than "letters" gives the numeric keypad. The two constructors take their
// arguments in different orders: ClassClavier takes the sizes first, and NumClavier takes the flag
// first.
static std::unique_ptr<QDialog> makeKeyboard(const QString &which, int w, int h)
{
    if (which == QLatin1String("letters"))
        return std::make_unique<ClassClavier>(w, h, nullptr, true);
    return std::make_unique<NumClavier>(true, w, h, nullptr);
}

void TestKeyboardSizes::sizes_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<bool>("mobile");

    for (const char *which : {"letters", "digits"}) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s %s", which, name); };
        // For desktop rows the minimum is three quarters of the screen. For example, 1920x1080
        // gives 1440x810 and 800x600 gives 600x450. The portrait row keeps width and height in
        // screen order.
        row("ubuntu 1920x1080") << QString(which) << "ubuntu" << 1920 << 1080 << QSize(1440, 810) << false;
        row("windows 1920x1080") << QString(which) << "windows" << 1920 << 1080 << QSize(1440, 810) << false;
        row("raspberry 1080x1920") << QString(which) << "raspberry3" << 1080 << 1920 << QSize(810, 1440) << false;
        row("ubuntu 800x600") << QString(which) << "ubuntu" << 800 << 600 << QSize(600, 450) << false;
        // 1366x767 does not divide by four, so this row pins the exact sizes expected in that
        // case.
        row("ubuntu odd size") << QString(which) << "ubuntu" << 1366 << 767 << QSize(1026, 577) << false;
        // On mobile rows the minimum is the whole screen and the window keeps its frame.
        row("android 1920x1080") << QString(which) << "android" << 1920 << 1080 << QSize(1920, 1080) << true;
        row("ios 1024x768") << QString(which) << "ios" << 1024 << 768 << QSize(1024, 768) << true;
    }
}

void TestKeyboardSizes::sizes()
{
    QFETCH(QString, which);
    QFETCH(QString, platform);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QSize, minimum);
    QFETCH(bool, mobile);

    TempDataDir dir(platform);
    auto keyboard = makeKeyboard(which, w, h);
    QCOMPARE(keyboard->minimumSize(), minimum);
    QCOMPARE(bool(keyboard->windowFlags() & Qt::FramelessWindowHint), !mobile);
    // On mobile the system's own soft keyboard must not open for the line edit.
    auto *edit = keyboard->findChild<QLineEdit *>();
    QCOMPARE(edit->focusPolicy() == Qt::NoFocus, mobile);
    auto *backdrop = keyboard->findChild<QLabel *>(QStringLiteral("labelFond"));
    // The backdrop image must be scaled to exactly the minimum size.
    QCOMPARE(backdrop->pixmap(Qt::ReturnByValue).size(), minimum);
    // Every key, without exception, must refuse focus.
    for (QPushButton *key : keyboard->findChildren<QPushButton *>())
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
}

void TestKeyboardSizes::fonts_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("prompt");

    // The letter keyboard scales base sizes 20, 30 and 10 by the ratio, and fractions are dropped.
    // With 1.1, 20 gives 22, 30 gives 33 and 10 gives 11.
    QTest::newRow("letters 1.0") << "letters" << 1.0 << 20 << 30 << 10;
    QTest::newRow("letters 1.1 truncates") << "letters" << 1.1 << 22 << 33 << 11;
    QTest::newRow("letters 1.7") << "letters" << 1.7 << 34 << 51 << 17;
    // The digit keypad's base sizes are 25, 30 and 20. With 1.1 the edit gets 27.5, which
    // truncates to 27. With 1.3 it gets 32.5, which truncates to 32.
    QTest::newRow("digits 1.0") << "digits" << 1.0 << 25 << 30 << 20;
    QTest::newRow("digits 1.1 truncates") << "digits" << 1.1 << 27 << 33 << 22;
    QTest::newRow("digits 1.3") << "digits" << 1.3 << 32 << 39 << 26;
}

void TestKeyboardSizes::fonts()
{
    QFETCH(QString, which);
    QFETCH(double, ratio);
    QFETCH(int, edit);
    QFETCH(int, keys);
    QFETCH(int, prompt);

    TempDataDir dir(QStringLiteral("ubuntu"));
    // The ratio is a static shared by every test, so it is put back right after construction and
    // later rows start from the saved value.
    const double saved = StartupValues::fontRatio;
    StartupValues::fontRatio = ratio;
    auto keyboard = makeKeyboard(which, 800, 600);
    StartupValues::fontRatio = saved;

    QCOMPARE(keyboard->findChild<QLineEdit *>()->font().pointSize(), edit);
    QCOMPARE(keyboard->findChild<QLabel *>(QStringLiteral("labelPrompt"))->font().pointSize(), prompt);
    // The OK key stands for all keys: its font must have the scaled size, be bold and use Arial.
    const QFont keyFont = keyboard->findChild<QPushButton *>(QStringLiteral("toucheOK"))->font();
    QCOMPARE(keyFont.pointSize(), keys);
    QVERIFY(keyFont.bold());
    QCOMPARE(keyFont.family(), QStringLiteral("Arial"));
}

QTEST_MAIN(TestKeyboardSizes)
#include "tst_keyboardsizes.moc"
