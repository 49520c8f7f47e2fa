#include "classbox.h"
#include "dialogdriver.h"
#include "tempdatadir.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The start-up lock of the rows that wait for its end.
constexpr int kShortLockMs = 200;
// The start-up lock of the rows that press keys within it: longer than any
// test, so that the test ends it itself (as its timer would), whenever the
// box came to be shown.
constexpr int kHeldLockMs = 3600 * 1000;

} // namespace

class TestClassBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void geometry_data();
    void geometry();
    void frameByPlatform_data();
    void frameByPlatform();
    void answers_data();
    void answers();
    void escapeSequences_data();
    void escapeSequences();
    void parentGoneWhileOpen();
    void freedAfterAnswer();
    void otherTimersRunWhileOpen();

private:
    std::unique_ptr<TempDataDir> m_dir;
};

// The data folder goes, and the environment comes back, with the last test.
void TestClassBox::cleanupTestCase()
{
    m_dir.reset();
}

void TestClassBox::initTestCase()
{
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
    // One auto-close "second" is 50 ms here; the Escape window 150 ms.
    ClassBox::msPerSecond = 50;
    ClassBox::startLockMs = kShortLockMs;
    ClassBox::escapeWindowMs = 150;
}

void TestClassBox::geometry_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("fontPoints");

    QTest::newRow("portrait") << 1 << 1080 << 1920 << QRect(27, 798, 1026, 307) << 17;
    QTest::newRow("landscape") << 1 << 1920 << 1080 << QRect(447, 378, 1026, 324) << 17;
    QTest::newRow("square is portrait rule") << 2 << 800 << 800 << QRect(20, 280, 760, 228) << 12;
    QTest::newRow("800x600") << 3 << 800 << 600 << QRect(115, 210, 570, 180) << 9;
    QTest::newRow("error band") << 4 << 1920 << 1080 << QRect(0, 360, 1920, 432) << 17;
    QTest::newRow("error band portrait") << 4 << 1080 << 1920 << QRect(0, 640, 1080, 768) << 17;
    QTest::newRow("picture band") << 7 << 1920 << 1080 << QRect(0, 0, 1920, 120) << 17;
    QTest::newRow("update question") << 6 << 1920 << 1080 << QRect(447, 378, 1026, 324) << 17;
}

void TestClassBox::geometry()
{
    QFETCH(int, kind);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QRect, expected);
    QFETCH(int, fontPoints);

    QCOMPARE(boxGeometry(kind, w, h), expected);
    ClassBox box(QStringLiteral("texte"), kind, w, h, QString(), 0, 0, nullptr);
    QCOMPARE(box.geometry(), expected);
    // Laid out and shown, the box keeps its place and size.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.geometry(), expected);
    // The font and icons follow the centred panel even for the bands.
    const BoxPanel p = boxPanel(w, h);
    QCOMPARE(box.panel().width, p.width);
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("labelMessage"))->font().pointSize(), fontPoints);
}

void TestClassBox::frameByPlatform_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("frameless");
    QTest::newRow("ubuntu") << "ubuntu" << true;
    QTest::newRow("raspberry4") << "raspberry4" << true;
    QTest::newRow("windows") << "windows" << true;
    QTest::newRow("android") << "android" << false;
    QTest::newRow("ios") << "ios" << false;
}

void TestClassBox::frameByPlatform()
{
    QFETCH(QString, platform);
    QFETCH(bool, frameless);
    TempDataDir dir(platform);
    ClassBox box(QStringLiteral("texte"), 1, 1920, 1080, QString(), 0, 0, nullptr);
    QCOMPARE(bool(box.windowFlags() & Qt::FramelessWindowHint), frameless);
    QCOMPARE(box.geometry(), QRect(447, 378, 1026, 324));
}

// action: "click:<button>", "keys:<Key>,<Key>..." (to the focus widget), "wait"
// (nothing pressed), "late:<Key>" (a key after 6 auto-close units), "close"
// (the window system closes the box).
void TestClassBox::answers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("autoClose");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<bool>("icon");

    const QString ok = QStringLiteral("boutonOK");
    const QString three = QStringLiteral("boutonOK boutonAnnuler boutonPowerOff");
    QTest::newRow("info OK button") << 1 << "" << 0 << "click:boutonOK" << 0 << ok << true;
    QTest::newRow("info Return") << 1 << "" << 0 << "keys:Return" << 0 << ok << true;
    QTest::newRow("info auto-close") << 1 << "" << 3 << "wait" << 3 << ok << true;
    QTest::newRow("info closed by the window system") << 1 << "" << 0 << "close" << 1 << ok << true;
    QTest::newRow("info no auto-close with 0") << 1 << "" << 0 << "late:Return" << 0 << ok << true;
    QTest::newRow("info Escape without lock") << 1 << "" << 2 << "keys:Escape,Escape,Escape,Escape,Escape,Escape,Escape" << 3 << ok << true;
    QTest::newRow("question Return is cancel") << 2 << "" << 0 << "keys:Return" << 1 << "boutonOK boutonAnnuler" << true;
    QTest::newRow("question Enter is cancel") << 2 << "" << 0 << "keys:Enter" << 1 << "boutonOK boutonAnnuler" << true;
    QTest::newRow("question Space is cancel") << 2 << "" << 0 << "keys:Space" << 1 << "boutonOK boutonAnnuler" << true;
    QTest::newRow("question OK button") << 2 << "" << 0 << "click:boutonOK" << 0 << "boutonOK boutonAnnuler" << true;
    QTest::newRow("question cancel button") << 2 << "" << 0 << "click:boutonAnnuler" << 1 << "boutonOK boutonAnnuler" << true;
    QTest::newRow("warning Enter") << 3 << "" << 10 << "keys:Enter" << 0 << ok << true;
    QTest::newRow("error Return") << 4 << "" << 30 << "keys:Return" << 0 << ok << true;
    QTest::newRow("power question Return is OK") << 5 << "" << 0 << "keys:Return" << 0 << three << true;
    QTest::newRow("power question cancel") << 5 << "" << 0 << "click:boutonAnnuler" << 1 << three << true;
    QTest::newRow("power question power-off") << 5 << "" << 0 << "click:boutonPowerOff" << 2 << three << true;
    QTest::newRow("update question power-off") << 6 << "" << 0 << "click:boutonPowerOff" << 2 << three << true;
    QTest::newRow("update question Enter") << 6 << "" << 0 << "keys:Enter" << 0 << three << true;
    QTest::newRow("picture band Return") << 7 << ":/img/AdminStart.png" << 0 << "keys:Return" << 0 << "" << true;
    QTest::newRow("picture band auto-close") << 7 << ":/img/AdminStart.png" << 2 << "wait" << 3 << "" << true;
    QTest::newRow("picture band missing picture") << 7 << "/nonexistent/picture.png" << 0 << "keys:Enter" << 0 << "" << false;
    QTest::newRow("info with picture 8") << 8 << "" << 0 << "keys:Return" << 0 << ok << true;
    QTest::newRow("info with picture 9") << 9 << "" << 0 << "click:boutonOK" << 0 << ok << true;
    QTest::newRow("unknown kind") << 42 << "" << 0 << "keys:Return" << 0 << ok << false;
}

static QList<int> keyList(const QString &names)
{
    static const QHash<QString, int> keys = {
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Enter"), Qt::Key_Enter},
        {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Escape"), Qt::Key_Escape},
    };
    QList<int> out;
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << keys.value(name);
    return out;
}

void TestClassBox::answers()
{
    QFETCH(int, kind);
    QFETCH(QString, picture);
    QFETCH(int, autoClose);
    QFETCH(QString, action);
    QFETCH(int, expected);
    QFETCH(QString, buttons);
    QFETCH(bool, icon);

    const QString verb = action.section(QLatin1Char(':'), 0, 0);
    const QString arg = action.section(QLatin1Char(':'), 1);
    QStringList shownButtons;
    bool hasIcon = false;

    DialogDriver driver;
    const int delay = verb == QLatin1String("late") ? 6 * ClassBox::msPerSecond : 0;
    driver.then([&](QWidget *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isVisible())
                shownButtons << b->objectName();
        auto *iconLabel = dialog->findChild<QLabel *>(QStringLiteral("labelIcone"));
        hasIcon = iconLabel->pixmap(Qt::ReturnByValue).isNull() == false;
        if (verb == QLatin1String("click"))
            dialog->findChild<QPushButton *>(arg)->click();
        else if (verb == QLatin1String("close"))
            dialog->close();
        else if (verb == QLatin1String("keys") || verb == QLatin1String("late"))
            for (int key : keyList(arg))
                DialogDriver::sendKey(dialog, key);
    }, delay);

    QWidget caller;
    const int result = showMessageBox(QStringLiteral("Voulez vous quitter l'application?"), kind, 1920, 1080,
                                      picture, 0, autoClose, &caller);
    QCOMPARE(result, expected);
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().first().className, QStringLiteral("ClassBox"));
    QVERIFY(driver.seen().first().labels.contains(QStringLiteral("Voulez vous quitter l'application?")));
    shownButtons.sort();
    QStringList wanted = buttons.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    wanted.sort();
    QCOMPARE(shownButtons, wanted);
    QCOMPARE(hasIcon, icon);
}

// steps: E Escape, R Return, U wait for the keys to unlock (end of the
// start-up lock or of the Escape window), L end the start-up lock (rows whose
// keys come within it hold it until then). Kind 7 has no button, so every key
// reaches the box; in kind 1 the OK button has the focus and takes Return
// itself, and Escape passes through it to the box.
void TestClassBox::escapeSequences_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("lockAtStart");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("expected");

    QTest::newRow("no lock: Escape does nothing") << 7 << 0 << "EEEEEEEEE" << false << 1;
    QTest::newRow("no lock: Return answers") << 7 << 0 << "EER" << true << 0;
    QTest::newRow("six in the window: power-off") << 7 << 1 << "U EEEEEE U E" << true << 2;
    QTest::newRow("many in the window: power-off") << 7 << 1 << "U EEEEEEEEEE U E" << true << 2;
    QTest::newRow("five in the window: cancel") << 7 << 1 << "U EEEEE U E" << true << 1;
    QTest::newRow("three in the window: cancel") << 7 << 1 << "U EEE U E" << true << 1;
    QTest::newRow("single Escape then one more") << 7 << 1 << "U E U E" << true << 1;
    QTest::newRow("window still open") << 7 << 1 << "U EEEEEE" << false << 1;
    QTest::newRow("keys locked at start") << 7 << 1 << "EEEEEEERRR" << false << 1;
    QTest::newRow("start presses forgotten") << 7 << 1 << "EEEEEEE L E U E" << true << 1;
    QTest::newRow("Return after the lock") << 7 << 1 << "EE L R" << true << 0;
    QTest::newRow("Return inside the window") << 7 << 1 << "U E R U E" << true << 1;
    QTest::newRow("OK focused: six in the window") << 1 << 1 << "U EEEEEE U E" << true << 2;
    QTest::newRow("OK focused: no lock, Escape does nothing") << 1 << 0 << "EEEEEEE" << false << 1;
    QTest::newRow("OK focused: Return answers OK") << 1 << 0 << "R" << true << 0;
}

void TestClassBox::escapeSequences()
{
    QFETCH(int, kind);
    QFETCH(int, lockAtStart);
    QFETCH(QString, steps);
    QFETCH(bool, closed);
    QFETCH(int, expected);

    // Rows that wait for the lock's end see its timer end it; the others end
    // it themselves, so no machine can be late enough to end it before their keys.
    const bool heldLock = !steps.startsWith(QLatin1Char('U'));
    ClassBox::startLockMs = heldLock ? kHeldLockMs : kShortLockMs;
    const auto restore = qScopeGuard([] { ClassBox::startLockMs = kShortLockMs; });
    ClassBox box(QStringLiteral("texte"), kind, 1920, 1080, QString(), lockAtStart, 0, nullptr);
    QCOMPARE(box.keysLocked(), lockAtStart == 1); // before the lock's time can run
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (const QChar step : steps) {
        if (!box.isVisible())
            break;
        switch (step.toLatin1()) {
        case 'E': DialogDriver::sendKey(&box, Qt::Key_Escape); break;
        case 'R': DialogDriver::sendKey(&box, Qt::Key_Return); break;
        case 'U': QTRY_VERIFY(!box.keysLocked()); break;
        case 'L': box.slotEnableEvents(); break;
        default: break;
        }
    }
    QCOMPARE(!box.isVisible(), closed);
    QCOMPARE(box.resultCode(), expected);
}

void TestClassBox::parentGoneWhileOpen()
{
    auto *caller = new QWidget;
    DialogDriver driver;
    driver.then([&](QWidget *) { delete caller; });
    QCOMPARE(showMessageBox(QStringLiteral("texte"), 1, 800, 600, QString(), 0, 0, caller), 1);
}

void TestClassBox::freedAfterAnswer()
{
    DialogDriver driver;
    driver.answerBox(0);
    QCOMPARE(showMessageBox(QStringLiteral("texte"), 1, 800, 600, QString(), 0, 1, nullptr), 0);
    QPointer<QWidget> box = driver.seen().value(0).dialog;
    // The auto-close time passes after the answer: nothing fires on the freed box.
    QTRY_VERIFY(box.isNull());
    QTest::qWait(3 * ClassBox::msPerSecond);

    // The next box is a new one with its own answer.
    driver.answerBox(1);
    QCOMPARE(showMessageBox(QStringLiteral("texte"), 2, 800, 600, QString(), 0, 0, nullptr), 1);
}

void TestClassBox::otherTimersRunWhileOpen()
{
    // A step machine asks from inside its timer slot; the other timers keep
    // firing and its own timer does not fire again while the slot runs.
    QTimer machine;
    machine.setInterval(10);
    QTimer other;
    other.setInterval(10);
    int machineReentries = 0;
    bool insideSlot = false;
    bool otherRanDuringBox = false;
    int result = -1;
    connect(&other, &QTimer::timeout, this, [&] {
        if (insideSlot)
            otherRanDuringBox = true;
    });
    connect(&machine, &QTimer::timeout, this, [&] {
        if (insideSlot) {
            ++machineReentries;
            return;
        }
        if (result != -1)
            return;
        insideSlot = true;
        result = showMessageBox(QStringLiteral("texte"), 2, 800, 600, QString(), 0, 0, nullptr);
        insideSlot = false;
        machine.stop();
    });
    DialogDriver driver;
    driver.answerBox(0, 200);
    machine.start();
    other.start();
    QTRY_COMPARE(result, 0);
    QVERIFY(otherRanDuringBox);
    QCOMPARE(machineReentries, 0);
}

QTEST_MAIN(TestClassBox)
#include "tst_classbox.moc"
