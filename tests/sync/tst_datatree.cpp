/*
 * Checks DataTree: building the data folder tree, filling missing files from factory copies and
 * former box files, copying folders and trimming old files, along with boxfile's list of former
 * locations. Each test makes its own TempDataDir. DataTree is given a wait callback that the tests
 * record instead of sleeping, so the number and length of waits can be counted.
 */
#include "boxfile.h"
#include "classversion.h"
#include "datatree.h"
#include "tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

// Files under a folder as relative path -> content.
QMap<QString, QByteArray> filesUnder(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are paths relative to root, such as a/b/two.txt when root ends with a slash, so two
        // trees compare directly.
        files.insert(path.mid(root.size()), TempDataDir::readFile(path));
    }
    return files;
}

} // namespace

class TestDataTree : public QObject
{
    Q_OBJECT
private slots:
    void firstStartCreatesTheTree();
    void folderWithoutParentStaysMissing();
    void factoryCopiesFillOnlyMissingFiles();
    void formerLocations_data();
    void formerLocations();
    void formerBoxFileRestoredOnWindows();
    void copyDirectory_data();
    void copyDirectory();
    void keepNewestFiles();
};

void TestDataTree::firstStartCreatesTheTree()
{
    TempDataDir dir;
    QStringList waits;
    // The callback records each wait in milliseconds instead of waiting.
    DataTree tree([&](int ms) { waits << QString::number(ms); });
    tree.createFolder();
    QVERIFY(tree.checkAndCopyFiles());
    for (const QString &folder : {"DATA", "TEMP", "DATA/LOG", "VARNELLE/DATA", "VARNELLE/VIDEO", "VARNELLE/TEXT",
                                  "VARNELLE/IMAGE", "FENDRA/UPDATE", "FENDRA/DOWNLOAD/DATA", "FENDRA/DOWNLOAD/VIDEO",
                                  "FENDRA/DOWNLOAD/TEXT", "FENDRA/DOWNLOAD/IMAGE", "FENDRA/DATA"})
        QVERIFY2(QFileInfo(dir.dataDir() + folder).isDir(), qPrintable(folder));
    // A first start waits at least once, and every wait is 50 ms.
    QVERIFY(!waits.isEmpty());
    QCOMPARE(waits.count(QStringLiteral("50")), waits.size());

    // A later start with the tree in place waits for nothing; a lost
    // sub-folder comes back.
    QVERIFY(QDir(dir.dataDir() + "VARNELLE/IMAGE").removeRecursively());
    waits.clear();
    tree.createFolder();
    QVERIFY(QFileInfo(dir.dataDir() + "VARNELLE/IMAGE").isDir());
    // Rebuilding one lost folder costs exactly one 50 ms wait.
    QCOMPARE(waits, QStringList{"50"});
}

void TestDataTree::folderWithoutParentStaysMissing()
{
    TempDataDir dir;
    QStringList waits;
    DataTree tree([&](int ms) { waits << QString::number(ms); });
    // The parent folder is missing, so creation fails; every one of DataTree::creationTries
    // attempts waits once, and nothing is created.
    tree.creationDuDossier(dir.dataDir() + "missing/child");
    QVERIFY(!QFileInfo::exists(dir.dataDir() + "missing"));
    QCOMPARE(waits.size(), DataTree::creationTries);
}

void TestDataTree::factoryCopiesFillOnlyMissingFiles()
{
    TempDataDir dir;
    // Each identity file gets a factory copy under BOX/ whose content names the file, so a copied
    // file can be told apart.
    for (const QString &name : boxfile::identityFiles)
        dir.writeFile(dir.dataFile("BOX/" + name), "factory " + name.toUtf8());
    // The device already has its own box file, which the factory copy must not overwrite.
    dir.writeFile(dir.dataFile("DATA/BOX.orvik"), "device's own");
    // STATUS.orvik has no factory copy: it stays missing.
    QFile::remove(dir.dataDir() + "BOX/DATA/STATUS.orvik");

    DataTree tree([](int) {});
    QVERIFY(tree.checkAndCopyFiles());
    QCOMPARE(TempDataDir::readFile(dir.dataDir() + "DATA/BOX.orvik"), QByteArray("device's own"));
    QCOMPARE(TempDataDir::readFile(dir.dataDir() + "DATA/SERIAL.orvik"), QByteArray("factory DATA/SERIAL.orvik"));
    QCOMPARE(TempDataDir::readFile(dir.dataDir() + "DATA/WATCHDOG_FENDRA.orvik"),
             QByteArray("factory DATA/WATCHDOG_FENDRA.orvik"));
    QVERIFY(!QFileInfo::exists(dir.dataDir() + "DATA/STATUS.orvik"));
    // Copying the files also leaves the log folder in place.
    QVERIFY(QFileInfo(dir.dataDir() + "DATA/LOG").isDir());

    // A missing box file takes the factory copy.
    QFile::remove(dir.dataDir() + "DATA/BOX.orvik");
    tree.checkAndCopyFiles();
    QCOMPARE(TempDataDir::readFile(dir.dataDir() + "DATA/BOX.orvik"), QByteArray("factory DATA/BOX.orvik"));
}

void TestDataTree::formerLocations_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("expected");

    // On Windows every listed user's Documents folder is tried, in the order given.
    QTest::newRow("windows, users in listed order")
        << "windows" << "" << QStringList{"zoe", "adam"}
        << QStringList{"C:/Users/zoe/Documents/TALVO/Korvo/DATA/BOX.orvik",
                       "C:/Users/adam/Documents/TALVO/Korvo/DATA/BOX.orvik"};
    // An account with its own data folder gives only the shared program data path, whatever users
    // are listed.
    QTest::newRow("windows, account with its own data folder")
        << "windows" << "34130_SOLVANE" << QStringList{"zoe"}
        << QStringList{"C:/ProgramData/TALVO/Korvo/DATA/BOX.orvik"};
    // Android tries three fixed places.
    QTest::newRow("android") << "android" << "" << QStringList{}
                             << QStringList{"/sdcard/Orvik/Zembo/DATA/BOX.orvik",
                                            "/sdcard/Documents/TALVO/Korvo/DATA/BOX.orvik",
                                            "/sdcard/Download/TALVO/Korvo/DATA/BOX.orvik"};
    QTest::newRow("raspbian: none") << "raspbian" << "" << QStringList{"zoe"} << QStringList{};
}

void TestDataTree::formerLocations()
{
    QFETCH(QString, platform);
    QFETCH(QString, account);
    QFETCH(QStringList, users);
    QFETCH(QStringList, expected);
    QCOMPARE(boxfile::formerLocations(platform, account, "TALVO", "Korvo", users), expected);
}

void TestDataTree::formerBoxFileRestoredOnWindows()
{
    TempDataDir dir(QStringLiteral("windows"));
    // Brand and model are saved and put back at the end, since the former paths are built from
    // them.
    const QString brand = classVersion::MARQUE, model = classVersion::MODEL;
    classVersion::MARQUE = "TALVO";
    classVersion::MODEL = "Korvo";
    // A former box file in one user's Documents folder.
    dir.writeFile(dir.systemFile("C:/Users/anna/Documents/TALVO/Korvo/DATA/BOX.orvik"), "former");
    dir.systemFile("C:/Users/Public/x");

    DataTree tree([](int) {});
    // A first start with no box file takes the former one.
    tree.createFolder();
    QCOMPARE(TempDataDir::readFile(dir.dataDir() + "DATA/BOX.orvik"), QByteArray("former"));

    dir.writeFile(dir.dataDir() + "DATA/BOX.orvik", "current");
    // Once a box file exists, the former one is not copied again.
    tree.createFolder();
    QCOMPARE(TempDataDir::readFile(dir.dataDir() + "DATA/BOX.orvik"), QByteArray("current"));
    classVersion::MARQUE = brand;
    classVersion::MODEL = model;
}

void TestDataTree::copyDirectory_data()
{
    QTest::addColumn<bool>("samePath");
    QTest::addColumn<bool>("blockOneFile");
    QTest::addColumn<bool>("expected");
    QTest::newRow("two levels") << false << false << true;
    // Copying a folder onto itself copies nothing and reports success.
    QTest::newRow("same path copies nothing") << true << false << true;
    // A folder standing where a file must go makes the copy report failure.
    QTest::newRow("a file that cannot be placed") << false << true << false;
}

void TestDataTree::copyDirectory()
{
    QFETCH(bool, samePath);
    QFETCH(bool, blockOneFile);
    QFETCH(bool, expected);
    TempDataDir dir;
    const QString source = dir.dataDir() + "FENDRA/BACKUP/";
    const QString destination = samePath ? source : dir.dataDir() + "VARNELLE/";
    const QMap<QString, QByteArray> tree{{"top.txt", "0"}, {"a/one.txt", "1"}, {"a/b/two.txt", "2"}};
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        dir.writeFile(source + it.key(), it.value());
    if (!samePath)
        dir.writeFile(destination + "a/one.txt", "old");
    if (blockOneFile)
        QVERIFY(QDir().mkpath(destination + "a/b/two.txt/")); // a folder where the file must go

    QCOMPARE(DataTree::copyDirectory(source, destination, false, true), expected);
    QCOMPARE(filesUnder(source), tree); // the source stays
    if (samePath || blockOneFile)
        return;
    QCOMPARE(filesUnder(destination), tree); // replaced where present
}

void TestDataTree::keepNewestFiles()
{
    TempDataDir dir;
    const QString folder = dir.dataDir() + "DATA/LOG/";
    // Times one day back, one minute apart, so log0 is the oldest and log3 the newest.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 4; ++i) {
        const QString path = folder + QStringLiteral("log%1.txt").arg(i);
        dir.writeFile(path, "x");
        QFile file(path);
        // setFileTime needs an open file, hence the open in ReadWrite mode.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    // Keeping 2 of 4 removes the two oldest and returns true.
    QVERIFY(DataTree::keepNewestFiles(folder, 2));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"log2.txt", "log3.txt"}));
    // With nothing left to remove it returns false.
    QVERIFY(!DataTree::keepNewestFiles(folder, 2));
}

QTEST_GUILESS_MAIN(TestDataTree)
#include "tst_datatree.moc"
