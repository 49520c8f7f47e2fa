/*
 * Drives a whole WARDEL service object inside a temporary data folder and fake system root: its
 * identity read from the encrypted box file, its own heartbeat file, restarting a player that
 * never beats, the queue that runs system command lines, and recursive folder removal. Intervals
 * are shortened with setTimerIntervals and results are awaited with QTRY macros, so the timing
 * tests poll files written by small shell scripts. A fresh LogCatcher collects the service's log
 * lines for every test and is dropped after it.
 */
#include "classversion.h"
#include "fakebin.h"
#include "logcatcher.h"
#include "settings.h"
#include "systemcommandqueue.h"
#include "tempdatadir.h"
#include "wardel.h"
#include "wardeltestkit.h"

#include <QDir>
#include <QtTest>

#include <memory>

using namespace wardeltest;

class TestWardel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void identity_data();
    void identity();
    void ownHeartbeat_data();
    void ownHeartbeat();
    void playerRestart_data();
    void playerRestart();
    void commandQueue_data();
    void commandQueue();
    void deleteDirectory();

private:
    // Made in init() and reset in cleanup(), so checks see only the current test's lines.
    std::unique_ptr<LogCatcher> m_log;
};

void TestWardel::init()
{
    m_log = std::make_unique<LogCatcher>();
}

void TestWardel::cleanup()
{
    m_log.reset();
}

void TestWardel::identity_data()
{
    QTest::addColumn<bool>("withBox");
    QTest::addColumn<QString>("deviceFolder");
    // The device folder is qo_ followed by the account, a slash and the serial; without the box
    // file both fall back to NULL.
    QTest::newRow("box file") << true << "qo_acme/S123";
    QTest::newRow("no box file") << false << "qo_NULL/NULL";
}

void TestWardel::identity()
{
    QFETCH(bool, withBox);
    QFETCH(QString, deviceFolder);
    TempDataDir tmp;
    // A global: the server base is this domain with "zembo/" appended, and it is cleared at the
    // end so later tests do not inherit it.
    classVersion::NOMDEDOMAINE = QStringLiteral("https://manage.example.invalid/");
    if (withBox) {
        QDir().mkpath(tmp.dataDir() + QStringLiteral("DATA"));
        // One row of keys and one row of values, stored encrypted where the service reads its box
        // identity.
        QVERIFY(writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE", "VERSION"}, {"acme", "S123", "4.2"}},
                                    QStringLiteral("DATA/BOX.orvik")));
    }
    // Both home folders exist, and the service is expected to pick pi as its user.
    QDir().mkpath(tmp.systemRoot() + QStringLiteral("/home/ZEMBO"));
    QDir().mkpath(tmp.systemRoot() + QStringLiteral("/home/pi"));

    WARDEL wardel;
    QCOMPARE(wardel.deviceFolder(), deviceFolder);
    QCOMPARE(wardel.serverBase(), QStringLiteral("https://manage.example.invalid/zembo/"));
    // Log lines pad their key names to a fixed column, hence the leading spaces.
    QVERIFY(m_log->contains(QStringLiteral("                  USER=pi")));
    QVERIFY(m_log->contains(QStringLiteral("                   S/N=") + (withBox ? "S123" : "NULL")));
    classVersion::NOMDEDOMAINE.clear();
}

void TestWardel::ownHeartbeat_data()
{
    QTest::addColumn<bool>("tempFolder");
    QTest::newRow("TEMP present") << true;
    QTest::newRow("TEMP missing, not made") << false;
}

void TestWardel::ownHeartbeat()
{
    QFETCH(bool, tempFolder);
    TempDataDir tmp;
    const QString path = tmp.dataDir() + QStringLiteral("TEMP/WATCHDOG_WARDEL.orvik");
    if (tempFolder)
        QDir().mkpath(tmp.dataDir() + QStringLiteral("TEMP"));

    WARDEL wardel;
    // Only the middle interval is short; the counter can reach 3 within QTRY's default wait only
    // if that timer drives the heartbeat.
    wardel.setTimerIntervals(60000, 20, 60000);
    if (tempFolder) {
        // The counter starts at 1 and goes up by one at every beat.
        QTRY_VERIFY(getParam(QStringLiteral("WATCHDOG"), QStringLiteral("TEMP/WATCHDOG_WARDEL.orvik")).toInt() >= 3);
        // The heartbeat file ends with an empty EMPREINTE key.
        QVERIFY(TempDataDir::readFile(path).endsWith("EMPREINTE="));
    } else {
        QTRY_VERIFY(m_log->anyContains(QStringLiteral("Create file Failed!!!!-->") + path));
        // A missing TEMP folder is reported in the log, not created.
        QVERIFY(!QFileInfo::exists(tmp.dataDir() + QStringLiteral("TEMP")));
    }
}

void TestWardel::playerRestart_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("program");  // where the player is started
    QTest::addColumn<QString>("killCall"); // as the fake records it
    QTest::newRow("windows") << "windows" << "C:/Program Files (x86)/Korvo/Korvo.exe" << "taskkill /f /im Korvo.exe";
    QTest::newRow("display") << "dedevuvuz-stft-hawk" << "/mnt/hos-data/ZEMBO/Korvo.sh" << "sudo killall Korvo";
}

void TestWardel::playerRestart()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QString, program);
    QFETCH(QString, killCall);

    TempDataDir tmp(platform);
    FakeBin fake;
    // The player never writes its heartbeat; each start records whether it
    // found its player folder.
    const QString starts = tmp.root() + QStringLiteral("/starts.txt");
    // The fake player is a shell script that appends one word per start, checking for the player
    // file under the folder named by KORVO_DATA_DIR.
    writeScript(tmp.systemFile(program), "if [ -f \"$KORVO_DATA_DIR/VARNELLE/DATA/PLAYER.orvik\" ]; then echo kept; "
                                         "else echo emptied; fi >> '" + starts.toUtf8() + "'\n");
    tmp.writeFile(tmp.dataFile(QStringLiteral("VARNELLE/DATA/PLAYER.orvik")), "PLAYLISTNAME=\"p\"\r\nEMPREINTE=");
    tmp.writeFile(tmp.dataFile(QStringLiteral("VARNELLE/DATA/media/a.jpg")), "jpg");

    WARDEL wardel;
    // Short first and last intervals let the watchdog give up on the silent player several times
    // within the wait.
    wardel.setTimerIntervals(2, 60000, 5);
    QTRY_VERIFY_WITH_TIMEOUT(fileLines(starts).size() >= 3, 120000);
    // The first two restarts leave the player folder alone; by the third PLAYER.orvik is gone, and
    // the whole VARNELLE/DATA folder with it.
    QCOMPARE(fileLines(starts).mid(0, 3), (QStringList{"kept", "kept", "emptied"}));
    QVERIFY(!QFileInfo::exists(tmp.dataDir() + QStringLiteral("VARNELLE/DATA")));
    QVERIFY(wardel.playerWatchdog().restarts() >= 3);
    // Each restart ended the player first (its fake may record a little
    // later); the start-up's USB updater is no part of it.
    const auto restartCalls = [&fake] {
        QStringList calls = fake.calls();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const QString &call) { return call.contains(QLatin1String("RefranoUsb")); }),
                    calls.end());
        return calls;
    };
    QTRY_VERIFY(restartCalls().size() >= 3);
    // Each platform ends the player its own way: taskkill on windows, sudo killall on the display
    // model.
    QCOMPARE(restartCalls().mid(0, 3), (QStringList{killCall, killCall, killCall}));
}

void TestWardel::commandQueue_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("texts"); // sent one right after the other; STEP is the timed fake
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<QStringList>("expected");

    const int plenty = 120000;
    // The sleeping first step proves that lines run one after another: b cannot start before a
    // ends.
    QTest::newRow("three lines in order") << "raspbian" << QStringList{"STEP a 0.3;STEP b 0;STEP c 0"} << plenty
                                          << QStringList{"a start", "a end", "b start", "b end", "c start", "c end"};
    // Quotes keep "a b" as one argument, and a text with no semicolon is a single line.
    QTest::newRow("one line without separator") << "ubuntu" << QStringList{"STEP \"a b\" 0"} << plenty
                                                << QStringList{"a b start", "a b end"};
    // Empty and blank parts between semicolons are skipped.
    QTest::newRow("empty parts skipped") << "dedevuvuz-stft-hawk" << QStringList{";STEP a 0;; ;STEP b 0;"} << plenty
                                         << QStringList{"a start", "a end", "b start", "b end"};
    // A missing program and a failing one are passed over, and the next line still runs.
    QTest::newRow("failures move on") << "ubuntu"
                                      << QStringList{"STEP a 0;/nonexistent/program x;false;STEP b 0"} << plenty
                                      << QStringList{"a start", "a end", "b start", "b end"};
    // A text sent while a line is running is queued behind it, not run beside it.
    QTest::newRow("sent while busy waits its turn") << "ubuntu" << QStringList{"STEP a 0.5", "STEP b 0;STEP c 0"}
                                                    << plenty
                                                    << QStringList{"a start", "a end", "b start", "b end", "c start", "c end"};
    // The limit holds for every line: it must leave the next one time to run on a busy machine.
    QTest::newRow("time limit ends a hung line") << "ubuntu" << QStringList{"sleep 60;STEP b 0"} << 5000
                                                 << QStringList{"b start", "b end"};
    // These platforms queue nothing, so the queue is idle and empty at once.
    QTest::newRow("windows runs nothing") << "windows" << QStringList{"STEP a 0"} << plenty << QStringList();
    QTest::newRow("android runs nothing") << "android" << QStringList{"STEP a 0"} << plenty << QStringList();
}

void TestWardel::commandQueue()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QStringList, texts);
    QFETCH(int, timeLimit);
    QFETCH(QStringList, expected);

    TempDataDir tmp(platform);
    const QString log = tmp.root() + QStringLiteral("/steps.txt");
    const QString step = tmp.root() + QStringLiteral("/step");
    // The step script writes "<name> start", sleeps the given seconds, then writes "<name> end",
    // all into one shared log.
    writeScript(step, "echo \"$1 start\" >> '" + log.toUtf8() + "'\nsleep \"$2\"\necho \"$1 end\" >> '" + log.toUtf8() + "'\n");

    WARDEL wardel;
    wardel.systemCommands()->setTimeLimit(timeLimit);
    // text is a copy because replace() changes it in place; STEP becomes the script's path.
    for (QString text : qAsConst(texts))
        wardel.SendSystemCommand(text.replace(QStringLiteral("STEP"), step));

    if (expected.isEmpty()) {
        QVERIFY(!wardel.systemCommands()->busy());
        QVERIFY(wardel.systemCommands()->pending().isEmpty());
        return;
    }
    // Waits up to 30 s for the complete list, in order.
    QTRY_COMPARE_WITH_TIMEOUT(fileLines(log), expected, 30000);
    QTRY_VERIFY(!wardel.systemCommands()->busy());
}

void TestWardel::deleteDirectory()
{
    TempDataDir tmp;
    const QString tree = tmp.root() + QStringLiteral("/tree");
    const QString outside = tmp.root() + QStringLiteral("/outside");
    tmp.writeFile(tree + QStringLiteral("/a.txt"), "a");
    tmp.writeFile(tree + QStringLiteral("/.hidden"), "h");
    tmp.writeFile(tree + QStringLiteral("/sub/deeper/b.txt"), "b");
    QDir().mkpath(tree + QStringLiteral("/empty"));
    tmp.writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    // These links point outside the tree; removal must drop the links and leave their targets.
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/sub/linked-folder")));
    QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/linked-file")));

    // Removal reaches hidden files, nested and empty folders and links, logging each file and
    // finally the folder itself.
    QVERIFY(WARDEL::deleteDirectory(tree));
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(TempDataDir::readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    QVERIFY(m_log->contains(QStringLiteral("Fichier supprimé : ") + tree + QStringLiteral("/sub/deeper/b.txt")));
    QVERIFY(m_log->contains(QStringLiteral("Répertoire supprimé : ") + tree));

    // A link given as the folder goes as a link.
    QVERIFY(QFile::link(outside, tree));
    // A link passed as the folder is removed as a link; its target folder and file stay.
    QVERIFY(WARDEL::deleteDirectory(tree));
    QVERIFY(!QFileInfo::exists(tree) && !QFileInfo(tree).isSymLink());
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));

    // A path that no longer exists returns false and logs that the folder does not exist.
    QVERIFY(!WARDEL::deleteDirectory(tree));
    QVERIFY(m_log->contains(QStringLiteral("Le répertoire n'existe pas : ") + tree));
}

QTEST_MAIN(TestWardel)
#include "tst_wardel.moc"
