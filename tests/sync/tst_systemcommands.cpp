/*
 * Tests SystemCommands::SendSystemCommand and its helpers. The tests cover handing a command to a
 * companion service through its command file instead of running it, and the cases where that
 * hand-over is skipped. They also cover where the reboot event is logged, how the watchdog is
 * stopped on each platform, that ';'-joined parts run one after another, how each platform maps a
 * command, and how a saved date and time become date commands. init builds a fresh temporary tree
 * on "ubuntu", a FakeBin whose calls() lists the programs that reached it, and a SystemCommands.
 * Its quit and web-socket callbacks are wired to test fields, and the clock is fixed. cleanup
 * tears everything down and restores the global account name.
 */
#include "classversion.h"
#include "clock.h"
#include "companioncommand.h"
#include "datapath.h"
#include "fakebin.h"
#include "settings.h"
#include "systemcommands.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class TestSystemCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handOver_data();
    void handOver();
    void handOverIsSkipped_data();
    void handOverIsSkipped();
    void rebootEventFollowsTheChannel();
    void watchdogStop_data();
    void watchdogStop();
    void partsRunOneAfterTheOther();
    void platforms_data();
    void platforms();
    void dateTimeFile_data();
    void dateTimeFile();

private:
    void installCompanion();
    // Counts on launched processes being children of m_commands, so no QProcess child means
    // nothing was started.
    bool startedNothing() const { return m_commands->findChildren<QProcess *>().isEmpty(); }
    // Reads the command the companion would pick up; the tests compare it with QString() when
    // nothing was handed over.
    static QString pending() { return getParam(companion::commandTag, companion::commandFile); }

    QScopedPointer<TempDataDir> m_data;
    QScopedPointer<FakeBin> m_fake;
    QScopedPointer<SystemCommands> m_commands;
    // Counts calls to the quit callback that init installs.
    int m_quits = 0;
    // Value returned to SystemCommands when it asks whether the web socket is up;
    // rebootEventFollowsTheChannel flips it.
    bool m_webSocketUp = false;
    // platforms() overwrites the global account name, so cleanup puts this saved value back.
    QString m_savedAccount;
};

void TestSystemCommands::init()
{
    m_data.reset(new TempDataDir(QStringLiteral("ubuntu")));
    m_fake.reset(new FakeBin);
    m_commands.reset(new SystemCommands);
    m_quits = 0;
    m_webSocketUp = false;
    m_commands->setQuit([this] { ++m_quits; });
    m_commands->setWebSocketUp([this] { return m_webSocketUp; });
    m_savedAccount = classVersion::NOMCOMPTEASSOCIATION;
    // A fixed clock makes dates predictable: 2024/05/17 14:03:22 appears in the saved time file
    // and in the dated event file name QEvents-24-05-17.
    korvo::setClock(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22)));
}

void TestSystemCommands::cleanup()
{
    // The commands object goes first, so its processes end before the fake programs and the data
    // tree they use are removed.
    m_commands.reset();
    classVersion::NOMCOMPTEASSOCIATION = m_savedAccount;
    m_fake.reset();
    m_data.reset();
}

void TestSystemCommands::installCompanion()
{
    // Only the service folder is created; watchdogStop shows that without it the command runs
    // locally instead of being handed over.
    QVERIFY(QDir().mkpath(m_data->systemFile(companion::serviceFolder)));
}

void TestSystemCommands::handOver_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("before"); // "-" leaves the file missing
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");

    const QString reboot = QStringLiteral("sudo reboot");
    // "0", "NULL", an empty value and a missing file all count as nothing pending, so the new
    // command replaces them outright.
    QTest::newRow("nothing pending") << "raspberry4" << "0" << reboot << reboot;
    // A different pending command is kept, and the new one is appended after ';'.
    QTest::newRow("a command pending") << "raspberry3" << "xrandr --output HDMI-1 --auto" << reboot
                                       << "xrandr --output HDMI-1 --auto;sudo reboot";
    QTest::newRow("NULL pending") << "ubuntu" << "NULL" << reboot << reboot;
    QTest::newRow("empty pending") << "ubuntu" << "" << reboot << reboot;
    QTest::newRow("no file yet") << "ubuntu" << "-" << reboot << reboot;
    // The pending text already ends with "sudo reboot", so it is left as is rather than getting
    // the command twice.
    QTest::newRow("same command pending") << "ubuntu" << "sudo date -s 2024/05/17;sudo reboot" << reboot
                                          << "sudo date -s 2024/05/17;sudo reboot";
    // A ';'-joined command is handed over whole, not split into parts.
    QTest::newRow("joined parts go whole") << "ubuntu" << "0" << "sudo date -s 2024/05/17;sudo date -s 14:03:22"
                                           << "sudo date -s 2024/05/17;sudo date -s 14:03:22";
}

void TestSystemCommands::handOver()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, after);
    m_data->setPlatform(platform);
    installCompanion();
    if (before != QLatin1String("-"))
        QVERIFY(setParam(companion::commandTag, before, companion::commandFile));

    // SendSystemCommand returns true on a hand-over, without starting a process.
    QVERIFY(m_commands->SendSystemCommand(command));
    QCOMPARE(pending(), after);
    QVERIFY(startedNothing());
    // The time of the hand-over is kept for a clock lost by the restart.
    QCOMPARE(TempDataDir::readFile(SystemCommands::dateTimePath()), QByteArray("2024/05/17 14:03:22"));
}

void TestSystemCommands::handOverIsSkipped_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("call");

    // A forced reboot, a platform with a display of its own, and a command without sudo are each
    // run locally, and the pending "0" stays untouched.
    QTest::newRow("immediate reboot") << "raspberry4" << "sudo reboot -f" << "sudo reboot -f";
    QTest::newRow("display of its own") << "dedevuvuz-stft-hawk" << "sudo reboot" << "sudo reboot";
    QTest::newRow("no sudo") << "ubuntu" << "killall -0 Gardo" << "killall -0 Gardo";
}

void TestSystemCommands::handOverIsSkipped()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QString, command);
    QFETCH(QString, call);
    m_data->setPlatform(platform);
    installCompanion();
    QVERIFY(setParam(companion::commandTag, QStringLiteral("0"), companion::commandFile));

    m_commands->SendSystemCommand(command);
    // QTRY waits, because the fake program is reached through a process that runs asynchronously.
    QTRY_COMPARE(m_fake->calls(), QStringList{call});
    QCOMPARE(pending(), QStringLiteral("0"));
}

void TestSystemCommands::rebootEventFollowsTheChannel()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    const QString events = m_data->dataFile(QStringLiteral("DATA/LOG/Events.orvik"));
    // With the web socket down, the reboot is logged to the events log.
    m_commands->SendSystemCommand(QStringLiteral("sudo reboot"));
    QVERIFY(TempDataDir::readFile(events).contains("REDEMARRAGE BOITIER"));
    QFile::remove(events);

    // With the web socket up, the event goes to the dated QEvents file instead and the events log
    // is not recreated; both reboots still reach the fake program.
    m_webSocketUp = true;
    m_commands->SendSystemCommand(QStringLiteral("sudo reboot"));
    QVERIFY(!QFile::exists(events));
    const QString eventFile = dataPath(QStringLiteral("QEvents-24-05-17.txt"));
    QVERIFY(TempDataDir::readFile(eventFile).contains("[REBOOT]"));
    QTRY_COMPARE(m_fake->calls().size(), 2);
}

void TestSystemCommands::watchdogStop_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("companion");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("handedOver");

    // On Windows, taskkill runs locally even with the companion folder present, and nothing is
    // handed over.
    QTest::newRow("handed to the service") << "raspberry4" << true << QString() << "sudo killall Gardo";
    QTest::newRow("run here") << "ubuntu" << false << "sudo killall Gardo" << QString();
    QTest::newRow("windows") << "windows" << true << "taskkill /f /im WARDEL.exe" << QString();
}

void TestSystemCommands::watchdogStop()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(bool, companion);
    QFETCH(QString, call);
    QFETCH(QString, handedOver);
    m_data->setPlatform(platform);
    if (companion)
        installCompanion();

    m_commands->stopWatchdog();
    QCOMPARE(pending(), handedOver);
    if (call.isEmpty())
        QVERIFY(startedNothing());
    else
        QTRY_COMPARE(m_fake->calls(), QStringList{call});
}

void TestSystemCommands::partsRunOneAfterTheOther()
{
    // A step that takes a while, so that an overlap would show in its record.
    const QString record = m_data->root() + QStringLiteral("/steps.txt");
    // Each step writes a start line, waits 0.3 s, then writes an end line, so overlapping runs
    // would interleave the lines.
    const QString step = m_data->systemFile(QStringLiteral("/opt/step"));
    m_data->writeFile(step, QStringLiteral("#!/bin/sh\necho \"start $1\" >> '%1'\nsleep 0.3\necho \"end $1\" >> '%1'\n")
                                .arg(record)
                                .toUtf8());
    // The script must be executable by its owner to be started as a program.
    QFile(step).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QSignalSpy finished(m_commands.data(), &SystemCommands::commandFinished);
    // The ";;" yields an empty middle part, so three steps produce four commandFinished signals.
    m_commands->SendSystemCommand(QStringLiteral("/opt/step a;/opt/step b;;/opt/step c"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 4, 20000);
    QCOMPARE(TempDataDir::readFile(record),
             QByteArray("start a\nend a\nstart b\nend b\nstart c\nend c\n"));
    // The second argument of the first signal is the exit code of "/opt/step a", which is 0.
    QCOMPARE(finished.at(0).at(1).toInt(), 0);
    QCOMPARE(finished.at(2).at(0).toString(), QString()); // the empty part is tried and passed over
}

void TestSystemCommands::platforms_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("quits");

    const QString reboot = QStringLiteral("sudo reboot -f");
    // A Windows forced reboot becomes "shutdown /r", unless the account is "34130_SOLVANE", which
    // keeps the command unchanged.
    QTest::newRow("windows reboot") << "windows" << "" << reboot << QStringList{"shutdown /r"} << 0;
    QTest::newRow("windows reboot, SOLVANE") << "windows" << "34130_SOLVANE" << reboot << QStringList{reboot} << 0;
    QTest::newRow("windows other") << "windows" << "" << "taskkill /im x.exe" << QStringList{"taskkill /im x.exe"} << 0;
    QTest::newRow("raspbian") << "raspberry4" << "" << "sudo date -s 14:03:22" << QStringList{"sudo date -s 14:03:22"}
                              << 0;
    // On Ubuntu the two parts run as two separate calls, in order.
    QTest::newRow("ubuntu, two parts") << "ubuntu" << "" << "sudo date -s 2024/05/17;sudo date -s 14:03:22"
                                       << QStringList{"sudo date -s 2024/05/17", "sudo date -s 14:03:22"} << 0;
    // A forced reboot on Android calls quit once and starts no process; any other Android command,
    // and every osx command, starts nothing.
    QTest::newRow("android reboot") << "android" << "" << reboot << QStringList() << 1;
    QTest::newRow("android other") << "android" << "" << "sudo reboot" << QStringList() << 0;
    QTest::newRow("osx") << "osx" << "" << reboot << QStringList() << 0;
}

void TestSystemCommands::platforms()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QString, account);
    QFETCH(QString, command);
    QFETCH(QStringList, calls);
    QFETCH(int, quits);
    m_data->setPlatform(platform);
    // A global is set here; cleanup restores it so later tests see the saved account.
    classVersion::NOMCOMPTEASSOCIATION = account;

    QSignalSpy finished(m_commands.data(), &SystemCommands::commandFinished);
    m_commands->SendSystemCommand(command);
    // The quit count is checked right after the call, so quit is invoked synchronously.
    QCOMPARE(m_quits, quits);
    if (calls.isEmpty()) {
        QVERIFY(startedNothing());
        return;
    }
    // Waits until one commandFinished has arrived per expected call before comparing the call
    // list.
    QTRY_COMPARE(finished.size(), calls.size());
    QCOMPARE(m_fake->calls(), calls);
}

void TestSystemCommands::dateTimeFile_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("handedOver");

    // A saved "date time" becomes two date commands handed to the companion.
    QTest::newRow("restored") << "raspberry3" << QByteArray("2024/05/16 23:59:58")
                              << "sudo date -s 2024/05/16;sudo date -s 23:59:58";
    // Text that is not a valid date, including one with an embedded ";reboot", is rejected, and
    // the pending "0" is kept.
    QTest::newRow("not a date") << "ubuntu" << QByteArray("2024/05/16 x;reboot") << "0";
    QTest::newRow("empty") << "ubuntu" << QByteArray() << "0";
    // Android does not restore the clock even from a valid saved time.
    QTest::newRow("android keeps its clock") << "android" << QByteArray("2024/05/16 23:59:58") << "0";
}

void TestSystemCommands::dateTimeFile()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    QFETCH(QString, platform);
    QFETCH(QByteArray, saved);
    QFETCH(QString, handedOver);
    m_data->setPlatform(platform);
    installCompanion();
    QVERIFY(setParam(companion::commandTag, QStringLiteral("0"), companion::commandFile));
    m_data->writeFile(SystemCommands::dateTimePath(), saved);

    // readDateTime only hands commands over; startedNothing confirms that nothing runs locally.
    m_commands->readDateTime();
    QCOMPARE(pending(), handedOver);
    QVERIFY(startedNothing());
}

QTEST_GUILESS_MAIN(TestSystemCommands)
#include "tst_systemcommands.moc"
