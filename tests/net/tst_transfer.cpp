/*
 * Tests the transfer Controller and its Worker against a local TestHttpServer. Each case emits a
 * request signal on the controller and then reads the status pairs (flag name, value) reported
 * back through signalHTTPStatus. init gives every case a fresh temporary data folder, a listening
 * server and a controller with the player set. The status handler appends each pair to m_statuses
 * together with the thread it arrived on, and values and ended read that list in arrival order.
 * Value 1 comes first; 2 or 3 ends a transfer, and the cases expect 2 after success and 3 after
 * failure.
 */
#include "classversion.h"
#include "clock.h"
#include "controller.h"
#include "durability.h"
#include "freeport.h"
#include "syncrecorder.h"
#include "filesizelimit.h"
#include "tempdatadir.h"
#include "testca.h"
#include "testhttpserver.h"
#include "settings.h"
#include "worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopedPointer>
#include <QtTest>

namespace {

using Status = QPair<QString, int>;
// values() matches flag names by exact string equality, so these must match the controller's names
// exactly.
const QString kDownload = QStringLiteral("m_FLAG_FichierTelecharge");
const QString kUpload = QStringLiteral("m_FLAG_FichierEnvoye");
const QString kConnect = QStringLiteral("m_FLAG_IndicConnect");
const QString kSpeed = QStringLiteral("m_FLAG_VitesseFichier");
// Short enough to end stalled transfers quickly. Failure cases also wait twice this long after an
// end, to catch a second status that comes late.
constexpr int kWatchdogMs = 400;

// The bytes depend only on the index, so a case can rebuild the expected body by calling pattern
// again. Adding i / 251 keeps the sequence from repeating every 256 bytes. For example, i = 1
// gives 31, and i = 251 gives (7781 + 1) & 0xff = 102.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xff);
    return bytes;
}

// The player's set with both watchdogs at the given time. Only transfers that
// must end on their watchdog get a short one: on a busy machine a body that
// comes can pause longer than that.
TransferOptions playerOptions(int watchdogMs)
{
    // Only the two download watchdogs are overridden; every other field keeps the player value.
    TransferOptions options = TransferOptions::player();
    options.firstArmMs = watchdogMs;
    options.progressArmMs = watchdogMs;
    return options;
}

} // namespace

// Each private slot is a Qt Test case, and init and cleanup run around every case, including every
// row of a data-driven case.
class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void downloadSucceeds();
    void speed_data();
    void speed();
    void speedFlag_data();
    void speedFlag();
    void downloadFails_data();
    void downloadFails();
    void downloadToFullDisk();
    void redirectIsFollowed();
    void downloadIsDurableWhenItEnds();
    void deferredSetIsSyncedByItsCaller();
    void folderRemovedBetweenDownloads();
    void urlWithoutFileName();
    void unsafeTargetsAreRefused_data();
    void unsafeTargetsAreRefused();
    void upload_data();
    void upload();
    void uploadFails_data();
    void uploadFails();
    void progressKeepsDownloadAlive();
    void watchdogsAreSeparate_data();
    void watchdogsAreSeparate();
    void serviceOptions();
    void connectivityFlag_data();
    void connectivityFlag();
    void tls();
    void proxyFromConfiguration();
    void deletingControllerJoinsThread();
    void workerRunsInItsThread();

private:
    // Replaces the current controller and wires its signals to the recording lists. Cases call it
    // again when they need other options.
    void makeController(const TransferOptions &options = TransferOptions::player());
    QList<int> values(const QString &flag) const;
    bool ended(const QString &flag) const;
    QString target(const QString &name) const { return m_data->dataDir() + QStringLiteral("DATA/MEDIA/") + name; }

    // The data folder, the server and the controller are rebuilt for each case, so no files,
    // routes or recorded requests carry over.
    QScopedPointer<TempDataDir> m_data;
    QScopedPointer<TestHttpServer> m_server;
    QScopedPointer<Controller> m_controller;
    // Filled in arrival order. Cases that run several transfers clear it before each one so that
    // ended() looks only at the current one.
    QList<Status> m_statuses;
    // Kept in step with m_statuses, one entry per status, so downloadSucceeds can check the thread
    // each status was delivered on.
    QList<QThread *> m_receivingThreads;
    int m_activity = 0;
};

// The server must be listening before any case asks it for URLs, and the controller is built last
// with the default player set.
void TestTransfer::init()
{
    m_data.reset(new TempDataDir);
    m_server.reset(new TestHttpServer);
    QVERIFY(m_server->listen());
    m_statuses.clear();
    m_receivingThreads.clear();
    m_activity = 0;
    makeController();
}

// The controller goes first so that its transfer thread is joined while the server and data folder
// it may still touch exist.
void TestTransfer::cleanup()
{
    m_controller.reset();
    m_server.reset();
    m_data.reset();
}

void TestTransfer::makeController(const TransferOptions &options)
{
    m_controller.reset(); // joins the previous thread first
    m_controller.reset(new Controller(options));
    // The handler's context object is this test, and the checks in downloadSucceeds expect each
    // status to run on the test thread, not on the transfer thread.
    connect(m_controller.data(), &Controller::signalHTTPStatus, this, [this](const QString &name, int value) {
        m_statuses.append({name, value});
        m_receivingThreads.append(QThread::currentThread());
    });
    connect(m_controller.data(), &Controller::signalActivityDownload, this, [this](int) { ++m_activity; });
}

// Gives the values of one flag in the order they arrived. The list is empty if the flag was never
// reported.
QList<int> TestTransfer::values(const QString &flag) const
{
    QList<int> result;
    for (const Status &s : m_statuses) {
        if (s.first == flag)
            result.append(s.second);
    }
    return result;
}

// Only the last value counts: {1} is still running, while {1, 3} and {1, 2} have ended.
bool TestTransfer::ended(const QString &flag) const
{
    const QList<int> v = values(flag);
    return !v.isEmpty() && (v.last() == 2 || v.last() == 3);
}

void TestTransfer::downloadSucceeds()
{
    const QByteArray body = pattern(70000);
    m_server->route("/files/clip.mp4", TestHttpRoute::ok(body));
    // An older file at the target must be replaced by the downloaded body.
    m_data->writeFile(target(QStringLiteral("clip.mp4")), "old copy");

    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("files/clip.mp4")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY(ended(kDownload));

    // The exact list rules out any extra status, such as a second end or a failed connection flag.
    const QList<Status> expected{{kDownload, 1}, {kConnect, 2}, {kDownload, 2}};
    QCOMPARE(m_statuses, expected);
    for (QThread *t : qAsConst(m_receivingThreads))
        QCOMPARE(t, QThread::currentThread());
    QVERIFY(m_activity > 0);
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("clip.mp4"))), body);
    QCOMPARE(QDir(m_data->dataDir() + QStringLiteral("DATA/MEDIA")).entryList(QDir::Files),
             QStringList{QStringLiteral("clip.mp4")}); // no temporary file left behind
}

// The rows define the rate. Under a second it is total * 1000 / elapsed, so 600000 bytes in 1 ms
// gives 600000000. From one second up only whole seconds count, so 1999 ms counts as 1 s and gives
// 600000. 10 GiB in 1 ms would be about 1.07e13, so it is capped at INT_MAX.
void TestTransfer::speed_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("expected");
    QTest::newRow("size unknown") << qint64(-1) << qint64(500) << 0;
    QTest::newRow("nothing received") << qint64(0) << qint64(500) << 0;
    QTest::newRow("within the first millisecond") << qint64(600000) << qint64(0) << 0;
    QTest::newRow("one millisecond") << qint64(600000) << qint64(1) << 600000000;
    QTest::newRow("one second") << qint64(600000) << qint64(1000) << 600000;
    QTest::newRow("whole seconds only") << qint64(600000) << qint64(1999) << 600000;
    QTest::newRow("too fast for an int") << qint64(10) * 1024 * 1024 * 1024 << qint64(1) << INT_MAX;
}

void TestTransfer::speed()
{
    QFETCH(qint64, total);
    QFETCH(qint64, elapsed);
    QFETCH(int, expected);
    QCOMPARE(Worker::transferSpeed(total, elapsed), expected);
}

// The speed flag is expected only when the size is known and above 500000: exactly 500000 sends
// nothing, and 500001 sends it once. Chunked bodies and bodies that end with the connection carry
// no size, so neither sends it.
void TestTransfer::speedFlag_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("framing");
    QTest::addColumn<bool>("flagSent");
    QTest::newRow("exactly 500000") << 500000 << "length" << false;
    QTest::newRow("one byte more") << 500001 << "length" << true;
    QTest::newRow("chunked, no size") << 600000 << "chunked" << false;
    QTest::newRow("ends with the connection, no size") << 600000 << "close" << false;
}

void TestTransfer::speedFlag()
{
    QFETCH(int, size);
    QFETCH(QString, framing);
    QFETCH(bool, flagSent);
    TestHttpRoute route = TestHttpRoute::ok(pattern(size));
    // With "close" both switches are off, so the body has no size and ends only when the server
    // closes the connection.
    route.chunked = framing == QLatin1String("chunked");
    route.contentLength = framing == QLatin1String("length");
    m_server->route("/big.bin", route);

    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("big.bin")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY(ended(kDownload));
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    QCOMPARE(values(kSpeed).size(), flagSent ? 1 : 0);
    if (flagSent)
        QVERIFY(values(kSpeed).first() >= 0);
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("big.bin"))).size(), size);
}

void TestTransfer::downloadFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("404") << "404";
    QTest::newRow("500") << "500";
    QTest::newRow("refused port") << "refused";
    QTest::newRow("body cut short") << "cut";
    QTest::newRow("stalled body") << "stall";
    QTest::newRow("redirect to a missing file") << "redirect404";
    QTest::newRow("target is a folder") << "folder";
}

// The short watchdog is for the stall row, the only row that must end on its watchdog.
void TestTransfer::downloadFails()
{
    QFETCH(QString, kind);
    makeController(playerOptions(kWatchdogMs));
    const QByteArray body = pattern(200000);
    TestHttpRoute route = TestHttpRoute::ok(body);
    QString url = m_server->url(QStringLiteral("media/a.jpg"));
    // Every row except 404 requests the same route; 404 asks for a path that has no route.
    if (kind == QLatin1String("404")) {
        url = m_server->url(QStringLiteral("media/missing.jpg"));
    } else if (kind == QLatin1String("500")) {
        route = TestHttpRoute::statusOnly(500);
    } else if (kind == QLatin1String("refused")) {
        // freePort gives a port with nothing listening, so the connection is refused before any
        // HTTP exchange.
        url = QStringLiteral("http://127.0.0.1:%1/media/a.jpg").arg(freePort());
    } else if (kind == QLatin1String("cut")) {
        route.closeAfter = 1000;
    } else if (kind == QLatin1String("stall")) {
        route.stallAfter = 1000;
    } else if (kind == QLatin1String("redirect404")) {
        // The redirect points to a path with no route, so the followed request gets a 404.
        route = TestHttpRoute::redirect("/media/gone.jpg");
    }
    m_server->route("/media/a.jpg", route);
    // The file name comes from the URL, so in the 404 row the previous copy sits under the missing
    // name.
    const QString file = target(QUrl(url).fileName());
    // A folder with content at the target path cannot be replaced by the file, which makes the
    // failure local.
    const bool folder = kind == QLatin1String("folder");
    if (folder)
        QDir().mkpath(file + QStringLiteral("/inside"));
    else
        m_data->writeFile(file, "previous good copy");

    emit m_controller->signalurltodownload(url, QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 10000);
    QTest::qWait(kWatchdogMs * 2); // a late end must not add a second status

    // One start and one failure, with no 2 before or after, even in rows where part of the body
    // arrived.
    QCOMPARE(values(kDownload), (QList<int>{1, 3}));
    if (folder) {
        QVERIFY(QFileInfo(file + QStringLiteral("/inside")).isDir());
        // This check holds in the folder row, where the failure is local; the other rows below
        // must report exactly one connection status of 1.
        QVERIFY(!values(kConnect).contains(1)); // the server was not at fault
        QVERIFY(QDir(m_data->dataDir() + QStringLiteral("DATA/MEDIA")).entryList(QDir::Files).isEmpty());
        return;
    }
    QCOMPARE(values(kConnect), QList<int>{1});
    // The failed download must leave the older copy untouched and no partial or temporary file
    // beside it.
    QCOMPARE(TempDataDir::readFile(file), QByteArray("previous good copy"));
    QCOMPARE(QDir(m_data->dataDir() + QStringLiteral("DATA/MEDIA")).entryList(QDir::Files).size(), 1);
}

void TestTransfer::downloadToFullDisk()
{
    // Small enough to sit in a write buffer until the end: the write that
    // fails is the last one, when the file is committed.
    m_server->route("/media/b.jpg", TestHttpRoute::ok(pattern(10000)));
    const QString file = target(QStringLiteral("b.jpg"));
    m_data->writeFile(file, "previous good copy");
    {
        // FileSizeLimit stays in force only inside this block, which is released before the
        // checks. The 10000-byte body is over its 4096-byte limit.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        emit m_controller->signalurltodownload(m_server->url(QStringLiteral("media/b.jpg")),
                                               QStringLiteral("DATA/MEDIA/"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 10000);
    }
    QCOMPARE(values(kDownload), (QList<int>{1, 3}));
    QVERIFY(!values(kConnect).contains(1)); // the server was not at fault
    QCOMPARE(TempDataDir::readFile(file), QByteArray("previous good copy"));
    // Only the original name remains, so the failed commit left no temporary file behind.
    QCOMPARE(QDir(m_data->dataDir() + QStringLiteral("DATA/MEDIA")).entryList(QDir::Files), QStringList{QStringLiteral("b.jpg")});
}

void TestTransfer::downloadIsDurableWhenItEnds()
{
    // Large enough to be written back to disk while it arrives, into folders that do not exist yet.
    const QByteArray body = pattern(9 * 1024 * 1024 + 123);
    m_server->route("/media/big.mp4", TestHttpRoute::ok(body));
    // The recorder is set up before the request, so it catches every file and folder sync the
    // download makes.
    SyncRecorder syncs;

    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("media/big.mp4")), QStringLiteral("DATA/NEW/DEEP/"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 20000);

    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    // cleanPath drops the trailing separator, so the paths built below match the recorded ones.
    const QString data = QDir::cleanPath(m_data->dataDir());
    const QString file = data + QStringLiteral("/DATA/NEW/DEEP/big.mp4");
    QCOMPARE(TempDataDir::readFile(file), body);
    QCOMPARE(QDir(data + QStringLiteral("/DATA/NEW/DEEP")).entryList(QDir::Files), QStringList{QStringLiteral("big.mp4")});
    // By the time 2 arrives, the data, its name and the new folders' names are on disk.
    QCOMPARE(syncs.paths(SyncRecorder::Target::File), QStringList{file});
    const QStringList folders = syncs.paths(SyncRecorder::Target::Folder);
    // The empty entry stands for the data folder itself. Every level up to it must be synced,
    // including the three created for this download.
    for (const QString &folder : {QStringLiteral("/DATA/NEW/DEEP"), QStringLiteral("/DATA/NEW"), QStringLiteral("/DATA"), QString()})
        QVERIFY2(folders.contains(data + folder), qPrintable(folders.join(QLatin1Char(' '))));
}

// A deferred download reports the same statuses as an ordinary one but syncs nothing. Its caller
// later makes the whole set durable in one makeDurable call.
void TestTransfer::deferredSetIsSyncedByItsCaller()
{
    const QList<QPair<QString, QString>> set{{QStringLiteral("a.jpg"), QStringLiteral("DATA/SET/")},
                                             {QStringLiteral("b.mp4"), QStringLiteral("DATA/SET/")},
                                             {QStringLiteral("c.png"), QStringLiteral("DATA/SET/SUB/")}};
    SyncRecorder syncs;
    QStringList files;
    for (int i = 0; i < set.size(); ++i) {
        const QByteArray body = pattern(30000 + i);
        m_server->route("/m/" + set.at(i).first.toUtf8(), TestHttpRoute::ok(body));
        // Cleared before each item so that ended() and the exact status list refer to this
        // download only.
        m_statuses.clear();
        emit m_controller->signalurltodownloadDeferred(m_server->url(QStringLiteral("m/") + set.at(i).first),
                                                       set.at(i).second, 0);
        QTRY_VERIFY(ended(kDownload));
        QCOMPARE(m_statuses, (QList<Status>{{kDownload, 1}, {kConnect, 2}, {kDownload, 2}}));
        // The cleaned paths have the same form as the recorded ones, so the comparisons below
        // match them directly.
        files << QDir::cleanPath(m_data->dataDir() + set.at(i).second + set.at(i).first);
        QCOMPARE(TempDataDir::readFile(files.last()), body);
    }
    // c.png is in SUB, so it must not appear among the files of SET.
    QCOMPARE(QDir(m_data->dataDir() + QStringLiteral("DATA/SET")).entryList(QDir::Files),
             (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.mp4")}));
    // The transfer thread left the syncing to the caller...
    QVERIFY(syncs.paths(SyncRecorder::Target::File).isEmpty());
    QVERIFY(syncs.paths(SyncRecorder::Target::Folder).isEmpty());

    // ...whose one call covers every file and every folder on the way to them.
    QVERIFY(korvo::durability::makeDurable(files));
    QStringList synced = syncs.paths(SyncRecorder::Target::File);
    QStringList expected = files;
    // Both lists are sorted because the order in which makeDurable syncs the files is not part of
    // the check.
    synced.sort();
    expected.sort();
    QCOMPARE(synced, expected);
    const QString data = QDir::cleanPath(m_data->dataDir());
    const QStringList folders = syncs.paths(SyncRecorder::Target::Folder);
    for (const QString &folder : {QStringLiteral("/DATA/SET/SUB"), QStringLiteral("/DATA/SET"), QStringLiteral("/DATA"), QString()})
        QVERIFY2(folders.contains(data + folder), qPrintable(folders.join(QLatin1Char(' '))));

    // A file of the set that is not there is reported, not passed over.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("gone\\.jpg")));
    QVERIFY(!korvo::durability::makeDurable(files + QStringList{data + QStringLiteral("/DATA/SET/gone.jpg")}));
}

void TestTransfer::folderRemovedBetweenDownloads()
{
    m_server->route("/x/one.txt", TestHttpRoute::ok("one"));
    m_server->route("/x/two.txt", TestHttpRoute::ok("two"));
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("x/one.txt")), QStringLiteral("DATA/TMPDL/"), 0);
    QTRY_VERIFY(ended(kDownload));
    // The download folder is removed after the first download, so the second one must create it
    // again.
    QVERIFY(QDir(m_data->dataDir() + QStringLiteral("DATA/TMPDL")).removeRecursively()); // installed elsewhere

    // Cleared so that ended() below waits for the second download and not the first one.
    m_statuses.clear();
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("x/two.txt")), QStringLiteral("DATA/TMPDL/"), 0);
    QTRY_VERIFY(ended(kDownload));
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    QCOMPARE(TempDataDir::readFile(m_data->dataDir() + QStringLiteral("DATA/TMPDL/two.txt")), QByteArray("two"));
}

void TestTransfer::redirectIsFollowed()
{
    const QByteArray body = pattern(5000);
    m_server->route("/old/logo.png", TestHttpRoute::redirect("/new/logo-v2.png"));
    m_server->route("/new/logo-v2.png", TestHttpRoute::ok(body));

    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("old/logo.png")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY(ended(kDownload));
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    // The file is saved under the name from the requested URL, not the name from the redirect
    // target.
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("logo.png"))), body);
    // The new location is fetched once. The first GET is not counted: Qt's
    // HTTP stack may send it again on its kept-alive connection after the
    // redirect has come (seen on a busy machine), which is its own business.
    QVERIFY(!m_server->requests("/old/logo.png").isEmpty());
    QCOMPARE(m_server->requests("/new/logo-v2.png").size(), 1);
}

void TestTransfer::urlWithoutFileName()
{
    // A URL that ends in a slash has no file name, and the body is expected under index.html.
    m_server->route("/portal/", TestHttpRoute::ok("<html>page</html>", "text/html"));
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("portal/")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY(ended(kDownload));
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("index.html"))), QByteArray("<html>page</html>"));
}

// Every row must be refused before any request goes out. In the last row the folder is harmless;
// the climbing path comes through the download folder given to signalInfo, and type 1 is
// requested.
void TestTransfer::unsafeTargetsAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("dirDownload");
    QTest::newRow("folder climbs out") << "f.txt" << "../outside/" << 0 << "";
    QTest::newRow("folder climbs out midway") << "f.txt" << "DATA/../../outside/" << 0 << "";
    QTest::newRow("absolute folder") << "f.txt" << "/tmp/korvo-outside/" << 0 << "";
    QTest::newRow("empty folder") << "f.txt" << "" << 0 << "";
    QTest::newRow("encoded dot-dot file name") << "a/%2E%2E" << "DATA/" << 0 << "";
    QTest::newRow("download folder climbs out") << "f.txt" << "DATA/" << 1 << "../outside/";
}

void TestTransfer::unsafeTargetsAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(int, type);
    QFETCH(QString, dirDownload);
    m_server->route("/f.txt", TestHttpRoute::ok("data"));
    // Sets the base URL and the download folder for this row. Only the last row gives a non-empty
    // download folder.
    emit m_controller->signalInfo(m_server->baseUrl(), dirDownload, QStringLiteral("B"), QStringLiteral("M"),
                                  QStringLiteral("acc"), QStringLiteral("S1"));
    emit m_controller->signalurltodownload(m_server->baseUrl() + path, folder, type);
    QTRY_VERIFY(ended(kDownload));
    QCOMPARE(values(kDownload), (QList<int>{1, 3}));
    // No request reached the server, so the refusal happens before anything goes out.
    QVERIFY(m_server->requests().isEmpty());
    // The checks look for what an accepted path would have created: a folder next to the data
    // root, and the absolute folder from the third row.
    QVERIFY(!QFileInfo::exists(m_data->root() + QStringLiteral("/outside")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/korvo-outside")));
}

// Type picks how the folder and part name are built. Type 0 ignores the cloud name and builds a
// report name from the signalInfo values, the fixed clock and the third argument. Type 1 uses a
// folder built from the account and serial. Type 2 splits the cloud name into a folder and a last
// part. Type 3 posts to another path on the production base URL.
void TestTransfer::upload_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("cloudName");
    QTest::addColumn<QString>("path");      // server path
    QTest::addColumn<QString>("uploadPath"); // Upload_Path value
    QTest::addColumn<QString>("fileName");   // name in the part

    QTest::newRow("0 report") << 0 << "ignored.txt" << "upload.php" << "Reports/"
                              << "TALVO-K4-acme-S123-2026_03_05_14_07_09_BOOT.txt";
    QTest::newRow("1 device folder") << 1 << "status.orvik" << "upload.php" << "qo_acme/S123/" << "status.orvik";
    QTest::newRow("2 folder of the name") << 2 << "logs/day/report.txt" << "upload.php" << "logs/day/" << "report.txt";
    // Only the last part becomes the file name, even when it repeats the folder's last part.
    QTest::newRow("2 last part repeated") << 2 << "x/y/y" << "upload.php" << "x/y/" << "y";
    QTest::newRow("3 production server") << 3 << "shots/screen.png" << "zembo/upload.php" << "shots/" << "screen.png";
}

void TestTransfer::upload()
{
    QFETCH(int, type);
    QFETCH(QString, cloudName);
    QFETCH(QString, path);
    QFETCH(QString, uploadPath);
    QFETCH(QString, fileName);

    // A fixed clock makes the Time query value predictable: 14:07:09 becomes 140709.
    korvo::setClock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    // Points the production base URL at the test server for type 3 rows; it is cleared at the end
    // of the case.
    classVersion::NOMDEDOMAINEPRODUCTION = m_server->baseUrl();
    m_server->route("/upload.php", TestHttpRoute::ok("OK"));
    m_server->route("/zembo/upload.php", TestHttpRoute::ok("OK"));
    QByteArray bytes = pattern(300000);
    bytes.replace(100, 4, "\r\n--"); // boundary-like bytes inside the file must survive
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/LOG/report.txt")), bytes);

    emit m_controller->signalInfo(m_server->baseUrl(), QStringLiteral("DATA/"), QStringLiteral("TALVO"),
                                  QStringLiteral("K4"), QStringLiteral("acme"), QStringLiteral("S123"));
    emit m_controller->signalurltoUpload(cloudName, QStringLiteral("DATA/LOG/report.txt"), QStringLiteral("BOOT"), type);
    QTRY_VERIFY(ended(kUpload));
    QCOMPARE(values(kUpload), (QList<int>{1, 2}));
    // A working upload reports connection status 2 once, and reports no 1.
    QCOMPARE(values(kConnect), QList<int>{2});

    QCOMPARE(m_server->requests().size(), 1);
    const TestHttpRequest request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/") + path.toUtf8());
    // The check value is the first four hex digits, in upper case, of the SHA-1 of the full URL
    // with its query but without CHK.
    const QString unchecked = m_server->baseUrl() + path + QStringLiteral("?Upload_Path=") + uploadPath
        + QStringLiteral("&Time=140709");
    const QByteArray check = QCryptographicHash::hash(unchecked.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper().left(4);
    QCOMPARE(request.query, QByteArray("Upload_Path=") + uploadPath.toUtf8() + "&Time=140709&CHK=" + check);

    const QList<TestMultipartPart> parts = request.parts();
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first().name, QByteArray("file"));
    QCOMPARE(parts.first().fileName, fileName.toUtf8());
    // The part carries its own Content-Length, which must equal the file size, and its body must
    // be byte-identical even with the boundary-like bytes inside.
    QCOMPARE(parts.first().header("Content-Length"), QByteArray::number(bytes.size()));
    QVERIFY(parts.first().body == bytes);
    classVersion::NOMDEDOMAINEPRODUCTION.clear();
}

void TestTransfer::uploadFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reachesServer");
    QTest::newRow("missing source") << "missing" << false;
    QTest::newRow("server error") << "500" << true;
    QTest::newRow("refused port") << "refused" << false;
    QTest::newRow("no answer") << "silent" << true;
}

void TestTransfer::uploadFails()
{
    QFETCH(QString, kind);
    QFETCH(bool, reachesServer);
    // The first arm as designed, so that the request surely goes out; short
    // once it has: the end that never comes is soon seen.
    TransferOptions options = TransferOptions::player();
    options.progressArmMs = kWatchdogMs;
    makeController(options);
    QString base = m_server->baseUrl();
    TestHttpRoute route = TestHttpRoute::ok("OK");
    if (kind == QLatin1String("500"))
        route = TestHttpRoute::statusOnly(500);
    else if (kind == QLatin1String("refused"))
        base = QStringLiteral("http://127.0.0.1:%1/").arg(freePort());
    else if (kind == QLatin1String("silent"))
        route.delayMs = 60000;
    m_server->route("/upload.php", route);
    // In the missing row no source file is written, so the upload fails before any connection.
    if (kind != QLatin1String("missing"))
        m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/up.txt")), "hello");

    emit m_controller->signalInfo(base, QStringLiteral("DATA/"), QStringLiteral("B"), QStringLiteral("M"),
                                  QStringLiteral("acc"), QStringLiteral("S1"));
    emit m_controller->signalurltoUpload(QStringLiteral("up.txt"), QStringLiteral("DATA/up.txt"), QString(), 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kUpload), 10000);
    QTest::qWait(kWatchdogMs * 2);
    QCOMPARE(values(kUpload), (QList<int>{1, 3}));
    // QTRY waits for a request that may be counted late. The 500 and silent rows reach the server;
    // the refused and missing rows never do.
    QTRY_COMPARE(m_server->requests().size(), reachesServer ? 1 : 0);
}

void TestTransfer::progressKeepsDownloadAlive()
{
    // A download that keeps coming outlives its first arm many times over:
    // each piece arms the watchdog again. Without that a large file on a slow
    // line would be cut off at the first arm. The body's pace is a lower bound
    // (a late machine only makes it longer); each piece comes far inside an arm.
    constexpr int kArmMs = 2000;
    // Both download watchdogs are set to two seconds, and a later check requires the transfer to
    // last at least three of them.
    makeController(playerOptions(kArmMs));
    TestHttpRoute slow = TestHttpRoute::ok(pattern(65000));
    slow.bytesPerSecond = 10000; // 500 bytes every 50 ms: at least 6 s in all
    m_server->route("/long.bin", slow);

    QElapsedTimer clock;
    clock.start();
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("long.bin")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 60000);
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    // 65000 bytes at 10000 bytes per second take at least 6.5 s, more than 3 * kArmMs = 6000 ms.
    QVERIFY2(clock.elapsed() >= 3 * kArmMs, "the download must outlast its first arm for the check to hold");
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("long.bin"))), pattern(65000));
}

// In the third row the download is fast and ends first, so the upload's watchdog must still end
// the upload afterwards.
void TestTransfer::watchdogsAreSeparate_data()
{
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("slowDownload");
    QTest::newRow("player, upload stalls during a download") << false << true;
    QTest::newRow("service, upload stalls during a download") << true << true;
    QTest::newRow("service, upload stalls after a download") << true << false;
}

void TestTransfer::watchdogsAreSeparate()
{
    // Each kind ends on its own watchdog: a stalled upload never ends a
    // download, and a download's end leaves the upload's watchdog running.
    QFETCH(bool, service);
    QFETCH(bool, slowDownload);
    // The upload's watchdog alone is short: the download must end well.
    TransferOptions options = service ? TransferOptions::service(m_server->baseUrl()) : TransferOptions::player();
    // Only the upload watchdogs are shortened; the download keeps the arms of the chosen set.
    options.uploadFirstArmMs = kWatchdogMs;
    options.uploadProgressArmMs = kWatchdogMs;
    makeController(options);
    TestHttpRoute silent = TestHttpRoute::ok("OK");
    silent.delayMs = 60000;
    m_server->route("/upload.php", silent);
    TestHttpRoute download = TestHttpRoute::ok(pattern(60000));
    if (slowDownload)
        download.bytesPerSecond = 30000; // two seconds, with progress all along
    m_server->route("/slow.bin", download);
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/up.txt")), "hello");

    emit m_controller->signalInfo(m_server->baseUrl(), QStringLiteral("DATA/"), QStringLiteral("B"), QStringLiteral("M"),
                                  QStringLiteral("acc"), QStringLiteral("S1"));
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("slow.bin")), QStringLiteral("DATA/MEDIA/"), 0);
    emit m_controller->signalurltoUpload(QStringLiteral("up.txt"), QStringLiteral("DATA/up.txt"), QString(), 1, 0);

    QTRY_VERIFY_WITH_TIMEOUT(ended(kUpload) && ended(kDownload), 15000);
    QCOMPARE(values(kUpload), (QList<int>{1, 3}));
    // The download must succeed even though the upload failed on its watchdog while the download
    // was running.
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("slow.bin"))), pattern(60000));
}

void TestTransfer::serviceOptions()
{
    // The companion service's set: a long first arm (as designed, so that the
    // late answer surely comes within it), a short re-arm, and the speed flag
    // for any size.
    TransferOptions service = TransferOptions::service(m_server->baseUrl());
    service.progressArmMs = kWatchdogMs;
    makeController(service);
    TestHttpRoute late = TestHttpRoute::ok(pattern(1000));
    late.delayMs = 800; // later than the re-arm interval, sooner than the first arm
    m_server->route("/late.txt", late);
    TestHttpRoute stalls = TestHttpRoute::ok(pattern(100000));
    stalls.stallAfter = 5000;
    m_server->route("/stalls.bin", stalls);

    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("late.txt")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 10000);
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    // The 1000-byte body is far below the player's 500000 threshold, yet the service set reports
    // the speed once.
    QCOMPARE(values(kSpeed).size(), 1);

    // A download that stalls ends on its watchdog, here the first arm shortened too.
    service.firstArmMs = kWatchdogMs;
    makeController(service);
    // Cleared so that the second download's statuses are checked alone.
    m_statuses.clear();
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("stalls.bin")), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 10000);
    QCOMPARE(values(kDownload), (QList<int>{1, 3}));
}

void TestTransfer::connectivityFlag_data()
{
    // Steps: D download, T download of the remote command file (type 2),
    // U upload; "+" works, "-" fails. Expected: the flag after each step,
    // "." when the step wrote nothing.
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("flags");

    // The first result is always written; after that only a change is written. A repeated failure
    // or a success after a success writes nothing. Failed command-file downloads are ignored, but
    // a working one writes 0.
    QTest::newRow("first failure, then changes only")
        << "VELTRANO" << QStringList{"D-", "D-", "D+", "U+", "U-", "D+"} << QStringList{"3", ".", "0", ".", "3", "0"};
    QTest::newRow("first transfer works") << "VELTRANO Display" << QStringList{"D+", "D+"} << QStringList{"0", "."};
    QTest::newRow("failed command file counts for nothing")
        << "VELTRANO" << QStringList{"T-", "D-", "T-", "T+"} << QStringList{".", "3", ".", "0"};
    QTest::newRow("other brand never writes") << "TALVO" << QStringList{"D-", "U+", "D+"} << QStringList{".", ".", "."};
}

// Each step resets the flag in the command file to a dot before it runs, so a dot afterwards means
// the step wrote nothing.
void TestTransfer::connectivityFlag()
{
    QFETCH(QString, brand);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, flags);

    TransferOptions options = TransferOptions::service(m_server->baseUrl());
    makeController(options);
    m_server->route("/good.txt", TestHttpRoute::ok("good"));
    m_server->route("/upload.php", TestHttpRoute::ok("OK"));
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/up.txt")), "hello");
    emit m_controller->signalInfo(m_server->baseUrl(), QStringLiteral("DATA/"), brand, QStringLiteral("M"),
                                  QStringLiteral("acc"), QStringLiteral("S1"));
    const QString commandFile = QStringLiteral("DATA/WARDEL.txt");

    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps.at(i);
        const bool works = step.endsWith(QLatin1Char('+'));
        const bool upload = step.startsWith(QLatin1Char('U'));
        if (brand.startsWith(QLatin1String("VELTRANO")))
            QVERIFY(setParam(QStringLiteral("#777#"), QStringLiteral("."), commandFile));
        m_statuses.clear();
        if (upload) {
            // The route is replaced at each step so that one upload path can work or fail as the
            // step asks.
            m_server->route("/upload.php", works ? TestHttpRoute::ok("OK") : TestHttpRoute::statusOnly(500));
            emit m_controller->signalurltoUpload(QStringLiteral("up.txt"), QStringLiteral("DATA/up.txt"), QString(), 1, 0);
            QTRY_VERIFY(ended(kUpload));
        } else {
            const QString url = m_server->url(works ? QStringLiteral("good.txt") : QStringLiteral("missing.txt"));
            // Type 2 marks the command-file download. Both D and T steps use the same two URLs, so
            // only the type separates them.
            emit m_controller->signalurltodownload(url, QStringLiteral("DATA/MEDIA/"), step.startsWith(QLatin1Char('T')) ? 2 : 0);
            QTRY_VERIFY(ended(kDownload));
        }
        // The flag is recorded before the end is reported.
        const QString expected = flags.at(i);
        if (brand.startsWith(QLatin1String("VELTRANO")))
            QVERIFY2(getParam(QStringLiteral("#777#"), commandFile) == expected, qPrintable(step + " at " + QString::number(i)));
        else
            QVERIFY(!QFileInfo::exists(m_data->dataDir() + commandFile));
    }
}

void TestTransfer::tls()
{
    TestCa trusted;
    QVERIFY2(trusted.isValid(), qPrintable(trusted.error()));
    TestCa stranger(QStringLiteral("Unknown CA"));
    QVERIFY2(stranger.isValid(), qPrintable(stranger.error()));
    // Only the trusted CA goes into the default configuration. The saved configuration is put back
    // once both rounds are done.
    const QSslConfiguration before = trusted.trustInDefaultConfiguration();

    struct Case { const TestCa *ca; int expected; };
    // With the trusted CA the download must succeed. With the stranger the handshake must fail, so
    // no request reaches the server and nothing is saved.
    for (const Case &c : {Case{&trusted, 2}, Case{&stranger, 3}}) {
        // Each round starts its own HTTPS server with a certificate signed by the CA under test.
        TestHttpsServer server(c.ca->serverCertificate(), c.ca->serverKey());
        QVERIFY(server.listen());
        server.route("/secure.txt", TestHttpRoute::ok("secret content"));
        m_statuses.clear();
        // Removing the file first means the existence check reflects this round alone.
        QFile::remove(target(QStringLiteral("secure.txt")));
        emit m_controller->signalurltodownload(server.url(QStringLiteral("secure.txt")), QStringLiteral("DATA/MEDIA/"), 0);
        QTRY_VERIFY(ended(kDownload));
        QCOMPARE(values(kDownload), (QList<int>{1, c.expected}));
        QCOMPARE(QFileInfo::exists(target(QStringLiteral("secure.txt"))), c.expected == 2);
        QCOMPARE(server.requests().size(), c.expected == 2 ? 1 : 0);
    }
    QSslConfiguration::setDefaultConfiguration(before);
}

void TestTransfer::proxyFromConfiguration()
{
    // The proxy is the loopback test server: the outside host is never resolved.
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/proxy-vqz.pac")),
                      QStringLiteral("function FindProxyForURL(url, host) {\n"
                                     "  if (host == \"media.korvo.invalid\") return \"PROXY 127.0.0.1:%1\";\n"
                                     "  return \"DIRECT\";\n}\n").arg(m_server->serverPort()).toUtf8());
    // These routes are keyed by absolute URL because a request sent to a proxy carries the full
    // URL in its request line.
    m_server->route("http://media.korvo.invalid/p/a.txt", TestHttpRoute::ok("through the proxy"));
    m_server->route("http://media.korvo.invalid/upload.php", TestHttpRoute::ok("OK"));
    m_data->writeFile(m_data->dataFile(QStringLiteral("DATA/up.txt")), "hello");

    emit m_controller->signalurltodownload(QStringLiteral("http://media.korvo.invalid/p/a.txt"), QStringLiteral("DATA/MEDIA/"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kDownload), 10000);
    QCOMPARE(values(kDownload), (QList<int>{1, 2}));
    QCOMPARE(TempDataDir::readFile(target(QStringLiteral("a.txt"))), QByteArray("through the proxy"));

    // The upload's base URL is the proxied host, so the upload must also go through the script's
    // proxy.
    emit m_controller->signalInfo(QStringLiteral("http://media.korvo.invalid/"), QStringLiteral("DATA/"), QStringLiteral("B"),
                                  QStringLiteral("M"), QStringLiteral("acc"), QStringLiteral("S1"));
    emit m_controller->signalurltoUpload(QStringLiteral("up.txt"), QStringLiteral("DATA/up.txt"), QString(), 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(ended(kUpload), 10000);
    QCOMPARE(values(kUpload), (QList<int>{1, 2}));
    // Two requests on the test server show that both transfers went through it as the proxy.
    QCOMPARE(m_server->requests().size(), 2);
}

void TestTransfer::deletingControllerJoinsThread()
{
    TestHttpRoute stalled = TestHttpRoute::ok(pattern(100000));
    // The server stops after 10 bytes and keeps the connection open, so the transfer stays in
    // progress.
    stalled.stallAfter = 10;
    m_server->route("/stuck.bin", stalled);
    TransferOptions patient;
    makeController(patient); // designed watchdog: the transfer is still running at deletion
    emit m_controller->signalurltodownload(m_server->url(QStringLiteral("stuck.bin")), QStringLiteral("DATA/MEDIA/"), 0);
    // Waits until the download has started and has not ended, with the one connection still open.
    QTRY_COMPARE(values(kDownload), QList<int>{1});
    QCOMPARE(m_server->openConnections(), 1);

    QElapsedTimer clock;
    clock.start();
    m_controller.reset();
    // The controller is deleted within 5 s, so deleting it does not wait for the designed watchdog
    // to expire.
    QVERIFY(clock.elapsed() < 5000);
    QTRY_COMPARE(m_server->openConnections(), 0); // the worker and its connection are gone
    // A transfer stopped by deletion leaves no file at the target.
    QVERIFY(!QFileInfo::exists(target(QStringLiteral("stuck.bin"))));
}

void TestTransfer::workerRunsInItsThread()
{
    QThread thread;
    // The worker has no parent, so moveToThread can move it. deleteLater on finished destroys it
    // in its own thread.
    auto *worker = new Worker(TransferOptions::player());
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QList<QThread *> seen;
    QMutex lock;
    // DirectConnection runs the handler in the thread that emits resultReady, so seen records
    // where the worker emits it. The mutex is needed because the handler runs on the worker thread
    // while the test thread reads seen.
    connect(worker, &Worker::resultReady, worker, [&](const QString &, int) {
        QMutexLocker guard(&lock);
        seen.append(QThread::currentThread());
    }, Qt::DirectConnection);
    thread.start();

    m_server->route("/x.txt", TestHttpRoute::ok("x"));
    const QString url = m_server->url(QStringLiteral("x.txt"));
    const QString data = m_data->dataDir();
    // The worker is the context object, so the functor is queued to the worker's thread, and both
    // calls run there one after the other.
    QMetaObject::invokeMethod(worker, [worker, url, data] {
        worker->dourltodownload(url, QStringLiteral("DATA/"), 0);
        worker->copyFolder(data + QStringLiteral("DATA/"), data + QStringLiteral("COPY/"), false, false);
    });
    QTRY_VERIFY(QFileInfo::exists(m_data->dataDir() + QStringLiteral("DATA/x.txt")));
    // The case waits for at least five results from the download and the folder copy together
    // before stopping the thread.
    QTRY_VERIFY([&] { QMutexLocker guard(&lock); return seen.size() >= 5; }());
    // The thread is stopped and joined before the loop reads seen, so no handler can append while
    // the list is checked.
    thread.quit();
    thread.wait();
    for (QThread *t : qAsConst(seen))
        QCOMPARE(t, &thread);
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
