/*
 * Drives the NumClavier keypad through DialogDriver. Each test sets a prompt, then queues a
 * callback that gets the open dialog while exec() runs. The callback clicks keys found by object
 * name or sends key events, and the checks come after exec() returns. One TempDataDir for
 * "raspberry4" is made in initTestCase and shared by all tests. The static NumClavier::hideDelayMs
 * is shortened only around construction and then set back to 20000, so the tests rely on the delay
 * being read when the keypad is built.
 */
#include "dialogdriver.h"
#include "numclavier.h"
#include "tempdatadir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestNumClavier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void typing_data();
    void typing();
    void closing_data();
    void closing();
    void hiddenClosesByItself();
    void clearTextStaysOpen();

private:
    // This data folder is shared by every test and released in cleanupTestCase.
    std::unique_ptr<TempDataDir> m_dir;
};

namespace {

// Clicks the keypad keys for text: digits, "+", "*", ".", "#", and "<" for backspace.
void clickKeys(QWidget *keypad, const QString &text)
{
    // Digits map to "touche" plus the digit, and other characters map through this table. A
    // character missing from both gives an empty name, and QVERIFY2 then fails. That failure
    // returns only from clickKeys, so the caller keeps running.
    static const QHash<QChar, QString> names = {
        {QLatin1Char('+'), QStringLiteral("touchePlus")},  {QLatin1Char('*'), QStringLiteral("toucheEtoile")},
        {QLatin1Char('.'), QStringLiteral("touchePoint")}, {QLatin1Char('#'), QStringLiteral("toucheDiese")},
        {QLatin1Char('<'), QStringLiteral("toucheRetour")},
    };
    for (QChar c : text) {
        const QString name = c.isDigit() ? QStringLiteral("touche") + c : names.value(c);
        auto *key = keypad->findChild<QPushButton *>(name);
        QVERIFY2(key, qPrintable(name));
        key->click();
    }
}

} // namespace

// The data folder goes, and the environment comes back, with the last test.
void TestNumClavier::cleanupTestCase()
{
    m_dir.reset();
}

void TestNumClavier::initTestCase()
{
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
}

void TestNumClavier::typing_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");     // clicked on the keypad
    QTest::addColumn<QString>("physical"); // then typed on a physical keyboard
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("shown");

    // With the mask, the edit shows blanks for unfilled places, while getText keeps only the
    // separator.
    QTest::newRow("mask shows its separator") << "00:00" << "" << "" << "" << ":" << "  :  ";
    QTest::newRow("mask takes four digits") << "00:00" << "" << "1234" << "" << "12:34" << "12:34";
    QTest::newRow("mask ignores a fifth") << "00:00" << "" << "12345" << "" << "12:34" << "12:34";
    // The "+" is refused and the 2 fills the next place, so "1+2" gives "12:".
    QTest::newRow("mask refuses symbols") << "00:00" << "" << "1+2" << "" << "12:" << "12:  ";
    QTest::newRow("mask from a physical keyboard") << "00:00" << "" << "" << "0930" << "09:30" << "09:30";
    // The cursor starts at 0 and the digit overwrites: "9" over "12:34" gives "92:34".
    QTest::newRow("mask overwrites from position 0") << "00:00" << "12:34" << "9" << "" << "92:34" << "92:34";
    QTest::newRow("no mask, digits and symbols") << "" << "" << "12+*.#" << "" << "12+*.#" << "12+*.#";
    // Typed digits go before the existing text: "12" with "5" already there gives "125".
    QTest::newRow("no mask, cursor starts at 0") << "" << "5" << "12" << "" << "125" << "125";
    // After "123", two backspaces leave "1", and then "4" gives "14".
    QTest::newRow("backspace") << "" << "" << "123<<4" << "" << "14" << "14";
    QTest::newRow("backspace at position 0 keeps the text") << "" << "77" << "<" << "" << "77" << "77";
}

void TestNumClavier::typing()
{
    QFETCH(QString, mask);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, physical);
    QFETCH(QString, expected);
    QFETCH(QString, shown);

    NumClavier keypad(true, 800, 600, nullptr);
    keypad.setPrompt(QStringLiteral("Code :"), start, mask);
    QString displayed;
    DialogDriver driver;
    driver.then([&](QWidget *dialog) {
        clickKeys(dialog, keys);
        DialogDriver::sendText(dialog, physical);
        // The shown text is read before Return closes the dialog.
        displayed = dialog->findChild<QLineEdit *>()->displayText();
        DialogDriver::sendKey(dialog, Qt::Key_Return);
    });
    keypad.exec();
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(displayed, shown);
    QCOMPARE(keypad.getText(), expected);
}

void TestNumClavier::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK pressed") << "press";
    QTest::newRow("OK clicked") << "click";
    QTest::newRow("Return") << "Return";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Escape") << "Escape";
}

void TestNumClavier::closing()
{
    QFETCH(QString, how);
    NumClavier keypad(true, 800, 600, nullptr);
    keypad.setPrompt(QStringLiteral("Code :"), QString(), QString());
    DialogDriver driver;
    driver.then([&](QWidget *dialog) {
        clickKeys(dialog, QStringLiteral("31"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("toucheOK"));
        if (how == QLatin1String("press"))
            QTest::mousePress(ok, Qt::LeftButton); // no release: pressing is enough
        else if (how == QLatin1String("click"))
            ok->click();
        else
            DialogDriver::sendKey(dialog, how == QLatin1String("Return") ? Qt::Key_Return
                                          : how == QLatin1String("Enter") ? Qt::Key_Enter
                                                                          : Qt::Key_Escape);
        // Each way must hide the dialog at once, and Escape also keeps the typed "31".
        QVERIFY(!dialog->isVisible());
    });
    keypad.exec();
    // Exactly one dialog reached the callback.
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(keypad.getText(), QStringLiteral("31"));
}

void TestNumClavier::hiddenClosesByItself()
{
    // A keypad built with false shows password echo. With no OK or Return sent, it closes itself
    // after the short delay and still returns "2468".
    NumClavier::hideDelayMs = 300;
    NumClavier keypad(false, 800, 600, nullptr);
    NumClavier::hideDelayMs = 20000;
    keypad.setPrompt(QStringLiteral("Code d'acc\u00e8s :"), QString(), QString());
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    DialogDriver driver;
    driver.then([&](QWidget *dialog) {
        echo = dialog->findChild<QLineEdit *>()->echoMode();
        clickKeys(dialog, QStringLiteral("2468"));
    });
    keypad.exec();
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(keypad.getText(), QStringLiteral("2468"));
}

void TestNumClavier::clearTextStaysOpen()
{
    // With true, the keypad must stay open past its 100 ms delay.
    NumClavier::hideDelayMs = 100;
    NumClavier keypad(true, 800, 600, nullptr);
    NumClavier::hideDelayMs = 20000;
    keypad.setPrompt(QStringLiteral("Code :"), QString(), QString());
    bool openLater = false;
    DialogDriver driver;
    driver.then([&](QWidget *dialog) {
        openLater = true;
        clickKeys(dialog, QStringLiteral("5"));
        DialogDriver::sendKey(dialog, Qt::Key_Return);
    }, 400);
    keypad.exec();
    QVERIFY(openLater);
    // The echo stays Normal after the delay.
    QCOMPARE(keypad.findChild<QLineEdit *>()->echoMode(), QLineEdit::Normal);
    QCOMPARE(keypad.getText(), QStringLiteral("5"));
}

QTEST_MAIN(TestNumClavier)
#include "tst_numclavier.moc"
