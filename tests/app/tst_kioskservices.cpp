/*
 * Tests two kiosk services. configureTrayTime is driven through its dialog by DialogDriver; when
 * confirmed, it must store the typed text both in classVersion and in the enciphered MAKER.orvik,
 * and when cancelled it must keep 30. saveWindowPicture must draw a widget with its children into
 * a PNG and fail on a path it cannot write. One temporary data folder serves the whole run, and
 * each tray row rewrites the maker file and tray time before it starts.
 */
#include "classversion.h"
#include "dialogdriver.h"
#include "kioskservices.h"
#include "paramstore.h"
#include "settings.h"
#include "settingsfixture.h"
#include "tempdatadir.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestKioskServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void trayTime_data();
    void trayTime();
    void windowPicture();

private:
    // The maker file's place is fixed for the run: one device for all cases.
    std::unique_ptr<TempDataDir> m_dir;
    // The tray time found at start, put back in cleanupTestCase.
    QString m_savedTray;
};

void TestKioskServices::initTestCase()
{
    m_dir = std::make_unique<TempDataDir>(QStringLiteral("windows"));
    m_savedTray = classVersion::SystemTrayTime();
}

void TestKioskServices::cleanupTestCase()
{
    classVersion::setSystemTrayTime(m_savedTray);
    m_dir.reset();
}

void TestKioskServices::trayTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new value") << "45" << true << "45";
    QTest::newRow("empty text") << "" << true << "";
    QTest::newRow("cancelled") << "45" << false << "30";
}

void TestKioskServices::trayTime()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirmed);
    QFETCH(QString, stored);
    // Each row starts from a tray time of 30, so the cancelled row can check that nothing changed.
    m_dir->writeFile(m_dir->appDir() + "/MAKER.orvik", encipheredSettings({{"MARQUE", "TALVO"}, {"SYSTEMTRAYTIME", "30"}}));
    classVersion::setSystemTrayTime("30");

    DialogDriver driver;
    // The callback runs on the dialog once it is shown: it types into its first line edit, then
    // clicks the button named toucheOK or rejects the dialog.
    driver.then([typed, confirmed](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(typed);
        if (confirmed)
            dialog->findChild<QPushButton *>(QStringLiteral("toucheOK"))->click();
        else
            static_cast<QDialog *>(dialog)->reject();
    });
    QCOMPARE(kiosk::configureTrayTime(), confirmed);

    QCOMPARE(driver.unexpected(), 0);
    // QList::value returns an empty entry when no dialog was seen, so a missing dialog fails the
    // comparison instead of reading out of range.
    QCOMPARE(driver.seen().value(0).className, QStringLiteral("NumClavier"));
    QCOMPARE(driver.seen().value(0).labels.value(0), QStringLiteral("Temps de la mise en veille (en s):"));
    QCOMPARE(driver.seen().value(0).editText, QStringLiteral("30"));
    // Confirmed empty text is stored as an empty string, not refused.
    QCOMPARE(classVersion::SystemTrayTime(), stored);
    ParamStore maker;
    QVERIFY(maker.readParamsFromPath(m_dir->appDir() + "/MAKER.orvik", {"ALL"}));
    QCOMPARE(maker.value("SYSTEMTRAYTIME"), stored);
    // The rewrite must keep the maker file's other entries, such as MARQUE.
    QCOMPARE(maker.value("MARQUE"), QString("TALVO"));
}

void TestKioskServices::windowPicture()
{
    QWidget window;
    window.resize(200, 100);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    window.setPalette(palette);
    auto *child = new QWidget(&window);
    // The child covers the right half, so pixel (50, 50) shows the blue parent and (150, 50) the
    // red child.
    child->setGeometry(100, 0, 100, 100);
    child->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, Qt::red);
    child->setPalette(palette);

    const QString file = m_dir->root() + "/shot.png";
    QVERIFY(kiosk::saveWindowPicture(&window, file));
    QImage picture(file, "PNG");
    QCOMPARE(picture.size(), QSize(200, 100));
    QCOMPARE(picture.pixelColor(50, 50), QColor(Qt::blue));
    QCOMPARE(picture.pixelColor(150, 50), QColor(Qt::red));

    // The missing folder is not created; saving into it returns false.
    QVERIFY(!kiosk::saveWindowPicture(&window, m_dir->root() + "/missing/folder/shot.png"));
}

QTEST_MAIN(TestKioskServices)
#include "tst_kioskservices.moc"
