/*
 * Tests the ClassClavier on-screen keyboard dialog. It checks that the page and shift keys relabel
 * the letter keys, and that its keys and the physical keyboard edit the prompt text. It also
 * checks that the Voir key switches the line edit's echo mode, and that prompt defaults hold
 * before setPrompt. One temporary data folder serves all tests: initTestCase makes it and
 * cleanupTestCase drops it. Each test builds a fresh keyboard, clicks buttons found by object
 * name, and compares key labels or getText. The entry test runs the dialog with exec, which
 * blocks, so its clicks are queued on a DialogDriver callback that receives the dialog.
 */
#include "classclavier.h"
#include "dialogdriver.h"
#include "tempdatadir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestClassClavier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();
    void entry_data();
    void entry();
    void showHide_data();
    void showHide();
    void beforePrompt();

private:
    // Held through unique_ptr so that reset() in cleanupTestCase ends the folder at a known point
    // rather than when the test object is destroyed.
    std::unique_ptr<TempDataDir> m_dir;
};

namespace {

// The 26 letters in layout order: three rows of 10, 10 and 6 keys.
const QString kRowOrder = QStringLiteral("azertyuiopqsdfghjklmwxcvbn");

// The 28 key labels in the order they are laid out, joined by spaces.
QString labelsInRowOrder(const ClassClavier &kb)
{
    QStringList out;
    // letterKey takes a letter's alphabet index, so 'z', second in the layout, reads key 25; the
    // loop therefore lists labels by position on the keyboard, not by letter.
    for (QChar c : kRowOrder)
        out << kb.letterKey(c.unicode() - 'a')->text();
    // The dot and comma keys come after the letters, as the last two entries of every expected
    // label string below.
    out << kb.letterKey(ClavierPages::DotKey)->text() << kb.letterKey(ClavierPages::CommaKey)->text();
    return out.join(QLatin1Char(' '));
}

QPushButton *button(QWidget *kb, const char *name)
{
    // findChild searches all descendants, so buttons nested in inner widgets are found; it gives
    // null when no button has that name.
    return kb->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

// The data folder goes, and the environment comes back, with the last test.
void TestClassClavier::cleanupTestCase()
{
    m_dir.reset();
}

void TestClassClavier::initTestCase()
{
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("ubuntu"));
}

void TestClassClavier::pages_data()
{
    // P clicks the page key and any other letter the shift key. Pages cycle letters, digits,
    // accents, letters, so "PPP" and "PPPPPP" land back on the letters.
    QTest::addColumn<QString>("presses"); // P page key, S shift key
    QTest::addColumn<QString>("labels");
    // The page key names the page it leads to. On the accents page it reads ABC or abc, following
    // the case, as the accents and shift then accents rows show.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("shift");

    const QString lower = QStringLiteral("a z e r t y u i o p q s d f g h j k l m w x c v b n . ,");
    const QString upper = lower.toUpper();
    // Written as && so the button shows one ampersand; the entry test checks that pressing it
    // inserts a single &.
    const QString digits = QString::fromUtf8("1 2 3 4 5 6 7 8 9 0 - / : ; ~ | ^ @ \u00a7 && _ # ? ! ' \" \\ *");
    const QString accents = QString::fromUtf8(
        "1 2 3 4 5 6 7 8 9 0 - / \u00e9 \u00e8 \u00e7 \u00e0 \u00f9 \u00b5 \u00a4 \u20ac _ # \u00a3 ! \u00b0 \" \\ *");
    const QString accentsKey = QString::fromUtf8("\u00e0\u00e9\u00f9");

    QTest::newRow("start") << "" << lower << "123" << "ABC";
    QTest::newRow("digits") << "P" << digits << accentsKey << "ABC";
    QTest::newRow("accents") << "PP" << accents << "ABC" << "ABC";
    QTest::newRow("round trip lower") << "PPP" << lower << "123" << "ABC";
    QTest::newRow("two rounds") << "PPPPPP" << lower << "123" << "ABC";
    QTest::newRow("shift") << "S" << upper << "123" << "abc";
    QTest::newRow("shift twice") << "SS" << lower << "123" << "ABC";
    QTest::newRow("shift then digits") << "SP" << digits << accentsKey << "abc";
    QTest::newRow("shift then accents") << "SPP" << accents << "abc" << "abc";
    // The case set by shift survives a full trip through the other pages.
    QTest::newRow("round trip upper") << "SPPP" << upper << "123" << "abc";
    // Shift on the digits or accents page goes back to the letters and flips the case: PS gives
    // upper case and SPS lower case.
    QTest::newRow("shift on digits page") << "PS" << upper << "123" << "abc";
    QTest::newRow("shift on accents page") << "PPS" << upper << "123" << "abc";
    QTest::newRow("shift on digits page when upper") << "SPS" << lower << "123" << "ABC";
}

void TestClassClavier::pages()
{
    QFETCH(QString, presses);
    QFETCH(QString, labels);
    QFETCH(QString, page);
    QFETCH(QString, shift);

    // The last argument is the clear-text flag (see showHide's clearText column); here the buttons
    // are clicked directly and no dialog is run.
    ClassClavier kb(800, 600, nullptr, true);
    for (QChar p : presses)
        button(&kb, p == QLatin1Char('P') ? "touchePage" : "toucheMajus")->click();
    QCOMPARE(labelsInRowOrder(kb), labels);
    QCOMPARE(button(&kb, "touchePage")->text(), page);
    QCOMPARE(button(&kb, "toucheMajus")->text(), shift);
}

// Tokens: k<c> clicks the key now labelled <c> on the letters page position of
// letter <c> ("." and "," name those keys), b<name> clicks a named key,
// K<key> a physical key to the focus widget, t<text> types on the physical keyboard.
void TestClassClavier::entry_data()
{
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ESC key restores") << "kd bESC" << "abc";
    QTest::newRow("OK key keeps") << "kd bOK" << "abcd";
    // Physical Escape closes the dialog but keeps the edited text, unlike the on-screen ESC key
    // two rows above.
    QTest::newRow("physical Escape keeps") << "kd KEscape" << "abcd";
    QTest::newRow("physical Return keeps") << "kd KReturn" << "abcd";
    QTest::newRow("physical Enter keeps") << "kd KEnter" << "abcd";
    QTest::newRow("physical typing reaches the line") << "txy KEscape" << "abcxy";
    QTest::newRow("ESC after physical typing restores") << "txy bESC" << "abc";
    // Espace adds a space and each Retour removes one character: abcd, "abcd ", abcd, abc.
    QTest::newRow("space and backspace") << "kd bEspace bRetour bRetour bOK" << "abc";
    QTest::newRow("upper case") << "bMajus kd bOK" << "abcD";
    // m is 20th in the layout, where the digits page shows &&; the inserted text holds one &.
    QTest::newRow("ampersand inserted once") << "bPage km bOK" << "abc&";
    // On the digits page the dot and comma keys read a backslash and *, and a's key, first in the
    // layout, reads 1, giving abc, backslash, *, 1.
    QTest::newRow("digits page dot and comma keys") << "bPage k. k, ka bOK" << "abc\\*1";
    // On the accents page d's key, 13th in the layout, carries é, and q's key, 11th, carries -.
    QTest::newRow("accent") << "bPage bPage kd kq bOK" << QString::fromUtf8("abc\u00e9-");
    QTest::newRow("letters page dot and comma keys") << "k. k, bOK" << "abc.,";
}

void TestClassClavier::entry()
{
    QFETCH(QString, tokens);
    QFETCH(QString, expected);

    ClassClavier kb(1920, 1080, nullptr, true);
    // abc is the starting text that the ESC key brings back.
    kb.setPrompt(QStringLiteral("Nom du compte :"), QStringLiteral("abc"));
    DialogDriver driver;
    // exec blocks until the dialog closes, so every action is queued on the driver beforehand and
    // run against the dialog it is given.
    driver.then([&](QWidget *dialog) {
        // Tokens are split on single spaces, so none can hold a space; a token whose first
        // character matches no case below does nothing.
        for (const QString &token : tokens.split(QLatin1Char(' '))) {
            const QString arg = token.mid(1);
            switch (token.at(0).toLatin1()) {
            case 'k': {
                // Worked: "k." gives DotKey, "kd" gives 'd' - 'a' = 3, the key for d whatever page
                // is showing.
                int index = arg == QLatin1String(".") ? ClavierPages::DotKey
                          : arg == QLatin1String(",") ? ClavierPages::CommaKey
                                                      : arg.at(0).unicode() - 'a';
                kb.letterKey(index)->click();
                break;
            }
            // qPrintable's buffer lives only to the end of this statement, which covers the
            // findChild call inside button().
            case 'b': button(dialog, qPrintable(QStringLiteral("touche") + arg))->click(); break;
            case 'K':
                // Any argument other than Escape or Return sends Enter.
                DialogDriver::sendKey(dialog, arg == QLatin1String("Escape") ? Qt::Key_Escape
                                            : arg == QLatin1String("Return") ? Qt::Key_Return
                                                                             : Qt::Key_Enter);
                break;
            case 't': DialogDriver::sendText(dialog, arg); break;
            }
        }
    });
    // Returns once a token closes the dialog; the checks below read the state it left.
    kb.exec();
    QVERIFY(!kb.isVisible());
    QCOMPARE(driver.unexpected(), 0);
    // The first dialog the driver saw must show the prompt as its first label.
    QCOMPARE(driver.seen().value(0).labels.value(0), QStringLiteral("Nom du compte :"));
    QCOMPARE(kb.getText(), expected);
}

void TestClassClavier::showHide_data()
{
    // clearText is the constructor flag, clicks the number of Voir key presses; keyShown is the
    // key's visibility, and hidden is both its checked state and Password echo.
    QTest::addColumn<bool>("clearText");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("keyShown");
    QTest::addColumn<bool>("hidden");

    // In clear-text mode the Voir key is hidden and the text readable. Otherwise the key starts
    // checked, hiding the text, and each click toggles it.
    QTest::newRow("clear text") << true << 0 << false << false;
    QTest::newRow("hidden text") << false << 0 << true << true;
    QTest::newRow("hidden text shown") << false << 1 << true << false;
    QTest::newRow("hidden again") << false << 2 << true << true;
}

void TestClassClavier::showHide()
{
    QFETCH(bool, clearText);
    QFETCH(int, clicks);
    QFETCH(bool, keyShown);
    QFETCH(bool, hidden);

    ClassClavier kb(800, 600, nullptr, clearText);
    kb.setPrompt(QStringLiteral("Mot de passe :"), QStringLiteral("secret"));
    // isVisible() is only true for children of a shown window, so the keyboard is shown without
    // exec.
    kb.show();
    QPushButton *key = button(&kb, "toucheVoir");
    for (int i = 0; i < clicks; ++i)
        key->click();
    QCOMPARE(key->isVisible(), keyShown);
    QCOMPARE(key->isChecked(), hidden);
    // The icon size is 50 by 50 in every row.
    QCOMPARE(key->iconSize(), QSize(50, 50));
    auto *edit = kb.findChild<QLineEdit *>();
    QCOMPARE(edit->echoMode(), hidden ? QLineEdit::Password : QLineEdit::Normal);
    // getText returns the real text whatever the echo mode.
    QCOMPARE(kb.getText(), QStringLiteral("secret"));
}

void TestClassClavier::beforePrompt()
{
    // No setPrompt call: the label and the edit keep their initial texts.
    ClassClavier kb(800, 600, nullptr, true);
    QCOMPARE(kb.findChild<QLabel *>(QStringLiteral("labelPrompt"))->text(), QStringLiteral("Nom :"));
    QCOMPARE(kb.getText(), QStringLiteral("edit ici"));
}

QTEST_MAIN(TestClassClavier)
#include "tst_classclavier.moc"
