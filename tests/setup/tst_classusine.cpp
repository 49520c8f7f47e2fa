/*
 * Exercises the factory screen ClassUsine on a temporary device directory with fake system
 * programs, while a DialogDriver answers each dialog in the order its answers were queued. Tests
 * write the encrypted box and maker parameter files, then call LectureParam to load them into the
 * screen's buttons. Clicking a button opens a NumClavier keypad that asks for a code, then an
 * editor if the code is right; the remote-control row opens its editor directly. A save starts
 * from valider or slotSaveConfig, the quit hook counts quits instead of leaving, and the files on
 * disk are read back to see what the save wrote, kept or deleted.
 */
#include "classbox.h"
#include "classusine.h"
#include "dialogdriver.h"
#include "fakebin.h"
#include "makerconfig.h"
#include "networkfiles.h"
#include "numclavier.h"
#include "settings.h"
#include "tempdatadir.h"

#include "logcatcher.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The factory screen on a temporary device with fake system programs. Every
// dialog is answered by the driver; the quit at the end of a save is caught.
class TestClassUsine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadAndSaveWithoutChange_data();
    void loadAndSaveWithoutChange();
    void accessGate_data();
    void accessGate();
    void missingServerRowsHiddenAndNotWritten();
    void cameraAddressCreated();
    void serversWrittenAtMakerFile_data();
    void serversWrittenAtMakerFile();
    void armedResetDeletesBoxAfterWrites();
    void cancelHides();
    void geometry_data();
    void geometry();

private:
    // Each screen gets the quit hook that counts into m_quits and a landscape 1920×1080 layout
    // before use.
    std::unique_ptr<ClassUsine> makeScreen();
    QPushButton *button(ClassUsine *screen, const char *name) const
    {
        return screen->findChild<QPushButton *>(QLatin1String(name));
    }
    // Returns the first label whose text matches exactly, or null when none does.
    static QLabel *caption(ClassUsine *screen, const QString &text);
    void writeMaker(const QList<QPair<QString, QString>> &rows) const;
    void writeBox() const;

    TempDataDir *m_dir = nullptr;
    FakeBin *m_fakes = nullptr;
    // Quits seen through the hook during the current test function; init sets it back to zero.
    int m_quits = 0;
};

// Relative name of the encrypted box file; dataFile turns it into a path under the temporary data
// directory.
const QString kBox = QStringLiteral("DATA/BOX.orvik");

void TestClassUsine::initTestCase()
{
    // These statics keep their values across all test functions, so they are set once here. They
    // shorten the waits of the restart notice and of ClassBox.
    ClassUsine::restartNoticeSeconds = 1;
    ClassBox::msPerSecond = 20;
    ClassBox::startLockMs = 0;
}

void TestClassUsine::init()
{
    m_dir = new TempDataDir;
    m_fakes = new FakeBin;
    m_quits = 0;
}

void TestClassUsine::cleanup()
{
    // accessGate lowers this static for its time-out row, so it is put back after every test.
    NumClavier::hideDelayMs = 20000;
    delete m_fakes;
    m_fakes = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

std::unique_ptr<ClassUsine> TestClassUsine::makeScreen()
{
    auto screen = std::make_unique<ClassUsine>();
    screen->setQuitHook([this] { ++m_quits; });
    screen->slotResize(1920, 1080, 0);
    return screen;
}

QLabel *TestClassUsine::caption(ClassUsine *screen, const QString &text)
{
    for (QLabel *label : screen->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

void TestClassUsine::writeMaker(const QList<QPair<QString, QString>> &rows) const
{
    // Table row 0 holds the keys and row 1 holds the values, in the same column order, before the
    // table is written encrypted as MAKER.orvik.
    QList<QStringList> table = {{}, {}};
    for (const auto &row : rows) {
        table[0] << row.first;
        table[1] << row.second;
    }
    QVERIFY(writeParamFileCrypt(table, QStringLiteral("MAKER.orvik")));
}

void TestClassUsine::writeBox() const
{
    m_dir->dataFile(kBox);
    // Three keys the screen shows: the account and the serial on buttons, and the agency code as a
    // caption.
    QVERIFY(writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE", "CODE AGENCE"}, {"12345_SHOP", "SN-0042", "AG77"}},
                                kBox));
}

// Types into the keyboard's line edit and presses its OK key.
static void enterText(DialogDriver &driver, const QString &text)
{
    // Runs when the next dialog opens: fills its line edit and presses the key named toucheOK.
    driver.then([text](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(text);
        dialog->findChild<QPushButton *>(QStringLiteral("toucheOK"))->click();
    });
}

void TestClassUsine::loadAndSaveWithoutChange_data()
{
    QTest::addColumn<bool>("companion");
    QTest::newRow("sudo reboot") << false;
    QTest::newRow("companion service") << true;
}

void TestClassUsine::loadAndSaveWithoutChange()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(bool, companion);
    if (companion)
        QVERIFY(QDir().mkpath(m_dir->systemRoot() + QStringLiteral("/home/ZEMBO/WARDEL")));
    writeBox();
    writeMaker({{"NOMDEDOMAINE", "https://srv.example/"}, {"WEBSOCKET", "wss://ws.example"}, {"TELECOMMANDE", "4"}});
    m_dir->writeFile(m_dir->dataFile(netfiles::cameraFile), "IpCamera=\"10.0.0.9\"\r\nEMPREINTE=");
    const QStringList files = {kBox, QStringLiteral("MAKER.orvik"), netfiles::cameraFile};
    // Keeps the raw bytes of each file so the test can check that a save without changes leaves
    // them unchanged.
    QList<QByteArray> before;
    for (const QString &name : files)
        before << TempDataDir::readFile(m_dir->dataFile(name));

    auto screen = makeScreen();
    screen->LectureParam(true);
    const QList<QPair<const char *, QString>> shown = {
        {"compte", "12345_SHOP"},           {"serial", "SN-0042"},     {"serveur", "https://srv.example/"},
        {"websocket", "wss://ws.example"}, {"ivrel", "10.0.0.9"}, {"telecommande", "4"},
        {"reset", "RESET COMPLET"}};
    for (const auto &row : shown)
        QCOMPARE(button(screen.get(), row.first)->text(), row.second);
    QVERIFY(caption(screen.get(), QStringLiteral("AG77")));
    QVERIFY(caption(screen.get(), m_dir->dataDir()));
    QVERIFY(!button(screen.get(), "serveur")->isHidden());

    DialogDriver driver;
    driver.leaveOpen(); // the restart notice closes by itself
    button(screen.get(), "valider")->click();
    QCOMPARE(m_quits, 1);
    // The first dialog seen is the restart notice, shown before the quit.
    QVERIFY(driver.seen().value(0).labels.contains(QStringLiteral("REDEMARRAGE DANS 3 Secondes")));
    QCOMPARE(driver.unexpected(), 0);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(TempDataDir::readFile(m_dir->dataFile(files.at(i))), before.at(i));
    if (companion) {
        QCOMPARE(getParam(QStringLiteral("#200#"), QStringLiteral("DATA/WARDEL.txt")), QStringLiteral("reboot"));
        QVERIFY(!m_fakes->calls().contains(QStringLiteral("sudo reboot")));
    } else {
        // QTRY_VERIFY retries, because the reboot call may only be recorded after the click
        // returns.
        QTRY_VERIFY(m_fakes->calls().contains(QStringLiteral("sudo reboot")));
        QVERIFY(!QFile::exists(m_dir->dataFile(QStringLiteral("DATA/WARDEL.txt"))));
    }
}

void TestClassUsine::accessGate_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("setting"); // a code set on the device, "" for the built-in one
    QTest::addColumn<QString>("typed");   // "" leaves the keypad to close by itself
    QTest::addColumn<QString>("newText"); // the editor's answer, "" when no editor opens
    QTest::addColumn<QString>("expected");

    // A right code opens the editor, and its answer becomes the button text. A wrong or missing
    // code leaves the loaded text. The reset row shows RESET ACTIVE without opening an editor.
    QTest::newRow("account right") << "compte" << "" << "305927" << "99_NEW" << "99_NEW";
    QTest::newRow("account wrong") << "compte" << "" << "305928" << "" << "12345_SHOP";
    QTest::newRow("account time-out") << "compte" << "" << "" << "" << "12345_SHOP";
    QTest::newRow("serial right") << "serial" << "" << "280395" << "777" << "777";
    QTest::newRow("server right") << "serveur" << "" << "7508" << "https://b/" << "https://b/";
    QTest::newRow("server wrong") << "serveur" << "" << "75081" << "" << "https://srv.example/";
    QTest::newRow("websocket right") << "websocket" << "" << "7508" << "wss://b" << "wss://b";
    QTest::newRow("reset right") << "reset" << "" << "19358640" << "" << "RESET ACTIVE";
    QTest::newRow("reset wrong") << "reset" << "" << "7508" << "" << "RESET COMPLET";
    // With a code set in SETTINGS.txt, the built-in account code is refused and only the device
    // code opens the editor.
    QTest::newRow("device code replaces built-in") << "compte" << "4242" << "305927" << "" << "12345_SHOP";
    QTest::newRow("device code accepted") << "compte" << "4242" << "4242" << "X" << "X";
}

void TestClassUsine::accessGate()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, setting);
    QFETCH(QString, typed);
    QFETCH(QString, newText);
    QFETCH(QString, expected);
    if (!setting.isEmpty())
        m_dir->writeFile(m_dir->dataFile(QStringLiteral("DATA/SETTINGS.txt")),
                         "CODE_USINE_COMPTE=\"" + setting.toLatin1() + "\"\r\n");
    writeBox();
    writeMaker({{"NOMDEDOMAINE", "https://srv.example/"}, {"WEBSOCKET", "wss://ws.example"}});
    auto screen = makeScreen();
    screen->LectureParam(true);
    QPushButton *target = button(screen.get(), qPrintable(buttonName));

    LogCatcher logs;
    DialogDriver driver;
    if (typed.isEmpty()) {
        // A short hide delay lets the unanswered keypad close on its own.
        NumClavier::hideDelayMs = 50;
        driver.leaveOpen();
    } else {
        enterText(driver, typed);
    }
    if (!newText.isEmpty())
        enterText(driver, newText);
    // The checks below rely on every dialog opened by this click having been answered by the time
    // it returns.
    target->click();

    QCOMPARE(target->text(), expected);
    QCOMPARE(driver.unexpected(), 0);
    // Every queued answer must have been used, and none must be left, so a wrong code must not
    // open an editor.
    QCOMPARE(driver.pendingAnswers(), 0);
    QCOMPARE(driver.seen().value(0).className, QStringLiteral("NumClavier"));
    QCOMPARE(driver.seen().value(0).labels.value(0), QStringLiteral("Mot De Passe:"));
    // No log line may contain 305927, 7508 or 4242, the codes typed in these rows.
    for (const QString &message : logs.messages()) {
        QVERIFY2(!message.contains(QLatin1String("305927")) && !message.contains(QLatin1String("7508"))
                     && !message.contains(QLatin1String("4242")),
                 qPrintable(message));
    }
    // Editors change the screen only.
    QCOMPARE(getParamCrypt(QStringLiteral("ACCOUNT"), kBox), QStringLiteral("12345_SHOP"));
}

void TestClassUsine::missingServerRowsHiddenAndNotWritten()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeBox();
    writeMaker({{"MARQUE", "TALVO"}, {"TELECOMMANDE", "1"}});
    auto screen = makeScreen();
    screen->show();
    screen->LectureParam(true);
    // The maker file has no server keys, so the server and websocket rows are hidden with their
    // captions, while the Ivrel row stays.
    for (const char *name : {"serveur", "websocket"})
        QVERIFY(button(screen.get(), name)->isHidden());
    QVERIFY(caption(screen.get(), QStringLiteral("Serveur:"))->isHidden());
    QVERIFY(caption(screen.get(), QStringLiteral("Websocket:"))->isHidden());
    QVERIFY(!caption(screen.get(), QStringLiteral("Ivrel:"))->isHidden());

    DialogDriver driver;
    // One answer only: the remote-control row opens its editor without asking for a code, as the
    // text 5 shows.
    enterText(driver, QStringLiteral("5"));
    button(screen.get(), "telecommande")->click();
    QCOMPARE(button(screen.get(), "telecommande")->text(), QStringLiteral("5"));
    driver.leaveOpen();
    screen->slotSaveConfig();
    QCOMPARE(m_quits, 1);

    QCOMPARE(getParamCrypt(QStringLiteral("TELECOMMANDE"), QStringLiteral("MAKER.orvik")), QStringLiteral("5"));
    // Read back, each server key gives "NULL", while the untouched MARQUE keeps its value.
    for (const char *key : {"NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION", "WEBSOCKET"})
        QCOMPARE(getParamCrypt(QLatin1String(key), QStringLiteral("MAKER.orvik")), QStringLiteral("NULL"));
    QCOMPARE(getParamCrypt(QStringLiteral("MARQUE"), QStringLiteral("MAKER.orvik")), QStringLiteral("TALVO"));
}

void TestClassUsine::cameraAddressCreated()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeMaker({{"NOMDEDOMAINE", "https://srv.example/"}});
    auto screen = makeScreen();
    screen->LectureParam(true);
    // With no camera file, the Ivrel button shows the loopback address.
    QCOMPARE(button(screen.get(), "ivrel")->text(), QStringLiteral("127.0.0.1"));

    DialogDriver driver;
    enterText(driver, QStringLiteral("7508"));
    // Two answers: the code on the keypad, then the address, whose editor prompt is checked on the
    // second dialog seen.
    enterText(driver, QStringLiteral("192.168.1.30"));
    button(screen.get(), "ivrel")->click();
    QCOMPARE(driver.seen().value(1).labels.value(0), QStringLiteral("Entrez l'adresse IP de Ivrel:"));
    // The editor changes only the screen; the camera file is created by the save.
    QVERIFY(!QFile::exists(m_dir->dataFile(netfiles::cameraFile)));
    driver.leaveOpen();
    screen->slotSaveConfig();
    QCOMPARE(getParam(QStringLiteral("IpCamera"), netfiles::cameraFile), QStringLiteral("192.168.1.30"));
    // Nothing else changed: the maker file keeps its one key.
    QCOMPARE(getParamCrypt(QStringLiteral("NOMDEDOMAINEPRODUCTION"), QStringLiteral("MAKER.orvik")),
             QStringLiteral("NULL"));
}

void TestClassUsine::serversWrittenAtMakerFile_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("data folder") << "ubuntu";
    QTest::newRow("program folder") << "windows";
}

void TestClassUsine::serversWrittenAtMakerFile()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    // setPlatform picks where makerFilePath points, the data folder or the program folder, as the
    // row names say.
    m_dir->setPlatform(platform);
    writeMaker({{"NOMDEDOMAINE", "https://old/"}, {"NOMDEDOMAINEDATETIME", "http://old/"},
                {"NOMDEDOMAINEPRODUCTION", "http://old/"}, {"WEBSOCKET", "wss://old"}, {"TELECOMMANDE", "0"}});
    QVERIFY(QFile::exists(makerFilePath()));
    auto screen = makeScreen();
    screen->LectureParam(true);
    QCOMPARE(button(screen.get(), "serveur")->text(), QStringLiteral("https://old/"));

    DialogDriver driver;
    enterText(driver, QStringLiteral("7508"));
    enterText(driver, QStringLiteral("https://new/"));
    // Four answers in click order: code and URL for the server row, then code and URL for the
    // websocket row.
    enterText(driver, QStringLiteral("7508"));
    enterText(driver, QStringLiteral("wss://new"));
    button(screen.get(), "serveur")->click();
    button(screen.get(), "websocket")->click();
    driver.leaveOpen();
    screen->slotSaveConfig();

    ParamStore maker;
    QVERIFY(maker.readParamsFromPath(makerFilePath(), {QStringLiteral("ALL")}));
    // One server edit sets all three domain keys to the same value, and TELECOMMANDE keeps 0.
    for (const char *key : {"NOMDEDOMAINE", "NOMDEDOMAINEDATETIME", "NOMDEDOMAINEPRODUCTION"})
        QCOMPARE(maker.value(QLatin1String(key)), QStringLiteral("https://new/"));
    QCOMPARE(maker.value(QStringLiteral("WEBSOCKET")), QStringLiteral("wss://new"));
    QCOMPARE(maker.value(QStringLiteral("TELECOMMANDE")), QStringLiteral("0"));
    QVERIFY(maker.readParamsFromPath(makerFilePath(), {QStringLiteral("ALL")}, true));
}

void TestClassUsine::armedResetDeletesBoxAfterWrites()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeBox();
    writeMaker({{"NOMDEDOMAINE", "https://srv.example/"}});
    auto screen = makeScreen();
    screen->LectureParam(true);

    DialogDriver driver;
    // Three answers: the code and the new account for compte, then the reset code, which arms the
    // reset without an editor.
    enterText(driver, QStringLiteral("305927"));
    enterText(driver, QStringLiteral("NEW_ACCOUNT"));
    enterText(driver, QStringLiteral("19358640"));
    button(screen.get(), "compte")->click();
    button(screen.get(), "reset")->click();
    QCOMPARE(button(screen.get(), "reset")->text(), QStringLiteral("RESET ACTIVE"));

    LogCatcher logs;
    driver.leaveOpen();
    screen->slotSaveConfig();
    QVERIFY(!QFile::exists(m_dir->dataFile(kBox)));
    // These end as the indexes of the last log lines about writing the account and about the
    // reset. The reset must come later, so the box is deleted after the writes.
    int written = -1;
    int reset = -1;
    for (int i = 0; i < logs.messages().size(); ++i) {
        if (logs.messages().at(i).contains(QLatin1String("BALISE:ACCOUNT")))
            written = i;
        if (logs.messages().at(i).contains(QLatin1String("RESET COMPLET")))
            reset = i;
    }
    QVERIFY(written >= 0);
    QVERIFY(reset > written);

    // A reopened screen starts disarmed.
    screen->LectureParam(true);
    // The account shows "NULL" because the box file has been deleted.
    QCOMPARE(button(screen.get(), "reset")->text(), QStringLiteral("RESET COMPLET"));
    QCOMPARE(button(screen.get(), "compte")->text(), QStringLiteral("NULL"));
}

void TestClassUsine::cancelHides()
{
    writeBox();
    auto screen = makeScreen();
    screen->LectureParam(true);
    screen->show();
    QSignalSpy cancelled(screen.get(), &ClassUsine::signalButtonAnnuler);
    DialogDriver driver;
    // The remote-control row asks for no code, so one answer sets it to 3 before the cancel.
    enterText(driver, QStringLiteral("3"));
    button(screen.get(), "telecommande")->click();
    button(screen.get(), "annuler")->click();
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(screen->isHidden());
    QCOMPARE(m_quits, 0);
    // Cancelling saves nothing: no maker file is created, and a reload shows the value 0 again.
    QVERIFY(!QFile::exists(makerFilePath()));
    screen->LectureParam(true);
    QCOMPARE(button(screen.get(), "telecommande")->text(), QStringLiteral("0"));
}

void TestClassUsine::geometry_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<int>("captionSize");
    QTest::addColumn<int>("valueSize");
    // Landscape centres an 864-pixel square: x = (1920−864)/2 = 528, y = (1080−864)/2 = 108.
    // Portrait spans the full 1080 width with y = (1920−864)/2 = 528.
    QTest::newRow("landscape") << QSize(1920, 1080) << QRect(528, 108, 864, 864) << 11 << 13;
    QTest::newRow("portrait") << QSize(1080, 1920) << QRect(0, 528, 1080, 864) << 14 << 16;
}

void TestClassUsine::geometry()
{
    QFETCH(QSize, window);
    QFETCH(QRect, panel);
    QFETCH(int, captionSize);
    QFETCH(int, valueSize);
    ClassUsine screen;
    screen.slotResize(window.width(), window.height(), 0);
    QCOMPARE(screen.geometry(), panel);
    QCOMPARE(caption(&screen, QStringLiteral("Compte:"))->font().pointSize(), captionSize);
    QCOMPARE(button(&screen, "compte")->font().pointSize(), valueSize);
    QCOMPARE(button(&screen, "reset")->font().pointSize(), valueSize);
    // The icon is a square one twentieth of the panel width, with integer division: 864/20 = 43 in
    // both rows.
    QCOMPARE(button(&screen, "valider")->iconSize(), QSize(panel.width() / 20, panel.width() / 20));
}

QTEST_MAIN(TestClassUsine)
#include "tst_classusine.moc"
