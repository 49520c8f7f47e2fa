/*
 * Checks how synccommands turns a command text into a Dispatch, and what its file effects are. A
 * data-driven table pins, for each text, the matched command, the tag reset, the next step, the
 * upload request and the side-effect flags. The other tests cover four cases: RESEARCHSYST when
 * the second dispatch argument is true, a command written between read and reset, what RESET does
 * to the box file and the events log, and the VPN program path. Each test that touches files first
 * creates a TempDataDir and keeps it alive for the whole test.
 */
#include "boxfile.h"
#include "settings.h"
#include "synccommands.h"
#include "tempdatadir.h"

#include <QFile>
#include <QtTest>

using synccommands::Dispatch;

class TestSyncCommands : public QObject
{
    Q_OBJECT

private slots:
    void dispatchTable_data();
    void dispatchTable();
    void researchSystKeptWithCompanion();
    void resetKeepsACommandWrittenMeanwhile();
    void resetClearsIdentityOnlyInAnExistingBoxFile();
    void vpnProgramGoesThroughTheSystemRoot();
};

// An empty matched column means no command was recognised. Flags are space-joined in the fixed
// order dispatchTable builds them, so "zero debug" means zeroCheckTimer and debugOff are both set.
void TestSyncCommands::dispatchTable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("upload");
    QTest::addColumn<QString>("flags");

    QTest::newRow("RESEARCHSYST") << "RESEARCHSYST" << "RESEARCHSYST" << true << 310 << 0 << "";
    QTest::newRow("BACKUPSYST") << "BACKUPSYST" << "BACKUPSYST" << true << 70 << 0 << "";
    // The command only has to appear inside the text, so "xBACKUPSYSTx" still matches BACKUPSYST
    // rather than the shorter BACKUP.
    QTest::newRow("BACKUPSYST inside") << "xBACKUPSYSTx" << "BACKUPSYST" << true << 70 << 0 << "";
    QTest::newRow("RESEARCH") << "RESEARCH" << "RESEARCH" << true << 10 << 0 << "name";
    QTest::newRow("UPLOADLOGFENDRA") << "UPLOADLOGFENDRA" << "UPLOADLOGFENDRA" << true << -1 << 3 << "zero";
    QTest::newRow("UPLOADEVENTS") << "UPLOADEVENTS" << "UPLOADEVENTS" << true << -1 << 1 << "zero";
    QTest::newRow("UPLOADFILE") << "UPLOADFILE" << "UPLOADFILE" << true << -1 << 5 << "zero";
    QTest::newRow("UPLOADPLAYINGLIVE") << "UPLOADPLAYINGLIVE" << "UPLOADPLAYINGLIVE" << true << -1 << 4 << "zero";
    QTest::newRow("UPLOAD_QDEBUG") << "UPLOAD_QDEBUG" << "UPLOAD_QDEBUG" << true << -1 << 7 << "zero debug";
    QTest::newRow("RESET") << "RESET" << "RESET" << true << 535 << 0 << "identity";
    // RESETACCOUNT is matched as itself and sets no clearIdentity, so the longer command wins over
    // the RESET it contains.
    QTest::newRow("RESETACCOUNT is not RESET") << "RESETACCOUNT" << "RESETACCOUNT" << true << 535 << 0 << "";
    QTest::newRow("UPDATE") << "UPDATE" << "UPDATE" << true << 42 << 0 << "";
    // BACKUP found inside "DO BACKUP NOW" gives the same step 70 as BACKUPSYST.
    QTest::newRow("BACKUP inside") << "DO BACKUP NOW" << "BACKUP" << true << 70 << 0 << "";
    QTest::newRow("STOPHDMI") << "STOPHDMI" << "STOPHDMI" << true << -1 << 0 << "hdmi";
    QTest::newRow("REBOOT inside") << "PLEASE REBOOT" << "REBOOT" << true << 535 << 0 << "";
    QTest::newRow("CHECKPLAYLIST kept") << "CHECKPLAYLIST" << "CHECKPLAYLIST" << false << -1 << 0 << "playlist";
    QTest::newRow("STARTVPN") << "STARTVPN" << "STARTVPN" << true << -1 << 0 << "vpn";
    QTest::newRow("STARTSCREENSHOT") << "STARTSCREENSHOT" << "STARTSCREENSHOT" << true << -1 << 0 << "shot";
    // UPDATE2 matches nothing, so UPDATE needs the whole text to be equal, unlike BACKUP or
    // REBOOT.
    QTest::newRow("equal commands need the whole text") << "UPDATE2" << "" << false << -1 << 0 << "";
    // Lower-case text matches nothing, so matching is case-sensitive.
    QTest::newRow("case matters") << "reboot" << "" << false << -1 << 0 << "";
    // "0" is the text readCommand returns after a successful reset, and it dispatches to nothing.
    QTest::newRow("none") << "0" << "" << false << -1 << 0 << "";
    QTest::newRow("empty") << "" << "" << false << -1 << 0 << "";
}

void TestSyncCommands::dispatchTable()
{
    QFETCH(QString, command);
    QFETCH(QString, matched);
    QFETCH(bool, reset);
    QFETCH(int, step);
    QFETCH(int, upload);
    QFETCH(QString, flags);
    // The second argument is false for every row; researchSystKeptWithCompanion shows what true
    // changes.
    const Dispatch d = synccommands::dispatch(command, false);
    QCOMPARE(d.command, matched);
    QCOMPARE(d.resetTag, reset);
    QCOMPARE(d.step, step);
    QCOMPARE(d.uploadRequest, upload);
    // Each set flag adds its name in a fixed order, so one string comparison checks every flag and
    // catches any extra one.
    QStringList got;
    if (d.zeroCheckTimer)
        got << "zero";
    if (d.debugOff)
        got << "debug";
    if (d.clearPlaylistName)
        got << "name";
    if (d.clearIdentity)
        got << "identity";
    if (d.stopHdmi)
        got << "hdmi";
    if (d.playlistUnchecked)
        got << "playlist";
    if (d.startVpn)
        got << "vpn";
    if (d.screenshot)
        got << "shot";
    QCOMPARE(got.join(QLatin1Char(' ')), flags);
}

void TestSyncCommands::researchSystKeptWithCompanion()
{
    // With true, RESEARCHSYST is still matched, but the tag is kept and no step is chosen (-1).
    const Dispatch d = synccommands::dispatch(QStringLiteral("RESEARCHSYST"), true);
    QCOMPARE(d.command, QStringLiteral("RESEARCHSYST"));
    QVERIFY(!d.resetTag);
    QCOMPARE(d.step, -1);
}

void TestSyncCommands::resetKeepsACommandWrittenMeanwhile()
{
    TempDataDir data;
    QVERIFY(setParam(synccommands::commandTag, QStringLiteral("REBOOT"), synccommands::commandFile));
    // An unrelated key in the same file shows that a reset touches only the command tag.
    QVERIFY(setParam(QStringLiteral("#777#"), QStringLiteral("2"), synccommands::commandFile));
    const QString handled = synccommands::readCommand();
    QCOMPARE(handled, QStringLiteral("REBOOT"));

    // The companion service writes its own command before the reset.
    QVERIFY(setParam(synccommands::commandTag, QStringLiteral("STARTSCREENSHOT"), synccommands::commandFile));
    // The file now holds a different command than the one handled, so the reset refuses (false)
    // and the newer command survives to be read next.
    QVERIFY(!synccommands::resetCommand(handled));
    QCOMPARE(synccommands::readCommand(), QStringLiteral("STARTSCREENSHOT"));

    // Resetting with the command that is actually stored succeeds and leaves "0" behind.
    QVERIFY(synccommands::resetCommand(QStringLiteral("STARTSCREENSHOT")));
    QCOMPARE(synccommands::readCommand(), QStringLiteral("0"));
    // The unrelated key keeps its value "2" through both resets.
    QCOMPARE(getParam(QStringLiteral("#777#"), synccommands::commandFile), QStringLiteral("2"));
}

void TestSyncCommands::resetClearsIdentityOnlyInAnExistingBoxFile()
{
    TempDataDir data;
    const QString events = data.dataFile(QStringLiteral("DATA/LOG/Events.orvik"));
    const Dispatch d = synccommands::dispatch(QStringLiteral("RESET"), false);
    // With no box file, the RESET effects create none, yet they still write the manual trigger
    // line to the events log.
    synccommands::applyFileEffects(d, false);
    QVERIFY(!QFile::exists(data.dataFile(boxfile::fileName)));
    QVERIFY(TempDataDir::readFile(events)
                .contains(QStringLiteral("Déclenchement manuel RESET").toUtf8()));

    // A box file with account, serial, brand and an empty EMPREINTE entry, using CRLF line ends.
    data.writeFile(data.dataFile(boxfile::fileName),
                   "ACCOUNT=\"A42\"\r\nNUMEROSERIE=\"S42\"\r\nMARQUE=\"K\"\r\nEMPREINTE=\r\n");
    synccommands::applyFileEffects(d, false);
    // The identity fields read back as "NULL", while MARQUE keeps "K", so only identity is
    // cleared.
    QCOMPARE(getParamCrypt(boxfile::ACCOUNT, boxfile::fileName), QStringLiteral("NULL"));
    QCOMPARE(getParamCrypt(boxfile::NUMEROSERIE, boxfile::fileName), QStringLiteral("NULL"));
    QCOMPARE(getParamCrypt(boxfile::MARQUE, boxfile::fileName), QStringLiteral("K"));
}

void TestSyncCommands::vpnProgramGoesThroughTheSystemRoot()
{
    TempDataDir data;
    // The VPN program path is appended to the temporary system root, not taken from the real
    // filesystem.
    QCOMPARE(synccommands::vpnProgram(), data.systemRoot() + QStringLiteral("/home/ZEMBO/DATA/OpenVpnTalvo"));
}

QTEST_GUILESS_MAIN(TestSyncCommands)
#include "tst_synccommands.moc"
