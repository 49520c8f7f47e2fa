/*
 * Exercises WARDEL's command handling end to end against a temporary data folder, fake system
 * programs and a loopback HTTP server. Each test builds a Device (an enciphered box file, log
 * folders, server routes). It then either calls handleCompanionCommand directly, lets WARDEL's own
 * timers run, or drives the main and remote machines by hand through the GuideUpdate and
 * slotGetHttpCommandRemote slots. Results are read back from the fake programs' call log, the
 * event log file, the LogCatcher, the server's recorded requests and WARDEL's step getters.
 * Smaller cases check DownloadGate, the MAC address choice and recording in networksurvey, and the
 * restore of a backup.
 */
#include "classversion.h"
#include "clock.h"
#include "commandvocabulary.h"
#include "companioncommand.h"
#include "downloadgate.h"
#include "fakebin.h"
#include "logcatcher.h"
#include "networksurvey.h"
#include "settings.h"
#include "systemcommandqueue.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"
#include "wardel.h"
#include "wardeltestkit.h"

#include <QDir>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using namespace wardeltest;

// Registers the interface list as a metatype so QTest::addColumn can hold it as a data column in
// systemMac_data.
Q_DECLARE_METATYPE(QList<networksurvey::Interface>)

namespace {

// A line sent after the command under test. The vocabulary test relies on lines running in the
// order they are sent, so everything the fake log records before this line came from that command.
const QString kSentinel = QStringLiteral("sudo SENTINEL");
// The pause between two ticks given by hand while a transfer is awaited.
constexpr int kHandTickMs = 10;

// A device with its box file, its log folder and a management server on the loopback.
struct Device
{
    // The defaults give an ubuntu device with account acme and serial 123, which is why other
    // tests serve the remote file under "qo_acme/123". The server listens before its base URL is
    // stored in classVersion::NOMDEDOMAINE, so the code under test addresses this loopback server.
    explicit Device(const QString &platform = QStringLiteral("ubuntu"),
                    const QString &account = QStringLiteral("acme"), const QString &serial = QStringLiteral("123"))
        : tmp(platform)
    {
        // DATA/LOG receives Events.orvik, which events() reads back.
        QDir().mkpath(tmp.dataDir() + QStringLiteral("DATA/LOG"));
        QDir().mkpath(tmp.dataDir() + QStringLiteral("TEMP"));
        // The table's first row holds the keys and its second row the values, the same shape
        // serveRemoteFile and the remote tests use. The account and serial here form the device
        // folder "qo_<account>/<serial>" that accountInServerUrls checks.
        writeParamFileCrypt({{"ACCOUNT", "NUMEROSERIE", "VERSION"}, {account, serial, "V1.00"}},
                            QStringLiteral("DATA/BOX.orvik"));
        server.listen();
        // The server deletes what it is asked to delete.
        server.route("/zembo/json_Cmd.php", [this](const TestHttpRequest &request) {
            const QUrlQuery query = request.urlQuery();
            // PathFile is fully decoded, then percent-encoded again with "/" kept, so it matches
            // the route key serveRemoteFile built; for example, account "acme&co+1" gives
            // "qo_acme%26co%2B1/123/WARDEL.orvik".
            if (query.queryItemValue(QStringLiteral("Cmd_Php")) == QLatin1String("DELETE_FILE"))
                server.removeRoute("/zembo/"
                                   + QUrl::toPercentEncoding(
                                       query.queryItemValue(QStringLiteral("PathFile"), QUrl::FullyDecoded), "/"));
            return TestHttpRoute::ok("{}", "application/json");
        });
        // Every upload is answered "OK"; uploads() reads them back from the recorded requests.
        server.route("/zembo/upload.php", TestHttpRoute::ok("OK", "text/plain"));
        classVersion::NOMDEDOMAINE = server.baseUrl();
    }
    // Clearing the domain keeps this Device's port from reaching the next test's WARDEL.
    ~Device() { classVersion::NOMDEDOMAINE.clear(); }

    // The remote command file of the device folder, enciphered as the server keeps it.
    void serveRemoteFile(const QString &devicePath, const QList<QStringList> &table)
    {
        QVERIFY(writeParamFileCrypt(table, QStringLiteral("served.orvik")));
        server.route("/zembo/" + QUrl::toPercentEncoding(devicePath, "/") + "/WARDEL.orvik",
                     TestHttpRoute::ok(TempDataDir::readFile(tmp.dataDir() + QStringLiteral("served.orvik"))));
    }

    // Keeps only the text after the first " [ui] " on each line of Events.orvik and drops carriage
    // returns, so comparisons ignore whatever comes before the tag. A line without the tag yields
    // an empty string.
    QStringList events() const
    {
        QStringList texts;
        for (const QString &line : fileLines(tmp.dataDir() + QStringLiteral("DATA/LOG/Events.orvik")))
            texts << line.section(QStringLiteral(" [ui] "), 1).remove(QLatin1Char('\r'));
        return texts;
    }

    // Uploaded file names, as the multipart bodies name them.
    QStringList uploads() const
    {
        QStringList names;
        for (const TestHttpRequest &request : server.requests("/zembo/upload.php")) {
            for (const TestMultipartPart &part : request.parts())
                names << QString::fromUtf8(request.urlQuery().queryItemValue(QStringLiteral("Upload_Path")).toUtf8()
                                           + part.fileName);
        }
        return names;
    }

    // True as soon as any upload name contains the fragment, so callers can match a suffix such as
    // "_CommandFeedBack.txt" or a folder such as "Reports/" without the full name.
    bool uploaded(const QString &fragment) const
    {
        for (const QString &name : uploads()) {
            if (name.contains(fragment))
                return true;
        }
        return false;
    }

    // Built before server, since the constructor's initializer uses it and the server routes read
    // from its folder; members are destroyed in reverse order, so the server goes first.
    TempDataDir tmp;
    TestHttpServer server;
};

// Invokes the slot by name through the meta-object, so the test reaches it whatever its access;
// one call is one tick of the main machine.
void tickMain(WARDEL &wardel)
{
    QMetaObject::invokeMethod(&wardel, "GuideUpdate");
}

// One call is one tick of the remote command machine, invoked by name for the same reason as
// tickMain.
void tickRemote(WARDEL &wardel)
{
    QMetaObject::invokeMethod(&wardel, "slotGetHttpCommandRemote");
}

// Ticks the main machine into its idle step and through one idle body.
void runIdleBody(WARDEL &wardel)
{
    // Gives at most 10 ticks to reach step 91 and stops early once there; the three ticks that
    // follow are the idle body, in which a pending local command is taken.
    for (int i = 0; wardel.mainStep() != 91 && i < 10; ++i)
        tickMain(wardel);
    for (int i = 0; i < 3; ++i)
        tickMain(wardel);
}

// The test ticks both machines itself: the main one is brought to idle, the
// remote one fetches as soon as it may. The search time is planned from
// 10:00 and can fall on that very minute; the clock then goes back to 08:00 so
// that no update search takes the main machine away from idle.
void tickByHand(WARDEL &wardel)
{
    // Hour-long intervals keep WARDEL's own timers quiet, so only the test's explicit ticks move
    // the machines.
    wardel.setTimerIntervals(3600000, 3600000, 3600000);
    wardel.setWaitTicks(waitTicksAt(kHandTickMs));
    // A period of 0 lets the remote machine fetch on its second tick, as the callers' "counts the
    // period" and "fetches" ticks show.
    wardel.setRemoteCommandPeriod(0);
    korvo::setClock(QDateTime(QDate(2024, 3, 9), QTime(10, 0)), true);
    for (int i = 0; wardel.mainStep() != 90 && i < 10; ++i)
        tickMain(wardel);
    // Guards the premise that the planned search time is not before 10:00; moving the clock back
    // to 08:00 then puts it two hours or more in the future.
    QVERIFY(wardel.plannedSearchTime() >= QTime(10, 0));
    korvo::setClock(QDateTime(QDate(2024, 3, 9), QTime(8, 0)), true);
    runIdleBody(wardel);
    QCOMPARE(wardel.mainStep(), 91);
}

// Ticks the remote machine until it leaves `step`, letting the transfer answer.
bool tickRemoteWhile(WARDEL &wardel, int step)
{
    // Caps the wait at 20 seconds of real time. qWait runs the event loop between ticks so the
    // transfer's reply can arrive. The return value lets a caller's QVERIFY fail on timeout
    // instead of hanging.
    QElapsedTimer clock;
    clock.start();
    while (wardel.remoteCommandStep() == step && clock.elapsed() < 20000) {
        tickRemote(wardel);
        QTest::qWait(kHandTickMs);
    }
    return wardel.remoteCommandStep() != step;
}

QString pendingTag()
{
    // The command pending in the companion command file; the tests read "0" there once a command
    // has been taken.
    return getParam(companion::commandTag, companion::commandFile);
}

// A query value as the server's PHP reads it: "+" is a blank, then the
// percent-encoding is undone.
QString phpQueryValue(const TestHttpRequest &request, const QByteArray &key)
{
    // Taken by value because replace changes the item in place.
    for (QByteArray item : request.query.split('&')) {
        if (item.startsWith(key + '='))
            return QUrl::fromPercentEncoding(item.mid(key.size() + 1).replace('+', ' '));
    }
    return QString();
}

} // namespace

// QtTest runs each private slot as a test; each "_data" slot fills the rows for the slot of the
// same name, and init and cleanup run around the tests.
class TestWardelCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void vocabulary_data();
    void vocabulary();
    void idleStepTakesTheCommand();
    void remoteCommandFile_data();
    void remoteCommandFile();
    void updateFromLink_data();
    void updateFromLink();
    void pendingLocalCommandKept_data();
    void pendingLocalCommandKept();
    void accountInServerUrls_data();
    void accountInServerUrls();
    void downloadGate();
    void systemMac_data();
    void systemMac();
    void macAddressChange();
    void backupRestore_data();
    void backupRestore();

private:
    // Made fresh in init and dropped in cleanup, so anyContains only sees what the current test
    // logged.
    std::unique_ptr<LogCatcher> m_log;
};

void TestWardelCommands::init()
{
    m_log = std::make_unique<LogCatcher>();
}

void TestWardelCommands::cleanup()
{
    m_log.reset();
}

// Maps one companion command line to its effects. A keyword must stand alone: "RESEARCHSYSTX" and
// "UPDATE2" are logged as COMMANDLINE events and leave the step at 0. "BACKUP-1" and "please
// REBOOT" still match inside a longer line, and lower-case "reboot" matches too, while "sudo
// startvpn" is run as a plain line. RECUPDEBUG accepts only a date: "-24-03-09" becomes the upload
// argument, while a bare keyword or a path is refused in the log.
void TestWardelCommands::vocabulary_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("step");           // the main step right after (0: unchanged)
    QTest::addColumn<QStringList>("calls");  // system programs started, as the fakes record them
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("logLine");    // a line the command logs, if any
    QTest::addColumn<QString>("uploadDate"); // the debug date asked for, if any

    const QString u = QStringLiteral("ubuntu");
    const QString research = QStringLiteral("Déclenchement manuel recherche MAJ");
    // The reboot rows expect these two events and step 90 on every platform; only the programs
    // started differ.
    const QStringList reboot{"Déclenchement manuel REBOOT", "REDEMARRAGE BOITIER"};
    QTest::newRow("RESEARCHSYST") << u << "RESEARCHSYST" << 310 << QStringList() << QStringList{research} << "" << "";
    QTest::newRow("RESEARCHSYST and more is a line") << u << "RESEARCHSYSTX" << 0 << QStringList()
                                                     << QStringList{"COMMANDLINE-->RESEARCHSYSTX"} << "" << "";
    QTest::newRow("BACKUPSYST") << u << "BACKUPSYST" << 70 << QStringList()
                                << QStringList{"Déclenchement manuel BACKUPSYST"} << "" << "";
    QTest::newRow("BACKUP anywhere") << u << "BACKUP-1" << 70 << QStringList() << QStringList{research} << "" << "";
    QTest::newRow("UPDATE") << u << "UPDATE" << 42 << QStringList() << QStringList{research} << "" << "";
    QTest::newRow("UPDATE and a digit is a line") << u << "UPDATE2" << 0 << QStringList()
                                                  << QStringList{"COMMANDLINE-->UPDATE2"} << "" << "";
    QTest::newRow("REBOOT") << u << "please REBOOT" << 90 << QStringList{"sudo reboot"} << reboot << "" << "";
    QTest::newRow("reboot in lower case") << "raspberry4" << "reboot" << 90 << QStringList{"sudo reboot"} << reboot
                                          << "" << "";
    // On windows, not even "sudo reboot" is started.
    QTest::newRow("reboot on windows runs nothing") << "windows" << "reboot" << 90 << QStringList() << reboot << ""
                                                    << "";
    QTest::newRow("STARTVPN") << u << "STARTVPN" << 0 << QStringList{"OpenVpnTalvo"}
                              << QStringList{"Déclenchement manuel STARTVPN"} << "" << "";
    QTest::newRow("STARTTEAMVIEWER") << u << "STARTTEAMVIEWER" << 0 << QStringList()
                                     << QStringList{"Déclenchement manuel STARTTEAMVIEWER"} << "" << "";
    QTest::newRow("STOPTEAMVIEWER") << u << "STOPTEAMVIEWER" << 0
                                    << QStringList{"sudo systemctl stop teamviewerd.service"}
                                    << QStringList{"Déclenchement manuel STOPTEAMVIEWER"} << "" << "";
    QTest::newRow("STARTSCREENSHOT") << u << "STARTSCREENSHOT" << 0 << QStringList()
                                     << QStringList{"Déclenchement du screenshot"} << "" << "";
    QTest::newRow("ACTIVEDEBUG") << u << "ACTIVEDEBUG" << 0 << QStringList()
                                 << QStringList{"Déclenchement manuel ACTIVEDEBUG"} << "" << "";
    QTest::newRow("RECUPDEBUG with a date") << u << "RECUPDEBUG-24-03-09" << 0 << QStringList() << QStringList()
                                            << "" << "24-03-09";
    QTest::newRow("RECUPDEBUG alone names no file") << u << "RECUPDEBUG" << 0 << QStringList() << QStringList()
                                                    << "RECUPDEBUG: date refusée" << "";
    QTest::newRow("RECUPDEBUG with a path") << u << "RECUPDEBUG-../../etc/x" << 0 << QStringList() << QStringList()
                                            << "RECUPDEBUG: date refusée" << "";
    // The HDMI error is matched inside a longer message, stops Korvo with killall, and logs the
    // whole message after a fixed prefix.
    QTest::newRow("HDMI error") << u << "ERRORMESSAGE: Fatal Error HDMI lost" << 0
                                << QStringList{"sudo killall Korvo"}
                                << QStringList{"Fatal Error HDMI KORVO-->ERRORMESSAGE: Fatal Error HDMI lost"} << ""
                                << "";
    QTest::newRow("START ACCESSPOINT") << u << "START ACCESSPOINT" << 0 << QStringList() << QStringList() << "" << "";
    QTest::newRow("STOP ACCESSPOINT") << u << "STOP ACCESSPOINT" << 0 << QStringList() << QStringList() << "" << "";
    QTest::newRow("MAJ without a link") << u << "MAJ" << 0 << QStringList() << QStringList()
                                        << "Mauvais lien de mise à jour détecté" << "";
    // The line is split at ";" and each part started in order, while the event keeps the whole
    // line.
    QTest::newRow("lines joined run in order") << u << "sudo one;sudo two" << 0 << QStringList{"sudo one", "sudo two"}
                                               << QStringList{"COMMANDLINE-->sudo one;sudo two"} << "" << "";
    // On raspberry3 a forced reboot becomes a display-manager restart; on ubuntu, the next row,
    // the same line runs as written.
    QTest::newRow("forced restart on a Raspberry Pi") << "raspberry3" << "sudo reboot -f" << 0
                                                      << QStringList{"sudo systemctl restart display-manager"}
                                                      << QStringList{"COMMANDLINE-->sudo reboot -f"} << "" << "";
    QTest::newRow("forced restart on a PC") << u << "sudo reboot -f" << 0 << QStringList{"sudo reboot -f"}
                                            << QStringList{"COMMANDLINE-->sudo reboot -f"} << "" << "";
    QTest::newRow("lower case words are lines") << u << "sudo startvpn" << 0 << QStringList{"sudo startvpn"}
                                                << QStringList{"COMMANDLINE-->sudo startvpn"} << "" << "";
}

// Puts the command in the companion file, then calls handleCompanionCommand once, with hour-long
// timers so that nothing else acts. A copy of the fake program at OpenVpnTalvo gives STARTVPN
// something it can start and record. DebugActif.txt starts at 01/01/2020 so that ACTIVEDEBUG's
// rewrite to the clock's date shows. DATA/COMMAND.txt starts at "0"; only STARTSCREENSHOT writes
// its own name there.
void TestWardelCommands::vocabulary()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QString, command);
    QFETCH(int, step);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, events);
    QFETCH(QString, logLine);
    QFETCH(QString, uploadDate);

    Device device(platform);
    FakeBin fake;
    QVERIFY(QFile::copy(FakeBin::folder() + QStringLiteral("/fake-program"),
                        device.tmp.systemFile(QStringLiteral("/home/ZEMBO/DATA/OpenVpnTalvo"))));
    device.tmp.writeFile(device.tmp.dataFile(QStringLiteral("DebugActif.txt")), "01/01/2020\n");
    // The fixed clock gives the date "09/03/2024" that ACTIVEDEBUG is expected to write.
    korvo::setClock(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
    QVERIFY(setParam(companion::commandTag, QStringLiteral("0"), QStringLiteral("DATA/COMMAND.txt")));
    QVERIFY(setParam(companion::commandTag, command, companion::commandFile));

    WARDEL wardel;
    wardel.setTimerIntervals(3600000, 3600000, 3600000);
    wardel.handleCompanionCommand();

    // Every row, refused or not, leaves the pending command at "0".
    QCOMPARE(pendingTag(), QStringLiteral("0"));
    QCOMPARE(wardel.mainStep(), step);
    QCOMPARE(device.events(), events);
    if (!logLine.isEmpty())
        QVERIFY(m_log->anyContains(logLine));
    // Only the rows with a date expect upload request 7 and that date as the argument; all others
    // leave the request at 0.
    QCOMPARE(wardel.uploadRequest(), uploadDate.isEmpty() ? 0 : 7);
    if (!uploadDate.isEmpty())
        QCOMPARE(wardel.uploadArgument(), uploadDate);
    QCOMPARE(getParam(companion::commandTag, QStringLiteral("DATA/COMMAND.txt")),
             command == QLatin1String("STARTSCREENSHOT") ? QStringLiteral("STARTSCREENSHOT") : QStringLiteral("0"));
    QCOMPARE(TempDataDir::readFile(device.tmp.dataDir() + QStringLiteral("DebugActif.txt")),
             command == QLatin1String("ACTIVEDEBUG") ? QByteArray("09/03/2024\n") : QByteArray("01/01/2020\n"));

    // Nothing runs on windows, so the queue must be idle and the sentinel check is skipped.
    if (platform == QLatin1String("windows")) {
        QVERIFY(!wardel.systemCommands()->busy());
        return;
    }
    // What the command started comes before a line sent after it.
    wardel.SendSystemCommand(kSentinel);
    QTRY_VERIFY(fake.calls().contains(kSentinel));
    // Fake log lines are trimmed before comparing. Everything before the sentinel must equal the
    // expected calls exactly, so an extra, missing or reordered program fails the row.
    QStringList seen;
    for (const QString &call : fake.calls())
        seen << call.trimmed();
    QCOMPARE(seen.mid(0, seen.indexOf(kSentinel)), calls);
}

// Two appended commands must sit in a file with no group or other access. With a 10 ms first
// interval, WARDEL runs on its own timers until the second command is started. The test then
// checks the order of the two commands, the start-up effects, and that the file is still
// unreadable by others after it was rewritten to "0".
void TestWardelCommands::idleStepTakesTheCommand()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    Device device;
    FakeBin fake;
    QVERIFY(companion::appendCommand(QStringLiteral("sudo first")));
    QVERIFY(companion::appendCommand(QStringLiteral("sudo second")));
    const QFileInfo file(device.tmp.dataDir() + companion::commandFile);
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                                   | QFileDevice::WriteGroup),
             QFileDevice::Permissions());

    WARDEL wardel;
    wardel.setTimerIntervals(10, 3600000, 3600000);
    QTRY_VERIFY(fake.calls().contains(QStringLiteral("sudo second")));
    QCOMPARE(pendingTag(), QStringLiteral("0"));
    QVERIFY(fake.calls().indexOf(QStringLiteral("sudo first")) < fake.calls().indexOf(QStringLiteral("sudo second")));
    // The start-up ran the USB updater first and recorded the device's MAC address.
    QVERIFY(fake.calls().first().startsWith(QStringLiteral("sudo ") + device.tmp.systemRoot()
                                            + QStringLiteral("/home/ZEMBO/RefranoUsb")));
    QVERIFY(QFileInfo::exists(device.tmp.dataDir() + QStringLiteral("MACADRESSE.txt")));
    QVERIFY(wardel.plannedSearchTime().isValid());
    QVERIFY(!(QFileInfo(file.filePath()).permissions() & QFileDevice::ReadOther));
}

// Each table is a key row and a value row. COMMANDHTTP holds "sudo remote-cmd|extra.ovpn", and
// only "sudo remote-cmd" is expected to start. The COMMAND_PASS lines run the step script one
// after another: a sleeps 0.3 s, b is quiet so only its end is logged, and c starts only after b
// has ended. The link on port 1 is only checked as stored in the first row, while in the MAJ row
// it starts the update.
void TestWardelCommands::remoteCommandFile_data()
{
    QTest::addColumn<QList<QStringList>>("file");
    QTest::addColumn<QStringList>("calls");     // system programs the command started
    QTest::addColumn<QStringList>("lineSteps"); // what the remote lines recorded, in order
    QTest::addColumn<QString>("logLine");

    QTest::newRow("command, link and three lines")
        << QList<QStringList>{{"COMMANDHTTP", "LINK", "COMMAND_PASS", "COMMAND_PASS1", "COMMAND_PASS2"},
                              {"sudo remote-cmd|extra.ovpn", "https://127.0.0.1:1/p.tar", "STEP a 0.3",
                               "STEP b 0 quiet", "STEP c 0"}}
        << QStringList{"sudo remote-cmd"}
        << QStringList{"a start", "a end", "b end", "c start", "c end"} << "";
    QTest::newRow("MAJ with the link of the file")
        << QList<QStringList>{{"LINK", "COMMANDHTTP"}, {"https://127.0.0.1:1/p.tar", "MAJ"}}
        << QStringList() << QStringList() << "Mise à jour en cours...";
    QTest::newRow("lines without a command run nothing")
        << QList<QStringList>{{"COMMAND_PASS", "COMMAND_PASS1"}, {"STEP a 0", "STEP b 0"}} << QStringList()
        << QStringList() << "";
}

// Serves the file under an account holding "&" and "+", with a remote period of 1 and wait ticks
// scaled to 20 ms. It waits for the delete request and checks that the downloaded copy under
// FENDRA/DOWNLOAD/DATA is gone. Rows with lines then expect a feedback upload, a report upload and
// the stored link. The other rows expect a return to step 5, no step script run and no feedback.
void TestWardelCommands::remoteCommandFile()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QList<QStringList>, file);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lineSteps);
    QFETCH(QString, logLine);

    // An account whose name must be encoded in the delete request.
    Device device(QStringLiteral("ubuntu"), QStringLiteral("acme&co+1"), QStringLiteral("123"));
    FakeBin fake;
    const QString steps = device.tmp.root() + QStringLiteral("/steps.txt");
    const QString step = device.tmp.root() + QStringLiteral("/step");
    // Each line records its start (unless told to be quiet) and its end.
    writeScript(step, "[ \"$3\" = quiet ] || echo \"$1 start\" >> '" + steps.toUtf8() + "'\nsleep \"$2\"\necho \"$1 end\" >> '"
                          + steps.toUtf8() + "'\n");
    // Swaps the placeholder for the script's path in every value, including the command and the
    // link, where it does not occur.
    for (QString &value : file[1])
        value.replace(QStringLiteral("STEP"), step);
    device.serveRemoteFile(QStringLiteral("qo_acme&co+1/123"), file);

    WARDEL wardel;
    wardel.setRemoteCommandPeriod(1);
    wardel.setTimerIntervals(20, 3600000, 3600000);
    wardel.setWaitTicks(waitTicksAt(20));

    QTRY_VERIFY_WITH_TIMEOUT(!device.server.requests("/zembo/json_Cmd.php").isEmpty(), 20000);
    const TestHttpRequest deletion = device.server.requests("/zembo/json_Cmd.php").first();
    // The raw query must hold %26 and %2B, so the server neither splits the account at "&" nor
    // reads "+" as a blank.
    QVERIFY(deletion.query.contains("PathFile=qo_acme%26co%2B1/123/WARDEL.orvik"));
    QCOMPARE(deletion.urlQuery().queryItemValue(QStringLiteral("Cmd_Php")), QStringLiteral("DELETE_FILE"));
    QVERIFY(!QFileInfo::exists(device.tmp.dataDir() + QStringLiteral("FENDRA/DOWNLOAD/DATA/WARDEL.orvik")));

    if (!lineSteps.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(device.uploaded(QStringLiteral("_CommandFeedBack.txt")), 20000);
        QCOMPARE(fileLines(steps), lineSteps);
        QVERIFY(device.uploaded(QStringLiteral("Reports/")));
        QCOMPARE(wardel.updateLink(), QStringLiteral("https://127.0.0.1:1/p.tar"));
    } else {
        // Back to its pause once the file is done with.
        QTRY_COMPARE(wardel.remoteCommandStep(), 5);
        QVERIFY(!QFileInfo::exists(steps));
        QVERIFY(!device.uploaded(QStringLiteral("CommandFeedBack")));
    }
    for (const QString &call : calls)
        QTRY_VERIFY(fake.calls().contains(call));
    if (!logLine.isEmpty())
        QTRY_VERIFY(m_log->anyContains(logLine));
}

// updateFromLink turns the keyword links into URLs. Only https links start the update: plain http,
// a URL ending in a folder with no file name, and a command line that merely contains "http" are
// refused. A 404 is accepted but installs nothing. In the "chmod without effect" row the update
// starts and chmod is called, yet the installer must not run.
void TestWardelCommands::updateFromLink_data()
{
    QTest::addColumn<QString>("link");    // "https", "http", "404", "no name" or a literal link
    QTest::addColumn<bool>("accepted");   // the MAJ command starts the update
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("chmodWorks"); // the system's chmod makes the file executable
    QTest::newRow("good https link installs") << "https" << true << true << true;
    QTest::newRow("chmod without effect") << "https" << true << false << false;
    QTest::newRow("http refused") << "http" << false << false << true;
    QTest::newRow("404") << "404" << true << false << true;
    QTest::newRow("empty name") << "no name" << false << false << true;
    QTest::newRow("holding http is not a link") << "sudo rm -rf /tmp/x http" << false << false << true;
}

// A test CA is trusted in the default SSL configuration, and the scope guard restores the previous
// configuration even when a QVERIFY returns early. Both servers serve the same installer, so the
// request counts show which link was followed; the plain server must never be asked. The installer
// only touches a marker file, which makes its run visible.
void TestWardelCommands::updateFromLink()
{
    QFETCH(QString, link);
    QFETCH(bool, accepted);
    QFETCH(bool, installed);
    QFETCH(bool, chmodWorks);
    KORVO_REQUIRE_FAKE_PROGRAMS();

    TestCa ca;
    QVERIFY2(ca.isValid(), qPrintable(ca.error()));
    const QSslConfiguration before = ca.trustInDefaultConfiguration();
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });
    Device device;
    FakeBin fake;
    // Recorded, and then run for real unless it is to have no effect.
    fake.addProgram(QStringLiteral("chmod"), "#!/bin/sh\nprintf '%s\\n' \"chmod $*\" >> \"$KORVO_FAKEBIN_LOG\"\n"
                                             + QByteArray(chmodWorks ? "exec /bin/chmod \"$@\"\n" : "exit 0\n"));
    TestHttpsServer https(ca.serverCertificate(), ca.serverKey());
    QVERIFY(https.listen());
    const QString marker = device.tmp.root() + QStringLiteral("/installer-ran");
    const QByteArray installer = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    https.route("/files/install.sh", TestHttpRoute::ok(installer));
    device.server.route("/files/install.sh", TestHttpRoute::ok(installer));
    // The keywords become real URLs; the last row's line is used as it stands.
    if (link == QLatin1String("https"))
        link = https.url(QStringLiteral("files/install.sh"));
    else if (link == QLatin1String("http"))
        link = device.server.url(QStringLiteral("files/install.sh"));
    else if (link == QLatin1String("404"))
        link = https.url(QStringLiteral("files/missing.sh"));
    else if (link == QLatin1String("no name"))
        link = https.url(QStringLiteral("files/"));
    device.serveRemoteFile(QStringLiteral("qo_acme/123"), {{"LINK", "COMMANDHTTP"}, {link, "MAJ"}});

    WARDEL wardel;
    wardel.setRemoteCommandPeriod(1);
    wardel.setRemoteAccessIntervals(20, 3600000);
    wardel.setTimerIntervals(20, 3600000, 3600000);
    // A chmod that works must not be given up, however slowly it runs; the
    // one without effect meets its designed count of ticks.
    WARDEL::WaitTicks waits = waitTicksAt(20);
    if (!chmodWorks)
        waits.chmod = WARDEL::WaitTicks().chmod;
    wardel.setWaitTicks(waits);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->anyContains(QStringLiteral("Mise à jour avec le lien: ") + link), 20000);
    QCOMPARE(m_log->anyContains(QStringLiteral("Mise à jour en cours...")), accepted);
    QCOMPARE(m_log->anyContains(QStringLiteral("Mauvais lien de mise à jour détecté")), !accepted);
    if (installed) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        // Stored under its own name in a folder of its own.
        QCOMPARE(TempDataDir::readFile(device.tmp.dataDir() + QStringLiteral("FENDRA/MAJ/install.sh")), installer);
    }
    // The expected chmod call on the stored installer; it is made whenever the file was
    // downloaded, whether installed or in the row where chmod has no effect.
    const QString chmod = QStringLiteral("chmod +x ") + device.tmp.dataDir() + QStringLiteral("FENDRA/MAJ/install.sh");
    if (installed || !chmodWorks)
        QTRY_VERIFY(fake.calls().contains(chmod));
    // The update ends by itself and leaves the download gate free.
    QTRY_VERIFY_WITH_TIMEOUT(!wardel.majRunning(), 20000);
    QCOMPARE(wardel.majStep(), 0);
    // The update must not keep the gate under its folder name FENDRA/MAJ/ once it is done.
    QTRY_VERIFY(wardel.downloadGate().holder() != QLatin1String("FENDRA/MAJ/"));
    // missing.sh is fetched once, and only in the 404 row. install.sh is fetched once exactly when
    // it was downloaded, and refused links fetch nothing.
    QCOMPARE(https.requests("/files/missing.sh").size(), link.endsWith(QLatin1String("missing.sh")) ? 1 : 0);
    QCOMPARE(https.requests("/files/install.sh").size(), installed || !chmodWorks ? 1 : 0);
    QVERIFY(device.server.requests("/files/install.sh").isEmpty());
    if (!installed)
        QVERIFY(!QFileInfo::exists(marker));
}

void TestWardelCommands::pendingLocalCommandKept_data()
{
    QTest::addColumn<bool>("localHandled"); // the main machine takes the local command in time
    QTest::newRow("remote waits its turn") << true;
    QTest::newRow("remote left on the server") << false;
}

// A local command is pending when the remote file brings another. Ticks traced: the first counts
// the period, the second fetches (step 1), the transfer leads to step 2, and two more read the
// file. The remote command must not overwrite "sudo local". When the main machine takes the local
// command, the remote one is placed next and the server file is deleted. Otherwise the remote
// machine goes back to step 5 and leaves the file on the server.
void TestWardelCommands::pendingLocalCommandKept()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(bool, localHandled);
    Device device;
    FakeBin fake;
    device.serveRemoteFile(QStringLiteral("qo_acme/123"), {{"COMMANDHTTP"}, {"sudo remote"}});

    WARDEL wardel;
    tickByHand(wardel);
    QVERIFY(setParam(companion::commandTag, QStringLiteral("sudo local"), companion::commandFile));

    tickRemote(wardel); // counts the period
    tickRemote(wardel); // fetches
    QCOMPARE(wardel.remoteCommandStep(), 1);
    QVERIFY(tickRemoteWhile(wardel, 1));
    QCOMPARE(wardel.remoteCommandStep(), 2);
    tickRemote(wardel); // reads the file
    tickRemote(wardel);
    QCOMPARE(pendingTag(), QStringLiteral("sudo local"));

    if (localHandled) {
        runIdleBody(wardel);
        QTRY_VERIFY(fake.calls().contains(QStringLiteral("sudo local")));
        tickRemote(wardel);
        QCOMPARE(pendingTag(), QStringLiteral("sudo remote"));
        QTRY_VERIFY(!device.server.requests("/zembo/json_Cmd.php").isEmpty());
        runIdleBody(wardel);
        QTRY_VERIFY(fake.calls().contains(QStringLiteral("sudo remote")));
    } else {
        // 70 ticks without an idle body are enough for the remote machine to give up waiting, as
        // the step 5 check shows.
        for (int i = 0; i < 70; ++i)
            tickRemote(wardel);
        QCOMPARE(wardel.remoteCommandStep(), 5);
        QCOMPARE(pendingTag(), QStringLiteral("sudo local"));
        // Not deleted: the next fetch brings it again.
        QVERIFY(device.server.requests("/zembo/json_Cmd.php").isEmpty());
    }
}

void TestWardelCommands::accountInServerUrls_data()
{
    QTest::addColumn<QString>("account");
    // Besides a plain name, the rows hold characters that mean something in a URL: a blank, "#",
    // "?", "%", "&" and "+".
    QTest::newRow("association account") << "92130_RELAIVA";
    QTest::newRow("blank") << "Boutique Nord";
    QTest::newRow("fragment") << "Nord#2";
    QTest::newRow("query") << "Nord?x=1";
    QTest::newRow("percent") << "100%";
    QTest::newRow("items and plus") << "a&b+c";
}

// The account reaches the remote command file's fetch, its delete request
// and the uploads to the device folder, each meaning the device's folder.
void TestWardelCommands::accountInServerUrls()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, account);
    const QString folder = QStringLiteral("qo_") + account + QStringLiteral("/123");
    Device device(QStringLiteral("ubuntu"), account, QStringLiteral("123"));
    FakeBin fake;
    // The debug file that the date 24-03-09 names, so RECUPDEBUG has something to upload.
    device.tmp.writeFile(device.tmp.dataDir() + QStringLiteral("Qdebug-24-03-09.txt"), "log");
    device.serveRemoteFile(folder, {{"COMMANDHTTP"}, {"RECUPDEBUG-24-03-09"}});

    WARDEL wardel;
    tickByHand(wardel);
    tickRemote(wardel); // counts the period
    tickRemote(wardel); // fetches
    QVERIFY(tickRemoteWhile(wardel, 1));
    // Nothing else has reached the server yet, so the first request of any path is the fetch.
    const QList<TestHttpRequest> fetches = device.server.requests();
    QVERIFY(!fetches.isEmpty());
    // The path is decoded before comparing, so the check holds whatever escaping the fetch used,
    // provided that it names the device folder.
    QCOMPARE(QUrl::fromPercentEncoding(fetches.first().path),
             QStringLiteral("/zembo/") + folder + QStringLiteral("/WARDEL.orvik"));
    QCOMPARE(wardel.remoteCommandStep(), 2);
    tickRemote(wardel); // reads the file
    tickRemote(wardel); // places the command and deletes the file
    QCOMPARE(pendingTag(), QStringLiteral("RECUPDEBUG-24-03-09"));
    QTRY_VERIFY(!device.server.requests("/zembo/json_Cmd.php").isEmpty());
    QCOMPARE(phpQueryValue(device.server.requests("/zembo/json_Cmd.php").first(), "PathFile"),
             folder + QStringLiteral("/WARDEL.orvik"));

    runIdleBody(wardel);
    // The idle body takes RECUPDEBUG-24-03-09 and sets upload request 7.
    QCOMPARE(wardel.uploadRequest(), 7);
    // The upload moves the remote machine through steps 4 and 5; one more tick sends it and leaves
    // step 100.
    QVERIFY(tickRemoteWhile(wardel, 4));
    QVERIFY(tickRemoteWhile(wardel, 5));
    tickRemote(wardel); // sends the upload
    QCOMPARE(wardel.remoteCommandStep(), 100);
    QTRY_VERIFY(!device.server.requests("/zembo/upload.php").isEmpty());
    const TestHttpRequest upload = device.server.requests("/zembo/upload.php").first();
    QCOMPARE(phpQueryValue(upload, "Upload_Path"), folder + QLatin1Char('/'));
    QCOMPARE(upload.parts().value(0).fileName, QByteArray("Qdebug-24-03-09.txt"));
}

void TestWardelCommands::downloadGate()
{
    // The gate is held by one name at a time. Acquiring it again under the holder's name succeeds,
    // another name is refused, and a release by a non-holder changes nothing.
    DownloadGate gate;
    QVERIFY(gate.acquire(QStringLiteral("update.qo")));
    QVERIFY(gate.acquire(QStringLiteral("update.qo")));
    QVERIFY(!gate.acquire(QStringLiteral("WARDEL.orvik")));
    gate.release(QStringLiteral("WARDEL.orvik")); // not the holder
    QCOMPARE(gate.holder(), QStringLiteral("update.qo"));
    gate.release(QStringLiteral("update.qo"));
    QVERIFY(gate.isFree());

    // The remote machine does not fetch while another machine downloads.
    KORVO_REQUIRE_FAKE_PROGRAMS();
    Device device;
    FakeBin fake;
    device.serveRemoteFile(QStringLiteral("qo_acme/123"), {{"COMMANDHTTP"}, {"0"}});
    WARDEL wardel;
    tickByHand(wardel);
    // While "update.qo" holds the gate, five remote ticks leave the machine at step 0 with a
    // waiting message in the log. After release, one tick takes the gate as "WARDEL.orvik" and
    // fetches exactly once, and the gate is free again once the transfer ends.
    QVERIFY(wardel.downloadGate().acquire(QStringLiteral("update.qo")));
    for (int i = 0; i < 5; ++i)
        tickRemote(wardel);
    QCOMPARE(wardel.remoteCommandStep(), 0);
    QVERIFY(m_log->anyContains(QStringLiteral("WARDEL.orvik attend la fin de update.qo")));
    wardel.downloadGate().release(QStringLiteral("update.qo"));
    tickRemote(wardel);
    QCOMPARE(wardel.remoteCommandStep(), 1);
    QCOMPARE(wardel.downloadGate().holder(), QStringLiteral("WARDEL.orvik"));
    QVERIFY(tickRemoteWhile(wardel, 1));
    QVERIFY(wardel.downloadGate().isFree());
    QCOMPARE(device.server.requests("/zembo/qo_acme/123/WARDEL.orvik").size(), 1);
}

void TestWardelCommands::systemMac_data()
{
    using Ifs = QList<networksurvey::Interface>;
    QTest::addColumn<Ifs>("interfaces");
    QTest::addColumn<QString>("mac");
    const QString zero = QStringLiteral("00:00:00:00:00:00");
    QTest::newRow("first wired card") << Ifs{{"lo", zero}, {"wlan0", "AA:00:00:00:00:01"}, {"eth0", "AA:00:00:00:00:02"},
                                            {"enp3s0", "AA:00:00:00:00:03"}}
                                      << "AA:00:00:00:00:02";
    QTest::newRow("zero wired address skipped") << Ifs{{"eth0", zero}, {"enp1s0", "AA:00:00:00:00:04"}}
                                                << "AA:00:00:00:00:04";
    QTest::newRow("wireless when no wired card") << Ifs{{"lo", zero}, {"wlan0", "AA:00:00:00:00:01"}, {"tun0", ""}}
                                                 << "AA:00:00:00:00:01";
    QTest::newRow("a virtual interface never") << Ifs{{"lo", zero}, {"docker0", "02:42:00:00:00:09"}}
                                               << "FALLBACK";
}

void TestWardelCommands::systemMac()
{
    QFETCH(QList<networksurvey::Interface>, interfaces);
    QFETCH(QString, mac);
    QCOMPARE(networksurvey::systemMac(interfaces, QStringLiteral("FALLBACK")), mac);
}

void TestWardelCommands::macAddressChange()
{
    // The recorded address goes to MACADRESSE.txt in this temporary data folder. The first call
    // logs that the file is missing and writes it. The same address again returns false; a
    // different one returns true and replaces the content, with no line break either way.
    TempDataDir tmp;
    const QString path = tmp.dataDir() + QStringLiteral("MACADRESSE.txt");
    QVERIFY(networksurvey::recordMacAddress(QStringLiteral("AA:00:00:00:00:01")));
    QVERIFY(m_log->anyContains(QStringLiteral("Le fichier MacAdresse n'existe pas")));
    QCOMPARE(TempDataDir::readFile(path), QByteArray("AA:00:00:00:00:01"));
    QVERIFY(!networksurvey::recordMacAddress(QStringLiteral("AA:00:00:00:00:01")));
    QVERIFY(networksurvey::recordMacAddress(QStringLiteral("AA:00:00:00:00:02")));
    QCOMPARE(TempDataDir::readFile(path), QByteArray("AA:00:00:00:00:02"));
}

// Rows: a full backup that copies back, a backup where one file cannot be restored, and no backup
// folder at all; the last two report _BackUpBad.txt.
void TestWardelCommands::backupRestore_data()
{
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<bool>("failingFile");
    QTest::addColumn<QString>("report");
    QTest::newRow("everything copied") << true << false << "_BackUpOK.txt";
    QTest::newRow("one file fails") << true << true << "_BackUpBad.txt";
    QTest::newRow("no backup folder") << false << false << "_BackUpBad.txt";
}

// The backup under FENDRA/BACKUP mirrors the data folder. BACKUPSYST is pending before WARDEL
// starts, and a backup wait of 3 shortens the run. The report upload and a Reports/ upload mark
// the end, and the main machine must come back to step 91. A restore overwrites the old
// VARNELLE/DATA/b.txt and leaves the backup copy in place.
void TestWardelCommands::backupRestore()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(bool, withBackup);
    QFETCH(bool, failingFile);
    QFETCH(QString, report);

    Device device;
    FakeBin fake;
    const QString data = device.tmp.dataDir();
    if (withBackup) {
        device.tmp.writeFile(device.tmp.dataFile(QStringLiteral("FENDRA/BACKUP/DATA/a.txt")), "backup a");
        device.tmp.writeFile(device.tmp.dataFile(QStringLiteral("FENDRA/BACKUP/VARNELLE/DATA/b.txt")), "backup b");
        device.tmp.writeFile(device.tmp.dataFile(QStringLiteral("VARNELLE/DATA/b.txt")), "old b");
    }
    // The comma joins both writes into the if body. DATA/c.txt then exists as a folder, so the
    // backup's c.txt cannot replace it.
    if (failingFile) // a folder where the backup has a file: it cannot be replaced
        device.tmp.writeFile(device.tmp.dataFile(QStringLiteral("FENDRA/BACKUP/DATA/c.txt")), "backup c"),
            device.tmp.writeFile(device.tmp.dataFile(QStringLiteral("DATA/c.txt/keep")), "keep");
    QVERIFY(setParam(companion::commandTag, QStringLiteral("BACKUPSYST"), companion::commandFile));

    WARDEL wardel;
    wardel.setBackupWait(3);
    wardel.setTimerIntervals(20, 3600000, 3600000);
    wardel.setWaitTicks(waitTicksAt(20));
    QTRY_VERIFY_WITH_TIMEOUT(device.uploaded(report), 20000);
    QVERIFY(device.uploaded(QStringLiteral("Reports/")));
    QTRY_COMPARE(wardel.mainStep(), 91);
    if (withBackup) {
        QCOMPARE(TempDataDir::readFile(data + QStringLiteral("DATA/a.txt")), QByteArray("backup a"));
        QCOMPARE(TempDataDir::readFile(data + QStringLiteral("VARNELLE/DATA/b.txt")), QByteArray("backup b"));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("FENDRA/BACKUP/DATA/a.txt")));
    }
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestWardelCommands)
#include "tst_wardelcommands.moc"
