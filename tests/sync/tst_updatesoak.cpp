// The update cycle killed (SIGKILL) at random moments of repeated checks,
// hundreds of times and restarted each time, never leaves the player folder
// with anything but one complete content set, every file matching its MD5.
// KORVO_SOAK_ROUNDS sets the number of kills (300 by default).
#include "contentinstall.h"
#include "contentsets.h"
#include "fakebin.h"
#include "filechecksum.h"
#include "managementserver.h"
#include "paramstore.h"
#include "tempdatadir.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Account and serial shared by the box file, the device record and the server folders.
const QString kAccount = QStringLiteral("ACME");
const QString kSerial = QStringLiteral("K100");

// One content set: the device's own picture and a playlist's video.
struct ContentSet {
    QString name;
    QHash<QString, QByteArray> media;
};

// Both sets share an identical common.png, each has its own picture named after the set, and both
// have a clip.mp4 of the same name but different bytes, so a mix of the two sets shows up in the
// MD5 checks.
ContentSet makeSet(const QString &name, char fill, int videoBytes)
{
    ContentSet set;
    set.name = name;
    set.media.insert(QStringLiteral("IMAGE/common.png"), QByteArray(20000, 'c'));
    set.media.insert(QStringLiteral("IMAGE/") + name + QStringLiteral(".png"), QByteArray(50000, fill));
    QByteArray video(videoBytes, fill);
    // The first byte of each 4096-byte block gets its block number, so blocks at different offsets
    // differ.
    for (int i = 0; i < video.size(); i += 4096)
        video[i] = char(i / 4096);
    // The same name in both sets, different content.
    set.media.insert(QStringLiteral("VIDEO/clip.mp4"), video);
    return set;
}

} // namespace

class TestUpdateSoak : public QObject
{
    Q_OBJECT
private slots:
    void killedCycleKeepsACompleteSet();

private:
    void publish(ManagementServer &server, const ContentSet &set);
    // The set the player folder holds, or an explanation of what is wrong.
    QString installedSet(const TempDataDir &dir, const QList<ContentSet> &sets, bool *ok);
};

// The device file lists common.png and the set's picture, with sums joined in the same order. Its
// SET key names the set, which installedSet reads back. P1 holds the video.
void TestUpdateSoak::publish(ManagementServer &server, const ContentSet &set)
{
    QHash<QString, QString> sums;
    for (auto it = set.media.cbegin(); it != set.media.cend(); ++it)
        sums.insert(it.key(), server.setMedia(kAccount, it.key(), it.value()));
    const QString picture = QStringLiteral("IMAGE/") + set.name + QStringLiteral(".png");
    server.setPlaylistList(kAccount, kSerial, {QStringLiteral("P1")});
    server.setPlayerFile(QStringLiteral("qo_%1/%2").arg(kAccount, kSerial),
                         {{QStringLiteral("SLIDENAMEVIDEO"), QString()},
                          {QStringLiteral("SLIDENAMEIMAGE"), QStringLiteral("IMAGE/common.png|") + picture},
                          {QStringLiteral("SLIDENAMETXT"), QString()},
                          {QStringLiteral("SLIDENAMEVIDEOCHK"), QString()},
                          {QStringLiteral("SLIDENAMEIMAGECHK"),
                           sums.value(QStringLiteral("IMAGE/common.png")) + QLatin1Char('|') + sums.value(picture)},
                          {QStringLiteral("SLIDENAMETXTCHK"), QString()},
                          {QStringLiteral("SET"), set.name}});
    server.setPlayerFile(QStringLiteral("qo_%1/P1").arg(kAccount),
                         {{QStringLiteral("SLIDENAMEVIDEO"), QStringLiteral("VIDEO/clip.mp4")},
                          {QStringLiteral("SLIDENAMEVIDEOCHK"), sums.value(QStringLiteral("VIDEO/clip.mp4"))}});
}

// Checks, in order: the player file exists and loads; SET names a known set; the names the file
// lists equal that set's media; the IMAGE and VIDEO files on disk equal the same list; and each
// file's MD5 matches both the player file's sum and the set's bytes.
QString TestUpdateSoak::installedSet(const TempDataDir &dir, const QList<ContentSet> &sets, bool *ok)
{
    *ok = false;
    const QString player = dir.dataDir() + QStringLiteral("VARNELLE/");
    if (!QFileInfo::exists(player + QStringLiteral("DATA/PLAYER.orvik")))
        return QStringLiteral("no player file");
    ParamStore store;
    if (!store.loadParams(QStringLiteral("VARNELLE/DATA/PLAYER.orvik"), {QStringLiteral("ALL")}))
        return QStringLiteral("player file unreadable or cut");
    QStringList names, sums;
    contentsets::neededMedia(store.table(), &names, &sums);
    const QString setName = store.value(QStringLiteral("SET"));
    const ContentSet *set = nullptr;
    for (const ContentSet &candidate : sets)
        set = candidate.name == setName ? &candidate : set;
    if (!set)
        return QStringLiteral("unknown set ") + setName;
    QStringList expected = set->media.keys();
    QStringList named = names;
    expected.sort();
    named.sort();
    if (named != expected)
        return QStringLiteral("player file names ") + named.join(QLatin1Char(','));
    QStringList present;
    for (const QString &kind : {QStringLiteral("IMAGE"), QStringLiteral("VIDEO")}) {
        // Hidden files are listed too, so any leftover hidden file makes the folder contents
        // differ.
        for (const QString &file : QDir(player + kind).entryList(QDir::Files | QDir::Hidden))
            present << kind + QLatin1Char('/') + file;
    }
    present.sort();
    if (present != expected)
        return QStringLiteral("media present ") + present.join(QLatin1Char(','));
    for (int i = 0; i < names.size(); ++i) {
        const QString sum = fileChecksum(player + names.at(i));
        if (sum != sums.value(i) || sum != ManagementServer::md5(set->media.value(names.at(i))))
            return QStringLiteral("MD5 of ") + names.at(i);
    }
    *ok = true;
    return set->name;
}

void TestUpdateSoak::killedCycleKeepsACompleteSet()
{
    KORVO_REQUIRE_FAKE_PROGRAMS();
    // The path of the runner program comes from the environment; the test fails if no such file
    // exists.
    const QString runner = qEnvironmentVariable("KORVO_UPDATE_CYCLE_RUNNER");
    QVERIFY(QFile::exists(runner));
    const int rounds = qEnvironmentVariableIsSet("KORVO_SOAK_ROUNDS") ? qEnvironmentVariableIntValue("KORVO_SOAK_ROUNDS")
                                                                       : 300;
    TempDataDir dir;
    FakeBin fake;
    ManagementServer server;
    QVERIFY(server.listen());
    // What a paired device meets at start-up: the line test's picture and its own record.
    server.setSpeedTestPicture();
    ManagementServer::Player device;
    device.account = kAccount;
    server.setPlayer(kSerial, device);
    ManagementServer::storeBoxFile(dir, kAccount, kSerial);
    // The 3000000-byte videos keep downloads long enough for kills to land in the middle of a
    // transfer.
    const QList<ContentSet> sets{makeSet(QStringLiteral("A"), 'a', 3000000), makeSet(QStringLiteral("B"), 'b', 3000000)};

    // A first run installs set A without being killed; its length bounds the kill times.
    publish(server, sets.at(0));
    // Times a full run, from start until the runner prints "installed".
    QElapsedTimer clock;
    clock.start();
    {
        QProcess child;
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(runner, {server.domain()});
        QVERIFY(child.waitForStarted(10000));
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += child.readAll();
                return output.contains("installed");
            },
            60000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
    }
    const int firstRunMs = int(clock.elapsed());
    bool ok = false;
    QCOMPARE(installedSet(dir, sets, &ok), QStringLiteral("A"));

    QHash<QString, int> seen;
    for (int round = 0; round < rounds; ++round) {
        // The server's content changes every other round.
        publish(server, sets.at((round / 2) % 2 == 0 ? 1 : 0));
        QProcess child;
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(runner, {server.domain()});
        QVERIFY(child.waitForStarted(10000));
        // The kill delay is drawn from 0 to 1.5 times the first run's length; bounded() excludes
        // its argument, so the +1 lets the upper bound be drawn.
        QTest::qWait(int(QRandomGenerator::global()->bounded(firstRunMs * 3 / 2 + 1)));
        // A runner that exited before the kill fails the round, since that round would test no
        // kill.
        QVERIFY2(child.state() == QProcess::Running, qPrintable(QStringLiteral("round %1: the cycle ended by itself").arg(round)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        // What the next start does before the player reads its folder.
        ContentInstall().recover();
        const QString found = installedSet(dir, sets, &ok);
        QVERIFY2(ok, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(found)));
        ++seen[found];
        if ((round + 1) % 25 == 0)
            qInfo().noquote() << "After" << round + 1 << "kills:" << seen;
    }
    qInfo().noquote() << "Sets found after the kills:" << seen;
    // The kills fell both before and after installs of each set.
    if (rounds >= 20) {
        QVERIFY(seen.value(QStringLiteral("A")) > 0);
        QVERIFY(seen.value(QStringLiteral("B")) > 0);
    }
}

QTEST_MAIN(TestUpdateSoak)
#include "tst_updatesoak.moc"
