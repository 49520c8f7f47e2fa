/*
 * Exercises the player window's update cycle end to end against a local ManagementServer, and
 * separately tests the pure decision helpers in contentsets, UpdateCycle's step machine and
 * ContentInstall's staged exchange. init() points the classVersion brand and domain globals at the
 * fake server and cleanup() restores them, so each test gets a fresh temporary data folder and
 * server. End-to-end tests publish content with publishTwoPlaylists and start a FENDRA window
 * through startWindow. They then poll with waitForCheckEnd until a check has run, and only
 * afterwards inspect the installed VARNELLE folder, the logs and the server's request records.
 * Table-driven tests call UpdateCycle or contentsets directly, with no window.
 */
#include "classversion.h"
#include "contentinstall.h"
#include "contentsets.h"
#include "cyclepace.h"
#include "fakebin.h"
#include "fendra.h"
#include "filechecksum.h"
#include "managementserver.h"
#include "settings.h"
#include "settingsfixture.h"
#include "syncrecorder.h"
#include "tempdatadir.h"
#include "updatecycle.h"
#include "versionnumber.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The account and device serial are shared by the box file, the server folders and the expected
// PLAYLISTNAME value "K100|P1|P2".
const QString kAccount = QStringLiteral("ACME");
const QString kSerial = QStringLiteral("K100");
using Rows = QList<QPair<QString, QString>>;

// Server folder of the device's own files, "qo_ACME/K100".
QString deviceFolder()
{
    return QStringLiteral("qo_%1/%2").arg(kAccount, kSerial);
}

// Playlists sit beside the device folder under the account, not inside it: playlistFolder("P1")
// gives "qo_ACME/P1".
QString playlistFolder(const QString &name)
{
    return QStringLiteral("qo_%1/%2").arg(kAccount, name);
}

// A player file with the three media keys and their checksum keys.
Rows playerRows(const QString &video, const QString &videoSum, const QString &image, const QString &imageSum)
{
    // The text key and its checksum are always empty, and a media kind the playlist lacks gets an
    // empty name and an empty sum.
    return {{QStringLiteral("SLIDENAMEVIDEO"), video},     {QStringLiteral("SLIDENAMEIMAGE"), image},
            {QStringLiteral("SLIDENAMETXT"), QString()},   {QStringLiteral("SLIDENAMEVIDEOCHK"), videoSum},
            {QStringLiteral("SLIDENAMEIMAGECHK"), imageSum}, {QStringLiteral("SLIDENAMETXTCHK"), QString()}};
}

} // namespace

// Lets QTest::addColumn and QFETCH carry QList<contentsets::PlaylistFile> values in
// mergeTable_data.
Q_DECLARE_METATYPE(contentsets::PlaylistFile)

class TestUpdateCycle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartThenUnchangedCheck();
    void mediaRetries();
    void checkEndsWithoutTouchingTheInstalledSet_data();
    void checkEndsWithoutTouchingTheInstalledSet();
    void listDownloadFailureKeepsThePreviousList();

    void mergeTable_data();
    void mergeTable();
    void mediaListTable_data();
    void mediaListTable();
    void names_data();
    void names();
    void playlistReport();
    void checkTrigger_data();
    void checkTrigger();
    void outsideStepWaitsForTheInstall();
    void installWaitsForThePauseOfStep35_data();
    void installWaitsForThePauseOfStep35();
    void stagedInstallKeepsUnchangedFiles();
    void interruptedExchangeAtStartUp_data();
    void interruptedExchangeAtStartUp();
    void versionNumber();

private:
    std::unique_ptr<FENDRA> startWindow();
    void writeBox();
    // Two playlists over the device's own file, three media.
    void publishTwoPlaylists();
    // Waits until the window's first check has run and the cycle idles again.
    bool waitForCheckEnd(FENDRA &window);
    // Path inside the live player folder; for example, installed("IMAGE/a.png") gives
    // <dataDir>VARNELLE/IMAGE/a.png.
    QString installed(const QString &name) const { return m_dir->dataDir() + QStringLiteral("VARNELLE/") + name; }

    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<ManagementServer> m_server;
    // Published media by server-relative name, so tests can compare installed bytes against what
    // was served.
    QHash<QString, QByteArray> m_media;
    // The classVersion globals as they were before init, restored by cleanup.
    QString m_brand, m_domain, m_dateDomain;
};

// Runs before every test, so no server state or data folder carries over between tests.
void TestUpdateCycle::init()
{
    m_dir = std::make_unique<TempDataDir>();
    m_server = std::make_unique<ManagementServer>();
    // The server must be listening before domain() is read for the globals below.
    QVERIFY(m_server->listen());
    m_brand = classVersion::MARQUE;
    m_domain = classVersion::NOMDEDOMAINE;
    m_dateDomain = classVersion::NOMDEDOMAINEDATETIME;
    // Both domains point at the fake server, so every request the cycle makes lands where the test
    // can count it.
    classVersion::MARQUE = QStringLiteral("TALVO");
    classVersion::NOMDEDOMAINE = m_server->domain();
    classVersion::NOMDEDOMAINEDATETIME = m_server->domain();
    // Cleared so that tests which publish nothing see no media left over from an earlier test.
    m_media.clear();
}

void TestUpdateCycle::cleanup()
{
    // Restores the values saved in init, so later tests start from the original globals.
    classVersion::MARQUE = m_brand;
    classVersion::NOMDEDOMAINE = m_domain;
    classVersion::NOMDEDOMAINEDATETIME = m_dateDomain;
    m_server.reset();
    m_dir.reset();
}

void TestUpdateCycle::writeBox()
{
    // Pairs the data folder with the account and serial; the end-to-end tests call this before
    // starting a window.
    ManagementServer::storeBoxFile(*m_dir, kAccount, kSerial);
}

void TestUpdateCycle::publishTwoPlaylists()
{
    // The video name contains a space, which the first-start test later expects to find unchanged
    // in the staged path "VARNELLE.new/VIDEO/v 1.mp4".
    m_media = {{QStringLiteral("IMAGE/a.png"), QByteArray(5000, 'a')},
               {QStringLiteral("VIDEO/v 1.mp4"), QByteArray(300000, 'v')},
               {QStringLiteral("IMAGE/b.png"), QByteArray(7000, 'b')}};
    QHash<QString, QString> sums;
    for (auto it = m_media.cbegin(); it != m_media.cend(); ++it)
        sums.insert(it.key(), m_server->setMedia(kAccount, it.key(), it.value()));
    // The list order P1, P2 is what makes the merged PLAYLISTNAME come out as "K100|P1|P2".
    m_server->setPlaylistList(kAccount, kSerial, {QStringLiteral("P1"), QStringLiteral("P2")});
    // The device file carries only a.png, P1 only the video and P2 only b.png, so a complete
    // install needs all three playlists merged.
    m_server->setPlayerFile(deviceFolder(), playerRows(QString(), QString(), QStringLiteral("IMAGE/a.png"),
                                                       sums.value(QStringLiteral("IMAGE/a.png"))));
    m_server->setPlayerFile(playlistFolder(QStringLiteral("P1")),
                            playerRows(QStringLiteral("VIDEO/v 1.mp4"), sums.value(QStringLiteral("VIDEO/v 1.mp4")),
                                       QString(), QString()));
    m_server->setPlayerFile(playlistFolder(QStringLiteral("P2")),
                            playerRows(QString(), QString(), QStringLiteral("IMAGE/b.png"),
                                       sums.value(QStringLiteral("IMAGE/b.png"))));
}

// The returned window's cycle is already running at test pace; callers attach spies and then wait
// with waitForCheckEnd.
std::unique_ptr<FENDRA> TestUpdateCycle::startWindow()
{
    auto window = std::make_unique<FENDRA>();
    runCycleAtTestPace(*window, 5);
    return window;
}

// Gives up after 60 s and returns false, which callers wrap in QVERIFY. Setting m_checkNow to 1
// and then calling this waits for a whole new check, because the condition needs the flag cleared
// again.
bool TestUpdateCycle::waitForCheckEnd(FENDRA &window)
{
    // The channel's check-now flag is cleared when the check starts; the
    // cycle idles in 91 again only once the check has ended.
    return QTest::qWaitFor(
        [&] { return window.cycle().m_checkNow == 0 && window.cycle().Indice_guide == 91; }, 60000);
}

// A first check installs all three media from scratch; a second, forced check then finds nothing
// changed and only fetches the playlist list.
void TestUpdateCycle::firstStartThenUnchangedCheck()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeBox();
    publishTwoPlaylists();
    SyncRecorder syncs;
    auto window = startWindow();
    // 1280x720 is the size the RESOLUTION line of the start banner is expected to report.
    window->slotResize(1280, 720, 0);
    // Hidden here so that the later isHidden check proves the cycle showed the label again.
    window->secondMessageLabel()->hide();
    QSignalSpy status(window.get(), &FENDRA::signalStatus);
    QSignalSpy button(window.get(), &FENDRA::signalButton);
    QVERIFY(waitForCheckEnd(*window));

    // The start banner gives the window's size; step 0 shows the second label.
    QByteArray events;
    // Events may be spread over several QEvents-*.txt files, so all of them are joined before
    // searching.
    for (const QString &name : QDir(m_dir->dataDir()).entryList({QStringLiteral("QEvents-*.txt")}))
        events += TempDataDir::readFile(m_dir->dataDir() + name);
    QVERIFY2(events.contains("[START KORVO]\n") && events.contains("\n  RESOLUTION: 1280x720\n"), events.constData());
    QVERIFY(!window->secondMessageLabel()->isHidden());

    // Media are not synced one by one as they arrive: the staged set is, once.
    const QStringList synced = syncs.paths(SyncRecorder::Target::File);
    // No file under the download IMAGE or VIDEO folders may be synced on its own.
    for (const QString &path : synced)
        QVERIFY2(!path.contains(QLatin1String("/FENDRA/DOWNLOAD/IMAGE/")) && !path.contains(QLatin1String("/FENDRA/DOWNLOAD/VIDEO/")),
                 qPrintable(path));
    // The staged copy in VARNELLE.new is synced instead, and b.png exactly once.
    QVERIFY(synced.contains(QDir::cleanPath(m_dir->dataDir() + QStringLiteral("VARNELLE.new/VIDEO/v 1.mp4"))));
    QCOMPARE(synced.count(QDir::cleanPath(m_dir->dataDir() + QStringLiteral("VARNELLE.new/IMAGE/b.png"))), 1);

    QCOMPARE(button.value(0).value(0).toInt(), 1);
    QList<int> statuses;
    for (const QList<QVariant> &args : qAsConst(status))
        statuses << args.value(0).toInt();
    // The first install emits status 1, then 2, then 100, in that order.
    QCOMPARE(statuses, (QList<int>{1, 2, 100}));
    for (auto it = m_media.cbegin(); it != m_media.cend(); ++it)
        QCOMPARE(TempDataDir::readFile(installed(it.key())), it.value());
    // The installed player file's PLAYLISTNAME joins the serial and the server's list in order.
    QCOMPARE(getParamCrypt(QStringLiteral("PLAYLISTNAME"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")),
             QStringLiteral("K100|P1|P2"));
    // P1's player file is installed exactly as served, compared by checksum against the server's
    // bytes.
    QCOMPARE(fileChecksum(installed(QStringLiteral("DATA/P1/PLAYER.orvik"))),
             ManagementServer::md5(m_server->file(playlistFolder(QStringLiteral("P1")) + QStringLiteral("/PLAYER.orvik"))));
    // After the exchange, neither the staging tree, the retired tree nor the downloaded copy is
    // left behind.
    QVERIFY(!QFileInfo::exists(m_dir->dataDir() + QStringLiteral("VARNELLE.new")));
    QVERIFY(!QFileInfo::exists(m_dir->dataDir() + QStringLiteral("VARNELLE.old")));
    QVERIFY(!QFileInfo::exists(m_dir->dataDir() + QStringLiteral("FENDRA/DOWNLOAD/IMAGE/a.png")));

    // The second check finds everything in place: only the list is fetched.
    m_server->clearRequests();
    status.clear();
    // Forces a check the same way the server's check-now flag does, without waiting for the idle
    // threshold.
    window->cycle().m_checkNow = 1;
    QVERIFY(waitForCheckEnd(*window));
    // With every media file in place, PLAYLIST.orvik is the only file downloaded.
    QCOMPARE(m_server->downloads(), QStringList{deviceFolder() + QStringLiteral("/PLAYLIST.orvik")});
    QCOMPARE(m_server->http().requests("/zembo/json_Cmd.php").size(), 3);
    // Nothing is installed, so no status signal is emitted.
    QVERIFY(status.isEmpty());
    QCOMPARE(TempDataDir::readFile(installed(QStringLiteral("IMAGE/a.png"))), m_media.value(QStringLiteral("IMAGE/a.png")));
}

// Checks that a file corrupted once is refetched and then installed, while a file that stays
// corrupt is given up and reported.
void TestUpdateCycle::mediaRetries()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeBox();
    publishTwoPlaylists();
    const QString once = QStringLiteral("qo_ACME/IMAGE/a.png");
    const QString always = QStringLiteral("qo_ACME/IMAGE/b.png");
    // The request counts below show the expected retries: the file corrupted once is fetched
    // twice, the always-corrupt file three times, and the good video once.
    m_server->corrupt(once, 1);
    m_server->corrupt(always, 1000);
    // The status report that goes up with a file given up.
    m_dir->writeFile(m_dir->dataFile(QStringLiteral("DATA/LOG/ftp-status.orvik")), "CONNECT=\"1\"\r\n");
    auto window = startWindow();
    QSignalSpy status(window.get(), &FENDRA::signalStatus);
    QVERIFY(waitForCheckEnd(*window));

    QCOMPARE(m_server->requests(once).size(), 2);
    QCOMPARE(m_server->requests(always).size(), 3);
    QCOMPARE(m_server->requests(QStringLiteral("qo_ACME/VIDEO/v 1.mp4")).size(), 1);
    // The install goes on with the files that arrived; the bad one is reported.
    QCOMPARE(status.size(), 3);
    QCOMPARE(TempDataDir::readFile(installed(QStringLiteral("IMAGE/a.png"))), m_media.value(QStringLiteral("IMAGE/a.png")));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("IMAGE/b.png"))));
    // The log records that b.png was given up after three retries.
    QVERIFY(TempDataDir::readFile(m_dir->dataDir() + QStringLiteral("DATA/LOG/Events.orvik"))
                .contains("PB CHK STOP AFTER 3 RETRY!!!!"));
    // The report upload can arrive after the check ends, so this polls instead of checking once.
    QTRY_VERIFY(!m_server->http().requests("/zembo/upload.php").isEmpty());
    // Giving up a file leaves the cycle's relance flag armed.
    QCOMPARE(window->cycle().m_relanceArmed, quint8(1));
}

// Each row names a fault to inject on the server and the text expected in Events.orvik; an empty
// text means only the untouched player folder is checked.
void TestUpdateCycle::checkEndsWithoutTouchingTheInstalledSet_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("playlist key missing") << "no key" << QByteArray("PB Download Playlist");
    QTest::newRow("player file MD5 mismatch") << "mismatch" << QByteArray("PBCHK DOWNLOAD PLAYLIST  PLAYER.orvik md5 JSON:");
    QTest::newRow("lower-case server MD5") << "lower case" << QByteArray("PBCHK DOWNLOAD PLAYLIST LOCAL");
    QTest::newRow("failed MD5 answer") << "no answer" << QByteArray();
    QTest::newRow("player file missing") << "no file" << QByteArray();
    QTest::newRow("bad playlist name") << "bad name" << QByteArray();
    QTest::newRow("bad media name") << "bad media" << QByteArray();
}

// Whatever goes wrong while the server content is read, the check must end with the playing set
// unchanged and no status emitted.
void TestUpdateCycle::checkEndsWithoutTouchingTheInstalledSet()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, logged);
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeBox();
    publishTwoPlaylists();
    // The trailing slash is needed for the overrideMd5 keys and for joining with PLAYER.orvik; the
    // bad-media branch removes it with chopped(1).
    const QString p1 = playlistFolder(QStringLiteral("P1")) + QLatin1Char('/');
    // Faults: the list file holds only an OTHER key; P1's reported MD5 is wrong; the device MD5
    // comes back in lower case; P1's player file is gone; P1 has both a wrong MD5 and no file (the
    // comma runs both calls in one branch); the list names ".."; or P1 names a media path that
    // climbs out of VIDEO.
    if (fault == QLatin1String("no key"))
        m_server->setFile(deviceFolder() + QStringLiteral("/PLAYLIST.orvik"),
                          encipheredSettings({{QStringLiteral("OTHER"), QStringLiteral("P1")}}));
    else if (fault == QLatin1String("mismatch"))
        m_server->overrideMd5(p1, QString(32, QLatin1Char('A')));
    else if (fault == QLatin1String("lower case"))
        m_server->overrideMd5(deviceFolder() + QLatin1Char('/'),
                              ManagementServer::md5(m_server->file(deviceFolder() + QStringLiteral("/PLAYER.orvik"))).toLower());
    else if (fault == QLatin1String("no answer"))
        m_server->removeFile(p1 + QStringLiteral("PLAYER.orvik"));
    else if (fault == QLatin1String("no file"))
        m_server->overrideMd5(p1, QString(32, QLatin1Char('B'))), m_server->removeFile(p1 + QStringLiteral("PLAYER.orvik"));
    else if (fault == QLatin1String("bad name"))
        m_server->setPlaylistList(kAccount, kSerial, {QStringLiteral("P1"), QStringLiteral("..")});
    else if (fault == QLatin1String("bad media"))
        m_server->setPlayerFile(p1.chopped(1), playerRows(QStringLiteral("VIDEO/../../x"), QString(32, QLatin1Char('C')),
                                                          QString(), QString()));
    // The set playing now.
    m_dir->writeFile(m_dir->dataFile(QStringLiteral("VARNELLE/IMAGE/old.png")), "old picture");
    // Writes the player file of the set playing now, listing only the serial.
    storeSettings(*m_dir, QStringLiteral("VARNELLE/DATA/PLAYER.orvik"),
                  settingsText({{QStringLiteral("PLAYLISTNAME"), QStringLiteral("K100")}}), true);
    // The exact bytes are captured so the final comparison proves the file was not rewritten.
    const QByteArray playing = TempDataDir::readFile(installed(QStringLiteral("DATA/PLAYER.orvik")));

    auto window = startWindow();
    QSignalSpy status(window.get(), &FENDRA::signalStatus);
    QVERIFY(waitForCheckEnd(*window));
    QVERIFY(status.isEmpty());
    QCOMPARE(TempDataDir::readFile(installed(QStringLiteral("IMAGE/old.png"))), QByteArray("old picture"));
    QCOMPARE(TempDataDir::readFile(installed(QStringLiteral("DATA/PLAYER.orvik"))), playing);
    // No new media reached the player folder.
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("IMAGE/a.png"))));
    if (!logged.isEmpty())
        QVERIFY(TempDataDir::readFile(m_dir->dataDir() + QStringLiteral("DATA/LOG/Events.orvik")).contains(logged));
}

// When PLAYLIST.orvik cannot be downloaded, the cycle falls back to the list it already held in
// m_DownloadNamePlayList.
void TestUpdateCycle::listDownloadFailureKeepsThePreviousList()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    writeBox();
    publishTwoPlaylists();
    m_server->removeFile(deviceFolder() + QStringLiteral("/PLAYLIST.orvik"));
    auto window = startWindow();
    // The previous list is set after start-up but before the first check ends, so the fallback has
    // only P2.
    window->cycle().m_DownloadNamePlayList = QStringList{QStringLiteral("P2")};
    QVERIFY(waitForCheckEnd(*window));
    // Only P2 is installed: its picture is present and P1's video is not.
    QCOMPARE(getParamCrypt(QStringLiteral("PLAYLISTNAME"), QStringLiteral("VARNELLE/DATA/PLAYER.orvik")),
             QStringLiteral("K100|P2"));
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("IMAGE/b.png"))));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("VIDEO/v 1.mp4"))));
}

// ---- Decisions of a check ----

void TestUpdateCycle::mergeTable_data()
{
    using contentsets::Table;
    // Tables are a row of keys followed by a row of values in the same order.
    QTest::addColumn<Table>("device");
    QTest::addColumn<QList<contentsets::PlaylistFile>>("playlists");
    QTest::addColumn<Table>("merged");
    const Table device{{"SLIDENAMEVIDEO", "SLIDENAMEIMAGE", "SLIDENAMEIMAGECHK"}, {"VIDEO/d.mp4", "", ""}};
    // With no playlist, only PLAYLISTNAME is appended, holding the serial alone.
    QTest::newRow("no playlist") << device << QList<contentsets::PlaylistFile>()
                                 << Table{{"SLIDENAMEVIDEO", "SLIDENAMEIMAGE", "SLIDENAMEIMAGECHK", "PLAYLISTNAME"},
                                          {"VIDEO/d.mp4", "", "", "K100"}};
    // Trace: P1 adds "IMAGE/a.png" to the empty image value, giving "|IMAGE/a.png", and its
    // UNKNOWN key is dropped; P2 adds SUM, giving "|SUM", and its video, giving
    // "VIDEO/d.mp4|VIDEO/b.mp4"; PLAYLISTNAME becomes "K100|P1|P2".
    QTest::newRow("values appended in order, unknown keys dropped")
        << device
        << QList<contentsets::PlaylistFile>{{"P1", {{"SLIDENAMEIMAGE", "UNKNOWN"}, {"IMAGE/a.png", "x"}}},
                                            {"P2", {{"SLIDENAMEIMAGECHK", "SLIDENAMEVIDEO"}, {"SUM", "VIDEO/b.mp4"}}}}
        << Table{{"SLIDENAMEVIDEO", "SLIDENAMEIMAGE", "SLIDENAMEIMAGECHK", "PLAYLISTNAME"},
                 {"VIDEO/d.mp4|VIDEO/b.mp4", "|IMAGE/a.png", "|SUM", "K100|P1|P2"}};
    // The playlist key "IMAGE" matches SLIDENAMEIMAGECHK first because that key comes first, so x
    // ends up in "S|x" while SLIDENAMEIMAGE stays "I".
    QTest::newRow("a key extends the first key that contains it")
        << Table{{"SLIDENAMEIMAGECHK", "SLIDENAMEIMAGE"}, {"S", "I"}}
        << QList<contentsets::PlaylistFile>{{"P1", {{"IMAGE"}, {"x"}}}}
        << Table{{"SLIDENAMEIMAGECHK", "SLIDENAMEIMAGE", "PLAYLISTNAME"}, {"S|x", "I", "K100|P1"}};
}

void TestUpdateCycle::mergeTable()
{
    QFETCH(contentsets::Table, device);
    QFETCH(QList<contentsets::PlaylistFile>, playlists);
    QFETCH(contentsets::Table, merged);
    QCOMPARE(contentsets::mergePlayerFiles(device, kSerial, playlists), merged);
}

// Local and needed media are given as parallel name and checksum lists; each row gives the names
// to download and the names to remove.
void TestUpdateCycle::mediaListTable_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("localSums");
    QTest::addColumn<QStringList>("needed");
    QTest::addColumn<QStringList>("neededSums");
    QTest::addColumn<QStringList>("download");
    QTest::addColumn<QStringList>("remove");
    // Order does not matter: each needed name is matched to the local file with the same name and
    // sum.
    QTest::newRow("all in place") << QStringList{"IMAGE/a", "VIDEO/b"} << QStringList{"A", "B"}
                                  << QStringList{"VIDEO/b", "IMAGE/a"} << QStringList{"B", "A"} << QStringList()
                                  << QStringList();
    QTest::newRow("new and obsolete") << QStringList{"IMAGE/a", "IMAGE/old"} << QStringList{"A", "O"}
                                      << QStringList{"IMAGE/a", "IMAGE/c"} << QStringList{"A", "C"}
                                      << QStringList{"IMAGE/c"} << QStringList{"IMAGE/old"};
    // Swapping two files' contents makes both names stale, so both are removed and both are
    // downloaded again, even though both sums already exist locally.
    QTest::newRow("swapped contents") << QStringList{"IMAGE/a", "IMAGE/b"} << QStringList{"A", "B"}
                                      << QStringList{"IMAGE/a", "IMAGE/b"} << QStringList{"B", "A"}
                                      << QStringList{"IMAGE/a", "IMAGE/b"} << QStringList{"IMAGE/a", "IMAGE/b"};
    // a needs the sum that b holds, yet a is downloaded by name, and b is removed because nothing
    // needs it any more.
    QTest::newRow("new content is another file's")
        << QStringList{"IMAGE/a", "IMAGE/b"} << QStringList{"A", "B"} << QStringList{"IMAGE/a"} << QStringList{"B"}
        << QStringList{"IMAGE/a"} << QStringList{"IMAGE/a", "IMAGE/b"};
    QTest::newRow("changed content under the same name")
        << QStringList{"IMAGE/a"} << QStringList{"A"} << QStringList{"IMAGE/a"} << QStringList{"A2"}
        << QStringList{"IMAGE/a"} << QStringList{"IMAGE/a"};
    // A name listed twice is downloaded once.
    QTest::newRow("listed twice, fetched once") << QStringList() << QStringList() << QStringList{"IMAGE/a", "IMAGE/a"}
                                                << QStringList{"A", "A"} << QStringList{"IMAGE/a"} << QStringList();
    // IMAGE/z has no matching checksum entry, so it is neither downloaded nor removed.
    QTest::newRow("name without checksum left out") << QStringList{"IMAGE/a"} << QStringList{"A"}
                                                    << QStringList{"IMAGE/a", "IMAGE/z"} << QStringList{"A"}
                                                    << QStringList() << QStringList();
}

void TestUpdateCycle::mediaListTable()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, localSums);
    QFETCH(QStringList, needed);
    QFETCH(QStringList, neededSums);
    QFETCH(QStringList, download);
    QFETCH(QStringList, remove);
    const contentsets::MediaLists lists = contentsets::mediaLists(local, localSums, needed, neededSums);
    QCOMPARE(lists.download, download);
    QCOMPARE(lists.remove, remove);
    // Each name to download comes with a checksum, so the two lists stay parallel.
    QCOMPARE(lists.downloadChecksums.size(), download.size());
}

// folder is the expected validity as a playlist folder name, and media the expected validity as a
// media path.
void TestUpdateCycle::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("media");
    QTest::newRow("playlist") << "Vitrine 2" << true << false;
    QTest::newRow("media") << "VIDEO/clip 1.mp4" << false << true;
    // DATA counts as a media kind beside IMAGE and VIDEO.
    QTest::newRow("data picture") << "DATA/logo.png" << false << true;
    QTest::newRow("parent") << ".." << false << false;
    QTest::newRow("hidden") << ".config" << false << false;
    QTest::newRow("back slash") << "a\\b" << false << false;
    QTest::newRow("unknown kind") << "BIN/x" << false << false;
    // A media path may have one kind folder and one file name, nothing deeper.
    QTest::newRow("nested media") << "IMAGE/a/b.png" << false << false;
    QTest::newRow("media escaping") << "IMAGE/../x" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestUpdateCycle::names()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, media);
    QCOMPARE(contentsets::isValidFolderName(name), folder);
    QCOMPARE(contentsets::isValidMediaName(name), media);
}

// P1 is in both lists with different sums, so it is an UPDATE; OLD is only in the first list and
// NEW only in the second; the serial K100 keeps S0 and gets no line. The lines come in the order
// REMOVE, ADD, UPDATE.
void TestUpdateCycle::playlistReport()
{
    const QString report = contentsets::comparePlaylists({"K100", "P1", "OLD"}, {"P1", "NEW"}, {"S0", "X1", "N"},
                                                         {"S0", "S1", "SO"});
    QCOMPARE(report, QStringLiteral("REMOVE Playlist: OLD\nADD Playlist: NEW\nUPDATE Playlist: P1\n"));
}

// Each row gives the cycle's state at step 91 before one tick, the step it should be in
// afterwards, and m_PlaylistChecked afterwards.
void TestUpdateCycle::checkTrigger_data()
{
    QTest::addColumn<int>("webSocketUp");
    QTest::addColumn<int>("idleTicks");
    QTest::addColumn<bool>("checkNow");
    QTest::addColumn<int>("playlistChecked");
    QTest::addColumn<int>("smallScreen");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("playlistCheckedAfter");
    // 10 idle ticks stay in 91, while 11 start a check; checks then alternate between fetching the
    // list (600, flag set to 1) and reusing it (10, flag back to 0).
    QTest::newRow("idle below the threshold") << 0 << 10 << false << 0 << 0 << 91 << 0;
    QTest::newRow("threshold passed: list first") << 0 << 11 << false << 0 << 0 << 600 << 1;
    QTest::newRow("every other check reuses the list") << 0 << 11 << false << 1 << 0 << 10 << 0;
    QTest::newRow("small screen restarts instead") << 0 << 11 << false << 1 << 1 << 535 << 0;
    // With the web socket up, even 500 idle ticks start no check; a check-now request does start
    // one and fetches the list even though the flag was 1.
    QTest::newRow("channel up holds the counter") << 1 << 500 << false << 0 << 0 << 91 << 0;
    QTest::newRow("server asks: list fetched again") << 1 << 0 << true << 1 << 0 << 600 << 1;
}

void TestUpdateCycle::checkTrigger()
{
    QFETCH(int, webSocketUp);
    QFETCH(int, idleTicks);
    QFETCH(bool, checkNow);
    QFETCH(int, playlistChecked);
    QFETCH(int, smallScreen);
    QFETCH(int, step);
    QFETCH(int, playlistCheckedAfter);
    // Built with nullptr, so the decision runs without any window.
    UpdateCycle cycle(nullptr);
    cycle.m_account = kAccount;
    cycle.m_serial = kSerial;
    cycle.Indice_guide = 91;
    cycle.m_webSocketUp = webSocketUp;
    cycle.m_TimerMAJCheck = idleTicks;
    cycle.m_checkNow = checkNow ? 1 : 0;
    cycle.m_PlaylistChecked = playlistChecked;
    cycle.m_smallScreen = smallScreen;
    cycle.tick();
    QCOMPARE(cycle.Indice_guide, step);
    QCOMPARE(cycle.m_PlaylistChecked, playlistCheckedAfter);
    // The check-now flag is cleared on every tick from step 91, whether or not a check starts.
    QCOMPARE(cycle.m_checkNow, quint8(0));
    // Starting a check sets the idle threshold to 150.
    if (step != 91)
        QCOMPARE(cycle.m_checkThreshold, 150);
}

void TestUpdateCycle::outsideStepWaitsForTheInstall()
{
    UpdateCycle cycle(nullptr);
    // From step 44 a requested step is held back, and is reached within ten ticks.
    cycle.Indice_guide = 44;
    cycle.setStep(527);
    QCOMPARE(cycle.Indice_guide, 44);
    for (int i = 0; i < 10 && cycle.Indice_guide != 527; ++i)
        cycle.tick();
    QCOMPARE(cycle.Indice_guide, 527);
    // Outside the install a step takes effect at once.
    cycle.Indice_guide = 91;
    cycle.setStep(535);
    QCOMPARE(cycle.Indice_guide, 535);
}

void TestUpdateCycle::installWaitsForThePauseOfStep35_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("step");
    // Step 35 always moves on to 40; the next tick stays at 40 while the install pause of 60000 ms
    // runs, and moves on to 41 when the pause is 0.
    QTest::newRow("pause running: the install waits") << 60000 << 40;
    QTest::newRow("pause over: the install starts") << 0 << 41;
}

void TestUpdateCycle::installWaitsForThePauseOfStep35()
{
    QFETCH(int, pauseMs);
    QFETCH(int, step);
    UpdateCycle cycle(nullptr);
    cycle.m_installPauseMs = pauseMs;
    cycle.Indice_guide = 35;
    cycle.tick();
    QCOMPARE(cycle.Indice_guide, 40);
    cycle.tick();
    QCOMPARE(cycle.Indice_guide, step);
}

// ---- Staged install ----

void TestUpdateCycle::stagedInstallKeepsUnchangedFiles()
{
    // Writes a file at a path relative to the data folder.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        m_dir->writeFile(m_dir->dataFile(name), bytes);
    };
    // The live set, followed by the downloaded replacements under FENDRA/DOWNLOAD.
    write(QStringLiteral("VARNELLE/IMAGE/keep.png"), "keep");
    write(QStringLiteral("VARNELLE/IMAGE/gone.png"), "gone");
    write(QStringLiteral("VARNELLE/VIDEO/replaced.mp4"), "old video");
    write(QStringLiteral("VARNELLE/DATA/P9/PLAYER.orvik"), "old playlist");
    write(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), "old player");
    write(QStringLiteral("FENDRA/DOWNLOAD/VIDEO/replaced.mp4"), "new video");
    write(QStringLiteral("FENDRA/DOWNLOAD/DATA/PLAYER.orvik"), "new player");
    write(QStringLiteral("FENDRA/DOWNLOAD/DATA/P1/PLAYER.orvik"), "new playlist");

    ContentInstall install;
    // gone.png is passed as the name to remove. The expected result carries keep.png over from the
    // live set, takes replaced.mp4 and the player files from the download, and drops DATA/P9.
    QVERIFY(install.stage({QStringLiteral("IMAGE/gone.png")}));
    QVERIFY(install.makeDurable());
    // Until the exchange the player folder is as it was.
    QCOMPARE(TempDataDir::readFile(installed(QStringLiteral("DATA/PLAYER.orvik"))), QByteArray("old player"));
    QVERIFY(install.exchange());
    // Empties the download folder, which the final check confirms for replaced.mp4.
    install.clearDownload();

    const QHash<QString, QByteArray> expected{{QStringLiteral("IMAGE/keep.png"), "keep"},
                                              {QStringLiteral("VIDEO/replaced.mp4"), "new video"},
                                              {QStringLiteral("DATA/PLAYER.orvik"), "new player"},
                                              {QStringLiteral("DATA/P1/PLAYER.orvik"), "new playlist"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(TempDataDir::readFile(installed(it.key())), it.value());
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("IMAGE/gone.png"))));
    QVERIFY(!QFileInfo::exists(installed(QStringLiteral("DATA/P9"))));
    QVERIFY(!QFileInfo::exists(install.stagingPath()));
    QVERIFY(!QFileInfo::exists(install.retiredPath()));
    QVERIFY(!QFileInfo::exists(m_dir->dataDir() + QStringLiteral("FENDRA/DOWNLOAD/VIDEO/replaced.mp4")));
}

// Each row is a cut point during the exchange, with the content the player folder must hold once
// the window has started.
void TestUpdateCycle::interruptedExchangeAtStartUp_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QByteArray>("playing");
    QTest::newRow("new tree not yet exchanged: kept out") << "staged" << QByteArray("old");
    QTest::newRow("cut between the renames: finished") << "between" << QByteArray("new");
    QTest::newRow("old tree not yet removed: removed") << "retired" << QByteArray("new");
}

void TestUpdateCycle::interruptedExchangeAtStartUp()
{
    QFETCH(QString, cut);
    QFETCH(QByteArray, playing);
    ContentInstall install;
    const QString player = install.playerPath();
    const auto tree = [&](const QString &root, const QByteArray &content) {
        m_dir->writeFile(root + QStringLiteral("/IMAGE/a.png"), content);
        m_dir->writeFile(root + QStringLiteral("/DATA/PLAYER.orvik"), content);
    };
    // staged: the old live tree plus a half-written staging tree; between: only the retired old
    // tree and the complete staging tree; otherwise: the new live tree plus a leftover retired
    // tree.
    if (cut == QLatin1String("staged")) {
        tree(player, "old");
        m_dir->writeFile(install.stagingPath() + QStringLiteral("/IMAGE/a.png"), "half");
    } else if (cut == QLatin1String("between")) {
        tree(install.retiredPath(), "old");
        tree(install.stagingPath(), "new");
    } else {
        tree(player, "new");
        m_dir->writeFile(install.retiredPath() + QStringLiteral("/IMAGE/a.png"), "ol");
    }

    // The window mends it before anything reads the player folder.
    FENDRA window;
    QCOMPARE(TempDataDir::readFile(player + QStringLiteral("/IMAGE/a.png")), playing);
    QCOMPARE(TempDataDir::readFile(player + QStringLiteral("/DATA/PLAYER.orvik")), playing);
    QVERIFY(!QFileInfo::exists(install.stagingPath()));
    QVERIFY(!QFileInfo::exists(install.retiredPath()));
    // Once the window has repaired the folder, recover() finds nothing more to do.
    QVERIFY(!install.recover());
}

void TestUpdateCycle::versionNumber()
{
    // The leading V is dropped and the value is kept to the given number of decimals: "V1.234"
    // with 2 gives 1.23, and a bare "3" gives 3.0.
    QCOMPARE(calculVersion(QStringLiteral("V1.234"), 2), 1.23);
    QCOMPARE(calculVersion(QStringLiteral("V2.10"), 3), 2.10);
    QCOMPARE(calculVersion(QStringLiteral("3"), 2), 3.0);
}

QTEST_MAIN(TestUpdateCycle)
#include "tst_updatecycle.moc"
