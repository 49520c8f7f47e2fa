/*
 * Tests PlayerFileLoader by writing player files into a temporary data directory that init()
 * creates and cleanup() destroys for every test function and data row, then scanning them with
 * listPlayerFiles() or loadPlayerFile(). Files are written either plain through setParam or
 * enciphered through writeParamFileCrypt. The tests then check the records, signals, indices and
 * timer state the loader exposes. Helper functions build key/value lists from a known good file
 * and derive variants from it, with kAbsent marking a key to leave out. Other cases check the
 * period parser, zone geometry text and getPathTicket directly. A seeded run of damaged files
 * checks that one bad file never alters the records of its neighbours.
 */
#include "classversion.h"
#include "playerfileloader.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using Keys = QList<QPair<QString, QString>>;

namespace {

// Sentinel meaning "leave this key out of the file": goodKeys, withKey and the data rows compare
// against it, so passing it omits or removes a key instead of writing it.
const QString kAbsent = QStringLiteral("<absent>");

// A valid two-slide-plus-one file: zone-1 picture, zone-1 video, zone-2 text.
Keys goodKeys(const QString &displayName = kAbsent, const QString &priority = QStringLiteral("Normal"))
{
    // Three slides in two zones: NUMEROECRAN puts slides 1 and 2 in zone 1 and slide 3 in zone 2.
    // CONFIGECRAN gives zone 1 the left half and zone 2 the right half, as the zoneGeometry rows
    // name them. The middle slide is OFF but still in zone 1, so it still shows up in listAffiches
    // as "VIDEO-20-b-VIDEO/b.mp4" in the tests below.
    Keys keys = {
        {"SLIDEENABLE", "ON|OFF|ON"},
        {"SLIDETYPE", "IMAGE|VIDEO|TEXT"},
        {"SLIDEDELAY", "10|20|5"},
        {"NUMEROECRAN", "1|1|2"},
        {"NOMAFFICHE", "a|b|c"},
        {"SLIDENAMEIMAGE", "IMAGE/a.jpg||"},
        {"SLIDENAMEVIDEO", "|VIDEO/b.mp4|"},
        {"CONFIGECRAN", "0-0-50-100|50-0-50-100"},
        {"FREQUENCE", "00:10"},
    };
    // PRIORITE is written unless kAbsent is passed; the default "Normal" is a non-empty priority,
    // which priorityWalk shows counting as an event entry.
    if (priority != kAbsent)
        keys.append({"PRIORITE", priority});
    // DISPLAYNAME is left out by default, so the loaded record takes the folder name, as
    // folderScan expects.
    if (displayName != kAbsent)
        keys.append({"DISPLAYNAME", displayName});
    return keys;
}

// Takes the list by value and returns the edited copy, so calls can be nested as in fusionFirst.
// Only the first pair with that key is touched: its value is replaced, or the pair is dropped when
// value is kAbsent. A missing key is appended unless value is kAbsent, so removing a key that is
// not there returns the list unchanged.
Keys withKey(Keys keys, const QString &key, const QString &value)
{
    for (auto &pair : keys) {
        if (pair.first == key) {
            if (value == kAbsent)
                keys.removeOne(pair);
            else
                pair.second = value;
            return keys;
        }
    }
    if (value != kAbsent)
        keys.append({key, value});
    return keys;
}

// Record names in load order; most tests assert on this list because it shows both which files
// were accepted and in what order.
QStringList displayNames(const PlayerFileLoader &loader)
{
    QStringList names;
    for (const PlayerRecord &record : loader.records())
        names << record.DISPLAYNAME;
    return names;
}

// Compares every slide list through the member pointers from PlayerRecord::slideKeys(), then the
// zone, power, priority, name, frequency and listAffiches fields; fields outside this set are not
// compared.
bool sameRecord(const PlayerRecord &a, const PlayerRecord &b)
{
    for (const auto &slideKey : PlayerRecord::slideKeys()) {
        if (a.*slideKey.list != b.*slideKey.list)
            return false;
    }
    return a.CONFIGECRAN == b.CONFIGECRAN && a.POWERTIME == b.POWERTIME && a.POWERTIME1 == b.POWERTIME1
        && a.PRIORITE == b.PRIORITE && a.DISPLAYNAME == b.DISPLAYNAME && a.FREQUENCE == b.FREQUENCE
        && a.NBREAFFICHEHAUTE == b.NBREAFFICHEHAUTE && a.listAffiches == b.listAffiches;
}

// Message handler that discards everything, installed only around the damage loop so parse
// messages from hundreds of broken files stay out of the test log.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// Each private slot is a QtTest test function; a slot with a _data suffix feeds its namesake one
// row at a time through QFETCH.
class TestPlayerFileLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsEveryKeyRaw_data();
    void loadsEveryKeyRaw();
    void folderScan_data();
    void folderScan();
    void rejectedFile_data();
    void rejectedFile();
    void unreadableFileAmongGoodOnes_data();
    void unreadableFileAmongGoodOnes();
    void fusionLater();
    void fusionFirst();
    void signalPlaylistNamePayload();
    void frequence_data();
    void frequence();
    void priorityWalk_data();
    void priorityWalk();
    void ticketPath_data();
    void ticketPath();
    void zoneGeometry_data();
    void zoneGeometry();
    void corruptedFilesBesideGoodOnes();

private:
    // Writes keys into the data file at name, a path relative to the temporary data directory;
    // returns false when a write fails.
    bool writePlayer(const QString &name, const Keys &keys, bool enciphered = true);
    // Places a playlist's file at VARNELLE/DATA/<folder>/PLAYER.orvik, the layout the folder scans
    // below read.
    bool writePlaylist(const QString &folder, const Keys &keys, bool enciphered = true)
    {
        return writePlayer(QStringLiteral("VARNELLE/DATA/") + folder + QStringLiteral("/PLAYER.orvik"), keys,
                           enciphered);
    }
    bool writeTicketFile(const QString &path, const QByteArray &content);

    // Recreated by init() and released by cleanup(), so no file survives from one test function or
    // data row to the next.
    std::unique_ptr<TempDataDir> m_tmp;
};

bool TestPlayerFileLoader::writePlayer(const QString &name, const Keys &keys, bool enciphered)
{
    const QString path = m_tmp->dataFile(name);
    // Removing first makes each call start from no file whichever format wrote that path before;
    // corruptedFilesBesideGoodOnes writes the same path plain and then enciphered.
    QFile::remove(path);
    if (enciphered) {
        // The enciphered writer takes a two-row table: row 0 holds the key names and row 1 the
        // values in the same columns, e.g. column 0 is SLIDEENABLE over "ON|OFF|ON" for
        // goodKeys().
        QList<QStringList> table{QStringList(), QStringList()};
        for (const auto &pair : keys) {
            table[0] << pair.first;
            table[1] << pair.second;
        }
        return writeParamFileCrypt(table, name);
    }
    // Plain files are built one key per setParam call, stopping at the first failure so the
    // caller's QVERIFY reports a half-written file.
    for (const auto &pair : keys) {
        if (!setParam(pair.first, pair.second, name))
            return false;
    }
    return true;
}

bool TestPlayerFileLoader::writeTicketFile(const QString &path, const QByteArray &content)
{
    m_tmp->writeFile(path, content);
    // Success is judged by the file existing afterwards, so ticketPath can QVERIFY its setup
    // before the loader looks for the file.
    return QFile::exists(path);
}

void TestPlayerFileLoader::initTestCase()
{
    // signalPlaylistName carries a QList<QStringList>; QSignalSpy can record it, and value<>()
    // extract it, only once the type is registered.
    qRegisterMetaType<QList<QStringList>>();
}

void TestPlayerFileLoader::init()
{
    // A fresh data directory per test function and data row keeps files from an earlier row out of
    // each folder scan.
    m_tmp.reset(new TempDataDir);
    QVERIFY(m_tmp->isValid());
    // loadsEveryKeyRaw reads this brand back through marque(); the account is cleared because
    // ticketPath sets it and ticketMode() depends on it.
    classVersion::MARQUE = QStringLiteral("KORVO");
    classVersion::NOMCOMPTEASSOCIATION.clear();
}

void TestPlayerFileLoader::cleanup()
{
    m_tmp.reset();
}

void TestPlayerFileLoader::loadsEveryKeyRaw_data()
{
    // Both file formats must yield the same record.
    QTest::addColumn<bool>("enciphered");
    QTest::newRow("plain") << false;
    QTest::newRow("enciphered") << true;
}

void TestPlayerFileLoader::loadsEveryKeyRaw()
{
    QFETCH(bool, enciphered);
    Keys keys;
    // Gives every slide key three parts with an empty middle, e.g. "SLIDETYPEa||SLIDETYPEc", so
    // each list must split on "|" into exactly three entries, keeping the empty one.
    for (const auto &slideKey : PlayerRecord::slideKeys())
        keys.append({QLatin1String(slideKey.key), QStringLiteral("%1a||%1c").arg(QLatin1String(slideKey.key))});
    // Keys the loader acts on get real values: one exact ON part so the file is accepted, and
    // zones that put slides 1 and 2 in zone 1.
    keys = withKey(keys, "SLIDEENABLE", "OFF||ON");
    keys = withKey(keys, "NUMEROECRAN", "1|1|2");
    // The server's stored forms stay as written.
    keys = withKey(keys, "DATEDEBUT", "24/12/2024||01/01/2025");
    keys = withKey(keys, "HEUREDEBUT", "08:30||23:59");
    // An empty value must come back as one empty part, while the removed key must come back as a
    // single "NULL" part.
    keys = withKey(keys, "WIDGETMETEOCITY", "");
    keys = withKey(keys, "SLIDERIDAFFLUENCE", kAbsent);
    // Non-slide keys, including INTERACTION, which the loader exposes through interaction() rather
    // than through the record.
    keys << Keys{{"CONFIGECRAN", "0-0-100-100"}, {"POWERTIME", "08:00|12:00|135"},
                 {"SLIDERSSREFRESH", "00:10:00"}, {"SLIDERSSMAXITEM", "5"}, {"ROTATION2", "90"},
                 {"ECRANLARGEUR", "1920"}, {"ECRANHAUTEUR", ""}, {"PRIORITE", "Deroulante"},
                 {"DISPLAYNAME", "Vitrine"}, {"FREQUENCE", "01:00"}, {"NBREAFFICHEHAUTE", "OFF"},
                 {"INTERACTION", "TACTILE"}};
    QVERIFY(writePlayer("VARNELLE/DATA/ONE/PLAYER.orvik", keys, enciphered));

    PlayerFileLoader loader;
    loader.loadPlayerFile(QStringLiteral("VARNELLE/DATA/ONE/PLAYER.orvik"));
    // A direct loadPlayerFile call adds exactly one record for the one file.
    QCOMPARE(loader.records().size(), 1);
    const PlayerRecord &r = loader.records().first();

    for (const auto &slideKey : PlayerRecord::slideKeys()) {
        const QString key = QLatin1String(slideKey.key);
        QStringList expected = {key + "a", "", key + "c"};
        // Overridden keys have their own expected lists; every other slide key expects the "a",
        // empty, "c" pattern written by the loop above.
        if (key == "SLIDEENABLE")
            expected = QStringList{"OFF", "", "ON"};
        else if (key == "NUMEROECRAN")
            expected = QStringList{"1", "1", "2"};
        else if (key == "DATEDEBUT")
            expected = QStringList{"24/12/2024", "", "01/01/2025"};
        else if (key == "HEUREDEBUT")
            expected = QStringList{"08:30", "", "23:59"};
        else if (key == "WIDGETMETEOCITY")
            expected = QStringList{""};
        else if (key == "SLIDERIDAFFLUENCE")
            expected = QStringList{"NULL"};
        QCOMPARE(r.*slideKey.list, expected);
    }
    QCOMPARE(r.slideCount(), 3);
    QCOMPARE(r.CONFIGECRAN, QStringList{"0-0-100-100"});
    QCOMPARE(r.POWERTIME, (QStringList{"08:00", "12:00", "135"}));
    QCOMPARE(r.POWERTIME1, QStringList{"NULL"});
    QCOMPARE(r.SLIDERSSREFRESH, QStringLiteral("00:10:00"));
    QCOMPARE(r.SLIDERSSMAXITEM, QStringLiteral("5"));
    QCOMPARE(r.ROTATION2, QStringLiteral("90"));
    QCOMPARE(r.ECRANLARGEUR, QStringLiteral("1920"));
    // QString equality treats empty and null strings as equal, so this matches the empty value
    // written for ECRANHAUTEUR.
    QCOMPARE(r.ECRANHAUTEUR, QString());
    QCOMPARE(r.PRIORITE, QStringLiteral("Deroulante"));
    QCOMPARE(r.DISPLAYNAME, QStringLiteral("Vitrine"));
    QCOMPARE(r.FREQUENCE, QStringLiteral("01:00"));
    QCOMPARE(r.NBREAFFICHEHAUTE, QStringLiteral("OFF"));
    // Zone-1 slides only, disabled ones too; the picture wins over the video.
    QCOMPARE(r.listAffiches, (QStringList{"SLIDETYPEa-SLIDEDELAYa-NOMAFFICHEa-SLIDENAMEIMAGEa", "---"}));
    QCOMPARE(loader.interaction(), QStringLiteral("TACTILE"));
    // Comes from classVersion::MARQUE as set in init().
    QCOMPARE(loader.marque(), QStringLiteral("KORVO"));
}

void TestPlayerFileLoader::folderScan_data()
{
    // folders are playlist folder names, created in that order; topFile also writes a player file
    // directly under DATA; expected lists the record names in load order.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("topFile");
    QTest::addColumn<QStringList>("expected");

    // With no folder at all, the top-level file is loaded and named by the serial number passed to
    // setSerialNumber.
    QTest::newRow("top file only, named by the serial number") << QStringList() << true << QStringList{"SN-0042"};
    QTest::newRow("nothing at all") << QStringList() << false << QStringList();
    QTest::newRow("first non-playlist folder only, case-insensitive")
        << QStringList{"beta", "Alpha", "gamma"} << false << QStringList{"Alpha"};
    // A folder counts as a playlist only if its name contains upper-case "PLAYLIST", so
    // "playlist_x" is a plain folder and, sorting after "MAIN", is not loaded.
    QTest::newRow("lower-case playlist is not a playlist folder")
        << QStringList{"playlist_x", "MAIN"} << false << QStringList{"MAIN"};
    // The first non-playlist folder comes first; "zeta" is dropped. Then every folder containing
    // "PLAYLIST" anywhere in its name follows, ordered without regard to case. A case-sensitive
    // order would put "PLAYLIST_1" before "b_PLAYLIST".
    QTest::newRow("player 0 then playlists in name order")
        << QStringList{"zeta", "PLAYLIST_2", "b_PLAYLIST", "PLAYLIST_1", "alpha"} << false
        << QStringList{"alpha", "b_PLAYLIST", "PLAYLIST_1", "PLAYLIST_2"};
    QTest::newRow("playlists only") << QStringList{"PLAYLIST_B", "my_PLAYLIST_a"} << false
                                    << QStringList{"my_PLAYLIST_a", "PLAYLIST_B"};
    // Once any folder exists, the top-level file is not loaded.
    QTest::newRow("top file ignored beside folders") << QStringList{"PLAYLIST_1"} << true
                                                     << QStringList{"PLAYLIST_1"};
}

void TestPlayerFileLoader::folderScan()
{
    QFETCH(QStringList, folders);
    QFETCH(bool, topFile);
    QFETCH(QStringList, expected);

    // Alternates plain and enciphered files across folders so each scan mixes both formats.
    bool enciphered = false;
    for (const QString &folder : folders) {
        QVERIFY(writePlaylist(folder, goodKeys(), enciphered));
        enciphered = !enciphered;
    }
    if (topFile)
        QVERIFY(writePlayer("VARNELLE/DATA/PLAYER.orvik", goodKeys()));

    PlayerFileLoader loader;
    loader.setSerialNumber(QStringLiteral("SN-0042"));
    QSignalSpy shown(&loader, &PlayerFileLoader::signalShowFirstPlayer);
    QSignalSpy price(&loader, &PlayerFileLoader::signalStartPrice);
    loader.listPlayerFiles();
    QCOMPARE(displayNames(loader), expected);
    // signalShowFirstPlayer is expected once whenever anything loaded, and signalStartPrice never,
    // as no good file has the WIDGETPRIX slide that fires it in fusionLater.
    QCOMPARE(shown.count(), expected.isEmpty() ? 0 : 1);
    QCOMPARE(price.count(), 0);

    // A second scan replaces the records rather than adding to them.
    loader.listPlayerFiles();
    QCOMPARE(displayNames(loader), expected);
}

void TestPlayerFileLoader::rejectedFile_data()
{
    // slideEnable is the SLIDEENABLE value of the middle file; accepted tells whether that file
    // must load.
    QTest::addColumn<QString>("slideEnable");
    QTest::addColumn<bool>("accepted");

    // A file loads only if some "|" part is exactly "ON". Lower case, a leading space, "NULL", an
    // empty value or a missing key all reject it.
    QTest::newRow("all OFF") << "OFF|OFF" << false;
    QTest::newRow("lower-case on") << "on|on" << false;
    QTest::newRow("absent") << kAbsent << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("NULL") << "NULL" << false;
    QTest::newRow("ON with a space") << " ON|OFF" << false;
    QTest::newRow("last part ON") << "OFF||ON" << true;
    QTest::newRow("single ON") << "ON" << true;
}

void TestPlayerFileLoader::rejectedFile()
{
    QFETCH(QString, slideEnable);
    QFETCH(bool, accepted);

    // The tested file sits between two good ones, so a rejection must neither stop the scan nor
    // shift the files after it.
    QVERIFY(writePlaylist("main", goodKeys("Main")));
    QVERIFY(writePlaylist("PLAYLIST_1", withKey(goodKeys("Tested", "Evenement"), "SLIDEENABLE", slideEnable)));
    QVERIFY(writePlaylist("PLAYLIST_2", goodKeys("After", "Evenement")));

    PlayerFileLoader loader;
    QSignalSpy names(&loader, &PlayerFileLoader::signalPlaylistName);
    // A rejected file must log exactly this debug line; ignoreMessage also fails the test if the
    // line is never printed.
    if (!accepted)
        QTest::ignoreMessage(QtDebugMsg, "VISUELS NON AJOUTES - PLAYLIST NON VALIDE!!!!");
    loader.listPlayerFiles();

    const QStringList expected = accepted ? QStringList{"Main", "Tested", "After"} : QStringList{"Main", "After"};
    QCOMPARE(displayNames(loader), expected);
    QCOMPARE(names.count(), expected.size());
    // Indices follow the accepted files only.
    QCOMPARE(loader.listeIndiceEvenement().last(), (EventEntry{"After", "Evenement", expected.size() - 1}));
}

void TestPlayerFileLoader::unreadableFileAmongGoodOnes_data()
{
    // Whether the unreadable PLAYER.orvik is missing from its folder or is itself a directory.
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("player file missing") << false;
    QTest::newRow("player file is a folder") << true;
}

void TestPlayerFileLoader::unreadableFileAmongGoodOnes()
{
    QFETCH(bool, asFolder);

    QVERIFY(writePlaylist("main", goodKeys("Main")));
    QVERIFY(writePlaylist("PLAYLIST_1", goodKeys("First", "Texte")));
    // INTERACTION is set only on the last readable file, so interaction() shows whether the
    // unreadable PLAYLIST_4 after it overwrote the value.
    QVERIFY(writePlaylist("PLAYLIST_3", withKey(goodKeys("Third"), "INTERACTION", "OUI")));
    // PLAYLIST_2 and PLAYLIST_4 sort between and after the good playlists; each is either an empty
    // folder or holds a directory in place of the file.
    for (const QString folder : {"PLAYLIST_2", "PLAYLIST_4"}) {
        const QString path = m_tmp->dataDir() + "VARNELLE/DATA/" + folder;
        QVERIFY(QDir().mkpath(asFolder ? path + "/PLAYER.orvik" : path));
    }

    PlayerFileLoader loader;
    QSignalSpy names(&loader, &PlayerFileLoader::signalPlaylistName);
    QSignalSpy single(&loader, &PlayerFileLoader::signalShowSinglePlayeur);
    loader.listPlayerFiles();

    // The previous file's table never passes for the unreadable one.
    QCOMPARE(displayNames(loader), (QStringList{"Main", "First", "Third"}));
    // One signalPlaylistName per loaded file, and a single signalShowSinglePlayeur for the whole
    // scan.
    QCOMPARE(names.count(), 3);
    QCOMPARE(single.count(), 1);
    // Nor does it count as the last file loaded.
    QCOMPARE(loader.interaction(), QStringLiteral("OUI"));
}

void TestPlayerFileLoader::fusionLater()
{
    // Main's third POWERTIME part is empty; it must come through as an empty entry after the
    // fusion.
    QVERIFY(writePlaylist("main", withKey(goodKeys("Main"), "POWERTIME", "08:00|12:00|")));
    // A Fusion file: its slides are expected to join the previous record rather than form one of
    // their own, while its DISPLAYNAME and POWERTIME are dropped.
    QVERIFY(writePlaylist("PLAYLIST_1", Keys{{"SLIDEENABLE", "ON"},
                                             {"SLIDETYPE", "WIDGETPRIX"},
                                             {"SLIDEDELAY", "7"},
                                             {"NUMEROECRAN", "1"},
                                             {"NOMAFFICHE", "prix"},
                                             {"SLIDENAMEIMAGE", "TEXT/p.png"},
                                             {"SLIDENAMEVIDEO", ""},
                                             {"PRIORITE", "Fusion"},
                                             {"DISPLAYNAME", "Ignored"},
                                             {"POWERTIME", "00:00|00:00|"}},
                              false));
    // This Haute file ends up at record index 1, since the fused file adds no record.
    QVERIFY(writePlaylist("PLAYLIST_2", goodKeys("Second", "Haute")));

    PlayerFileLoader loader;
    QSignalSpy names(&loader, &PlayerFileLoader::signalPlaylistName);
    QSignalSpy price(&loader, &PlayerFileLoader::signalStartPrice);
    loader.listPlayerFiles();

    QCOMPARE(displayNames(loader), (QStringList{"Main", "Second"}));
    const PlayerRecord &first = loader.records().first();
    // Fusion appends each slide list part by part: Main's three slides, then the price slide.
    QCOMPARE(first.SLIDETYPE, (QStringList{"IMAGE", "VIDEO", "TEXT", "WIDGETPRIX"}));
    QCOMPARE(first.SLIDEENABLE, (QStringList{"ON", "OFF", "ON", "ON"}));
    // Keys absent from the fused file still add their "NULL" part.
    QCOMPARE(first.SLIDEOPACITY, (QStringList{"NULL", "NULL"}));
    // The price slide is in zone 1 and has an image name, so it joins listAffiches as
    // "WIDGETPRIX-7-prix-TEXT/p.png".
    QCOMPARE(first.listAffiches, (QStringList{"IMAGE-10-a-IMAGE/a.jpg", "VIDEO-20-b-VIDEO/b.mp4",
                                              "WIDGETPRIX-7-prix-TEXT/p.png"}));
    // Main's own scalar fields are kept over the fused file's.
    QCOMPARE(first.PRIORITE, QStringLiteral("Normal"));
    QCOMPARE(first.POWERTIME, (QStringList{"08:00", "12:00", ""}));
    QCOMPARE(first.CONFIGECRAN, (QStringList{"0-0-50-100", "50-0-50-100"}));
    // Three emissions for two records: the fused file emits too, and its emission already carries
    // Main's extended list under Main's name.
    QCOMPARE(names.count(), 3);
    QCOMPARE(names.at(1).at(0).toStringList(), QStringList{"Main"});
    QCOMPARE(names.at(1).at(2).value<QList<QStringList>>().first(), first.listAffiches);
    // The WIDGETPRIX slide brought in by the fusion starts the price once.
    QCOMPARE(price.count(), 1);
    QCOMPARE(loader.indiceBoucleHaute(), 1);
}

void TestPlayerFileLoader::fusionFirst()
{
    // Here the Fusion file comes first, so there is no earlier record for it to join.
    QVERIFY(writePlaylist("PLAYLIST_1", withKey(withKey(goodKeys("Ignored", "Fusion"), "POWERTIME", "08:00|09:00|"),
                                                "NBREAFFICHEHAUTE", "4")));
    QVERIFY(writePlaylist("PLAYLIST_2", goodKeys("Second", "Evenement")));

    PlayerFileLoader loader;
    loader.listPlayerFiles();

    QCOMPARE(loader.records().size(), 2);
    const PlayerRecord &first = loader.records().first();
    // It becomes a record of its own, with an empty priority, the folder name instead of its
    // DISPLAYNAME, and POWERTIME reset to "NULL", while NBREAFFICHEHAUTE and the slides are kept.
    QCOMPARE(first.PRIORITE, QString());
    QCOMPARE(first.DISPLAYNAME, QStringLiteral("PLAYLIST_1"));
    QCOMPARE(first.POWERTIME, QStringList{"NULL"});
    QCOMPARE(first.POWERTIME1, QStringList{"NULL"});
    QCOMPARE(first.NBREAFFICHEHAUTE, QStringLiteral("4"));
    QCOMPARE(first.CONFIGECRAN, (QStringList{"0-0-50-100", "50-0-50-100"}));
    QCOMPARE(first.listAffiches, (QStringList{"IMAGE-10-a-IMAGE/a.jpg", "VIDEO-20-b-VIDEO/b.mp4"}));
    // Its empty priority makes no event entry.
    QCOMPARE(loader.listeIndiceEvenement(), (QList<EventEntry>{{"Second", "Evenement", 1}}));
}

void TestPlayerFileLoader::signalPlaylistNamePayload()
{
    // A non-playlist folder named "a" with a display name; it loads before the playlists.
    QVERIFY(writePlayer("VARNELLE/DATA/a/PLAYER.orvik", goodKeys("Accueil")));
    // Priority Haute but no DISPLAYNAME, so the record name falls back to the folder name.
    QVERIFY(writePlaylist("PLAYLIST_1", goodKeys(kAbsent, "Haute"), false));
    // Three zone-1 slides but only two NOMAFFICHE parts and no file names. DISPLAYNAME "NULL" also
    // falls back to the folder name. There is no PRIORITE, so the signal reports "NULL".
    QVERIFY(writePlaylist("PLAYLIST_2",
                          Keys{{"SLIDEENABLE", "ON|ON|ON"},
                               {"SLIDETYPE", "TEXT|IMAGE|IMAGE"},
                               {"SLIDEDELAY", "5|6|7"},
                               {"NUMEROECRAN", "1|1|1"},
                               {"NOMAFFICHE", "n1|n2"},
                               {"SLIDENAMEIMAGE", "||"},
                               {"SLIDENAMEVIDEO", "||"},
                               {"DISPLAYNAME", "NULL"}}));

    PlayerFileLoader loader;
    QSignalSpy names(&loader, &PlayerFileLoader::signalPlaylistName);
    loader.listPlayerFiles();

    // Each emission carries the lists for all files loaded so far: the first holds only "Accueil",
    // the last holds all three names, priorities and slide lists.
    QCOMPARE(names.count(), 3);
    QCOMPARE(names.first().at(0).toStringList(), QStringList{"Accueil"});
    const QList<QVariant> last = names.last();
    QCOMPARE(last.at(0).toStringList(), (QStringList{"Accueil", "PLAYLIST_1", "PLAYLIST_2"}));
    QCOMPARE(last.at(1).toStringList(), (QStringList{"Normal", "Haute", "NULL"}));
    // Slide 3 has no display name: left out; the others end with "-" having no file.
    QCOMPARE(last.at(2).value<QList<QStringList>>(),
             (QList<QStringList>{{"IMAGE-10-a-IMAGE/a.jpg", "VIDEO-20-b-VIDEO/b.mp4"},
                                 {"IMAGE-10-a-IMAGE/a.jpg", "VIDEO-20-b-VIDEO/b.mp4"},
                                 {"TEXT-5-n1-", "IMAGE-6-n2-"}}));
}

void TestPlayerFileLoader::frequence_data()
{
    // highPriorityPeriodMs takes hh:mm or hh:mm:ss and returns milliseconds, at least 10000; text
    // it cannot read also gives 10000.
    QTest::addColumn<QString>("frequence");
    QTest::addColumn<int>("expected");

    QTest::newRow("five seconds raised to the minimum") << "00:00:05" << 10000;
    // Two fields are hours and minutes: 1 h = 3600 s × 1000 = 3600000 ms.
    QTest::newRow("one hour, hh:mm") << "01:00" << 3600000;
    // 0 h 1 min 30 s = 90 s = 90000 ms.
    QTest::newRow("ninety seconds") << "00:01:30" << 90000;
    QTest::newRow("longest") << "23:59:59" << 86399000;
    // A single-digit hour is refused, so the value falls back to the minimum.
    QTest::newRow("four characters") << "1:00" << 10000;
    QTest::newRow("not a time") << "ab:cd" << 10000;
    QTest::newRow("hour out of range") << "25:00" << 10000;
    QTest::newRow("NULL") << "NULL" << 10000;
    QTest::newRow("empty") << "" << 10000;
}

void TestPlayerFileLoader::frequence()
{
    QFETCH(QString, frequence);
    QFETCH(int, expected);
    QCOMPARE(highPriorityPeriodMs(frequence), expected);
}

void TestPlayerFileLoader::priorityWalk_data()
{
    // priorities gives the PRIORITE of file i; events lists the indices expected in
    // listeIndiceEvenement; haute and ticket are the expected indiceBoucleHaute and
    // indicePlaylistTicket, -1 for none; timerArmed says whether timerAFFICH must be running.
    QTest::addColumn<QStringList>("priorities");
    QTest::addColumn<bool>("ticketMode");
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<int>("haute");
    QTest::addColumn<int>("ticket");
    QTest::addColumn<bool>("timerArmed");

    // Any non-empty, non-NULL priority before the first Haute is an event entry, "Normal"
    // included. The walk stops at that Haute, so the Evenement at index 2 and the second Haute are
    // skipped.
    QTest::newRow("walk stops at the first Haute")
        << QStringList{"Normal", "Haute", "Evenement", "Haute"} << false << QList<int>{0} << 1 << -1 << true;
    QTest::newRow("Ticket outside ticket mode is an event entry")
        << QStringList{"Normal", "Ticket", "Evenement"} << false << QList<int>{0, 1, 2} << -1 << -1 << false;
    // Once a ticket path is set, a Ticket file becomes indicePlaylistTicket instead of an event
    // entry.
    QTest::newRow("Ticket in ticket mode")
        << QStringList{"Normal", "Ticket", "Evenement"} << true << QList<int>{0, 2} << -1 << 1 << false;
    // Of the two Tickets before the Haute at index 2, the later one, index 1, is kept; the Ticket
    // at 3 lies past the stop. Even with a Haute, the timer stays idle in ticket mode.
    QTest::newRow("last Ticket before Haute wins, no timer in ticket mode")
        << QStringList{"Ticket", "Ticket", "Haute", "Ticket"} << true << QList<int>{} << 2 << 1 << false;
    // kAbsent removes PRIORITE from file 0; an absent, "NULL" or empty priority gives no entry,
    // while any other text does.
    QTest::newRow("empty and NULL are no event entries")
        << QStringList{kAbsent, "NULL", "", "Femme-30", "Texte", "NFC"} << false << QList<int>{3, 4, 5} << -1
        << -1 << false;
    QTest::newRow("Haute first") << QStringList{"Haute", "Normal"} << false << QList<int>{} << 0 << -1 << true;
}

void TestPlayerFileLoader::priorityWalk()
{
    QFETCH(QStringList, priorities);
    QFETCH(bool, ticketMode);
    QFETCH(QList<int>, events);
    QFETCH(int, haute);
    QFETCH(int, ticket);
    QFETCH(bool, timerArmed);

    for (int i = 0; i < priorities.size(); ++i) {
        // File 0 goes in a non-playlist folder so it loads first; the others follow as PLAYLIST_1,
        // PLAYLIST_2 and so on, each named P<i>.
        const QString folder = i == 0 ? QStringLiteral("main") : QStringLiteral("PLAYLIST_%1").arg(i);
        QVERIFY(writePlaylist(folder, withKey(goodKeys(QStringLiteral("P%1").arg(i)), "PRIORITE", priorities.at(i))));
    }
    // A readable ticket path file in the data folder turns ticket mode on once getPathTicket reads
    // it.
    if (ticketMode)
        QVERIFY(writeTicketFile(m_tmp->dataFile("PathSolvaneTicket.txt"), "/srv/tickets\n"));

    PlayerFileLoader loader;
    // Ticket mode is read before clear(), and the expectations rely on it lasting through clear()
    // and the scan.
    loader.getPathTicket();
    QCOMPARE(loader.modeTicket(), ticketMode);
    loader.timerAFFICH()->start(999999); // a reload must not leave an old timer armed by accident
    // After clear() and the scan, the timer must be running only if a Haute was found outside
    // ticket mode.
    loader.clear();
    loader.listPlayerFiles();

    QList<EventEntry> expected;
    for (int i : events)
        expected << EventEntry{QStringLiteral("P%1").arg(i), loader.records().at(i).PRIORITE, i};
    QCOMPARE(loader.listeIndiceEvenement(), expected);
    QCOMPARE(loader.indiceBoucleHaute(), haute);
    QCOMPARE(loader.indicePlaylistTicket(), ticket);
    QCOMPARE(loader.timerAFFICH()->isActive(), timerArmed);
    QVERIFY(loader.timerAFFICH()->isSingleShot());
    // FREQUENCE "00:10" is 0 h 10 min = 600 s = 600000 ms, expected both from freq() and as the
    // timer interval.
    if (timerArmed) {
        QCOMPARE(loader.freq(), 600000); // FREQUENCE "00:10"
        QCOMPARE(loader.timerAFFICH()->interval(), 600000);
    }
}

void TestPlayerFileLoader::ticketPath_data()
{
    // platform goes into classVersion::SYSTEM and account into classVersion::NOMCOMPTEASSOCIATION;
    // mode, jsonPath and ticketMode are what the loader must report afterwards.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("where"); // "data", "app", "folder" (unreadable) or "" (none)
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("mode");
    QTest::addColumn<QString>("jsonPath");
    QTest::addColumn<QString>("ticketMode");

    QTest::newRow("no file") << "ubuntu" << "" << QByteArray() << "" << false << "" << "";
    QTest::newRow("path") << "ubuntu" << "data" << QByteArray("/srv/tickets\n") << "shop" << true
                          << "/srv/tickets" << "";
    // Every CR and LF is removed, not just the trailing ones, so the path split across lines joins
    // into "/srv/tickets". For this account ticketMode reports the account name, while the other
    // rows expect it empty.
    QTest::newRow("path of the retail account, CR LF")
        << "raspbian" << "data" << QByteArray("/srv/tic\r\nkets\r\n") << "34130_SOLVANE" << true
        << "/srv/tickets" << "34130_SOLVANE";
    // After line ends are stripped, "NULL", empty and line-end-only contents all leave ticket mode
    // off.
    QTest::newRow("NULL and its line end") << "ubuntu" << "data" << QByteArray("NULL\n") << "" << false << ""
                                           << "";
    QTest::newRow("empty") << "ubuntu" << "data" << QByteArray("") << "" << false << "" << "";
    QTest::newRow("line end only") << "ubuntu" << "data" << QByteArray("\n") << "" << false << "" << "";
    // A directory at the file's path cannot be read as the file, which must also leave ticket mode
    // off.
    QTest::newRow("unreadable") << "ubuntu" << "folder" << QByteArray() << "" << false << "" << "";
    // On windows the file is read from the program folder and a copy in the data folder is
    // ignored; the other platforms use the data folder.
    QTest::newRow("windows reads the program folder")
        << "windows" << "app" << QByteArray("C:/Tickets") << "" << true << "C:/Tickets" << "";
    QTest::newRow("windows ignores the data folder")
        << "windows" << "data" << QByteArray("C:/Tickets") << "" << false << "" << "";
}

void TestPlayerFileLoader::ticketPath()
{
    QFETCH(QString, platform);
    QFETCH(QString, where);
    QFETCH(QByteArray, content);
    QFETCH(QString, account);
    QFETCH(bool, mode);
    QFETCH(QString, jsonPath);
    QFETCH(QString, ticketMode);

    // Both globals are set on every row, so no row depends on the values left by the one before.
    classVersion::SYSTEM = platform;
    classVersion::NOMCOMPTEASSOCIATION = account;
    if (where == "data")
        QVERIFY(writeTicketFile(m_tmp->dataFile("PathSolvaneTicket.txt"), content));
    else if (where == "app")
        QVERIFY(writeTicketFile(m_tmp->appDir() + "/PathSolvaneTicket.txt", content));
    else if (where == "folder")
        QVERIFY(QDir().mkpath(m_tmp->dataDir() + "PathSolvaneTicket.txt"));

    PlayerFileLoader loader;
    loader.getPathTicket();
    QCOMPARE(loader.modeTicket(), mode);
    QCOMPARE(loader.jsonPath(), jsonPath);
    QCOMPARE(loader.ticketMode(), ticketMode);
}

void TestPlayerFileLoader::zoneGeometry_data()
{
    // text is parsed into a zone prefilled with 1-2-3-4; back is the text toText must give when
    // parsing succeeds.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("back");

    QTest::newRow("whole screen") << "0-0-100-100" << true << "0-0-100-100";
    QTest::newRow("right half") << "50-0-50-100" << true << "50-0-50-100";
    QTest::newRow("NULL") << "NULL" << false << "";
    // Only exactly four dash-separated integers are accepted; too few, too many, non-numbers or an
    // empty part are refused.
    QTest::newRow("three numbers") << "0-0-100" << false << "";
    QTest::newRow("five numbers") << "0-0-100-100-1" << false << "";
    QTest::newRow("not numbers") << "a-b-c-d" << false << "";
    QTest::newRow("empty part") << "0--100-100" << false << "";
}

void TestPlayerFileLoader::zoneGeometry()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, back);

    // The prefilled values show that a refused text leaves the zone untouched, so toText still
    // gives "1-2-3-4".
    ZoneGeometry zone{1, 2, 3, 4};
    QCOMPARE(ZoneGeometry::fromText(text, &zone), valid);
    QCOMPARE(zone.toText(), valid ? back : QStringLiteral("1-2-3-4"));
}

void TestPlayerFileLoader::corruptedFilesBesideGoodOnes()
{
    // Main and Last frame the victim, since PLAYLIST_B loads between main and PLAYLIST_C.
    QVERIFY(writePlaylist("main", goodKeys("Main", "Normal")));
    QVERIFY(writePlaylist("PLAYLIST_C", goodKeys("Last", "Evenement"), false));
    // The victim is written plain and its bytes kept, then written enciphered to the same path and
    // kept again, giving two valid starting points for the damage below.
    const Keys victim = withKey(goodKeys("Victim", "Normal"), "INTERACTION", "NON");
    QVERIFY(writePlaylist("PLAYLIST_B", victim, false));
    const QString victimPath = m_tmp->dataDir() + "VARNELLE/DATA/PLAYLIST_B/PLAYER.orvik";
    const QByteArray plain = TempDataDir::readFile(victimPath);
    QVERIFY(writePlaylist("PLAYLIST_B", victim, true));
    const QByteArray enciphered = TempDataDir::readFile(victimPath);
    // The plain file carries an EMPREINTE= fingerprint line, which the enciphered form must not
    // show in clear; the wrong-fingerprint case cuts the text at that line.
    QVERIFY(plain.contains("EMPREINTE="));
    QVERIFY(!enciphered.contains("EMPREINTE"));

    PlayerFileLoader loader;
    // The baseline is taken with the victim removed, so it holds only Main and Last.
    QFile::remove(victimPath);
    loader.listPlayerFiles();
    const QList<PlayerRecord> baseline = loader.records();
    QCOMPARE(baseline.size(), 2);

    // A fixed seed makes every round reproducible, and each failure message names its round.
    QRandomGenerator random(20261214);
    // Messages are dropped for the loop only; the scope guard restores the previous handler even
    // when a QVERIFY2 returns from the test early.
    const QtMessageHandler previous = qInstallMessageHandler(dropMessages);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    for (int round = 0; round < 300; ++round) {
        // Odd rounds damage the plain file, even rounds the enciphered one.
        QByteArray bytes = round % 2 ? plain : enciphered;
        switch (random.bounded(5)) {
        case 0: // truncated
            // Cuts the file to anywhere from 0 to size - 1 bytes.
            bytes.truncate(random.bounded(bytes.size()));
            break;
        case 1: // bytes overwritten
            // Overwrites 1 to 11 bytes at random positions with random values.
            for (int n = random.bounded(1, 12); n > 0; --n)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            break;
        case 2: // random bytes of random length
            // Replaces the file with 0 to 599 random bytes.
            bytes.resize(random.bounded(0, 600));
            for (char &c : bytes)
                c = char(random.bounded(256));
            break;
        case 3: { // wrong fingerprint, plain or enciphered
            // Keeps the plain text up to its last fingerprint line and appends a random 64-bit hex
            // value as a new one, giving well-formed keys with a fingerprint that does not match.
            // Even rounds encipher that text with the settings key, as a real enciphered file
            // would be.
            QByteArray text = plain.left(plain.lastIndexOf("EMPREINTE="));
            text += "EMPREINTE=\"" + QByteArray::number(random.generate64(), 16).toUpper() + "\"\r\n";
            bytes = round % 2 ? text : encryptWithKey(settingsKey(), QString::fromLatin1(text)).toLatin1();
            break;
        }
        default: // a line end, quote or separator dropped or doubled
            // Each of 1 to 5 edits removes the byte at a random position or inserts one of five
            // structural characters there: quote, equals, bar, CR or LF.
            for (int n = random.bounded(1, 6); n > 0; --n) {
                const int at = random.bounded(bytes.size());
                if (random.bounded(2))
                    bytes.remove(at, 1);
                else
                    bytes.insert(at, "\"=|\r\n"[random.bounded(5)]);
            }
            break;
        }
        m_tmp->writeFile(victimPath, bytes);
        // Records are cleared before each scan so the checks see only this round's result.
        loader.clear();
        loader.listPlayerFiles();

        const QList<PlayerRecord> &records = loader.records();
        // The victim may be accepted or rejected, giving 3 or 2 records, but Main and Last must
        // match the baseline field for field either way.
        QVERIFY2(records.size() == 2 || records.size() == 3, qPrintable(QString::number(round)));
        QVERIFY2(sameRecord(records.first(), baseline.first()), qPrintable(QString::number(round)));
        QVERIFY2(sameRecord(records.last(), baseline.last()), qPrintable(QString::number(round)));
    }
}

// Provides main() with a QCoreApplication instead of a GUI application for running the tests.
QTEST_GUILESS_MAIN(TestPlayerFileLoader)
#include "tst_playerfileloader.moc"
