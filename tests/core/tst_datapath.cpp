/*
 * Checks how dataPath turns a relative name into an absolute path from the platform name, the
 * screen number and the brand, model and account globals. It also checks how the KORVO_DATA_DIR
 * override takes precedence, which relative names are accepted, and how the platform is detected
 * on Debian. Each test sets up a TempDataDir for a platform and adjusts the process-wide globals
 * that the path rule reads before calling it.
 */
#include "classversion.h"
#include "datapath.h"
#include "seams.h"
#include "startupvalues.h"
#include "tempdatadir.h"

#include <QDir>
#include <QtTest>

class TestDataPath : public QObject
{
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void overrideFolder();
    void windowsCreatesLevels();
    void safeNames_data();
    void safeNames();
    void productTypeOnDebian();
};

void TestDataPath::table_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // "@" is the system root, "%" the program folder

    // Screens 0 and 1 share the first folder; from screen 2 on, the number is appended to the
    // folder name.
    QTest::newRow("pi screen 0") << "raspberry4" << 0 << "" << "DATA/BOX.orvik" << "@/home/ZEMBO/DATA/BOX.orvik";
    QTest::newRow("pi screen 1") << "raspbian" << 1 << "" << "DATA/BOX.orvik" << "@/home/ZEMBO/DATA/BOX.orvik";
    QTest::newRow("pi screen 2") << "raspbian" << 2 << "" << "DATA/BOX.orvik" << "@/home/ZEMBO2/DATA/BOX.orvik";
    QTest::newRow("ubuntu folder") << "ubuntu" << 0 << "" << "" << "@/home/ZEMBO/";
    // Parent steps stop at the home folder, so two steps up give the same result as one.
    QTest::newRow("up one") << "raspbian" << 0 << "" << "../x" << "@/home/x";
    QTest::newRow("up twice is up one") << "raspbian" << 0 << "" << "../../x" << "@/home/x";
    QTest::newRow("up, screen 3") << "ubuntu" << 3 << "" << "a/../b" << "@/home/a/b";
    QTest::newRow("hawk") << "dedevuvuz-stft-hawk" << 0 << "" << "MAKER.orvik" << "@/mnt/hos-data/ZEMBO/MAKER.orvik";
    QTest::newRow("windows") << "windows" << 0 << "" << "MAKER.txt" << "@/C:/ProgramData/TALVO/Korvo/MAKER.txt";
    // On Windows a MAKER.orvik name goes to the program folder, while MAKER.txt stays in the data
    // folder.
    QTest::newRow("windows maker") << "windows" << 0 << "" << "MAKER.orvik" << "%/MAKER.orvik";
    // A non-empty association account moves the Windows folder out of ProgramData.
    QTest::newRow("windows solvane") << "windows" << 0 << "34130_SOLVANE" << "DATA/x" << "@/C:/TALVO/Korvo/DATA/x";
    QTest::newRow("windows screen ignored") << "windows" << 2 << "" << "" << "@/C:/ProgramData/TALVO/Korvo/";
}

void TestDataPath::table()
{
    QFETCH(QString, platform);
    QFETCH(int, screen);
    QFETCH(QString, account);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    TempDataDir tmp(platform);
    // Clearing KORVO_DATA_DIR makes dataPath apply the platform rule instead of the test folder.
    tmp.setEnv("KORVO_DATA_DIR", QString()); // the platform rule itself
    StartupValues::screenNumber = screen;
    classVersion::MARQUE = QStringLiteral("TALVO");
    classVersion::MODEL = QStringLiteral("Korvo");
    // These globals are process-wide, so every row sets them again before the call.
    classVersion::NOMCOMPTEASSOCIATION = account;

    // expected is fetched by value and rewritten in place with the real system root and program
    // folder of this run.
    expected.replace('@', tmp.systemRoot()).replace('%', tmp.appDir());
    QCOMPARE(dataPath(name), expected);
    // Cleared so that later rows and tests start without an account.
    classVersion::NOMCOMPTEASSOCIATION.clear();
}

void TestDataPath::overrideFolder()
{
    TempDataDir tmp(QStringLiteral("raspbian"));
    // KORVO_DATA_DIR is not cleared here, so its folder is used even though screen 2 would choose
    // another one.
    StartupValues::screenNumber = 2; // the override wins over the screen rule
    QCOMPARE(dataPath(QString()), tmp.dataDir());
    QCOMPARE(dataPath(QStringLiteral("DATA/BOX.orvik")), tmp.dataDir() + "DATA/BOX.orvik");
    // A parent step leaves the data folder and lands beside it under the temporary root.
    QCOMPARE(dataPath(QStringLiteral("../x")), tmp.root() + "/x");
}

void TestDataPath::windowsCreatesLevels()
{
    TempDataDir tmp(QStringLiteral("windows"));
    tmp.setEnv("KORVO_DATA_DIR", QString());
    // Only the ProgramData level exists beforehand, so dataPath must create the brand and model
    // folders under it.
    QDir().mkpath(tmp.systemRoot() + "/C:/ProgramData");
    classVersion::MARQUE = QStringLiteral("VELTRANO");
    classVersion::MODEL = QStringLiteral("Ulmeda");
    dataPath(QStringLiteral("x"));
    QVERIFY(QFileInfo(tmp.systemRoot() + "/C:/ProgramData/VELTRANO/Ulmeda").isDir());
    // Cleared so later tests do not see these names.
    classVersion::MARQUE.clear();
    classVersion::MODEL.clear();
}

void TestDataPath::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "PLAYLIST1/PLAYER.orvik" << true;
    // Dots inside a name are allowed; only parent steps are refused.
    QTest::newRow("dots in name") << "a..b/c.mp4" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << "../etc/passwd" << false;
    QTest::newRow("inner parent") << "a/../../b" << false;
    // Backslash separators are refused the same way as slashes.
    QTest::newRow("backslash parent") << "a\\..\\b" << false;
    QTest::newRow("absolute") << "/etc/hostname" << false;
    QTest::newRow("drive") << "C:/x" << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("carriage return") << "a\rb" << false;
}

void TestDataPath::safeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(korvo::isSafeRelativeName(name), safe);
}

void TestDataPath::productTypeOnDebian()
{
    if (QSysInfo::productType() != QLatin1String("debian"))
        QSKIP("needs a Debian machine");
    TempDataDir tmp;
    tmp.setEnv("KORVO_PLATFORM", QString());
    // With KORVO_PLATFORM empty, a plain Debian machine reports "ubuntu".
    QCOMPARE(korvo::productType(), QStringLiteral("ubuntu"));
    // A device-tree model naming a Raspberry Pi switches detection to "raspbian".
    tmp.writeFile(tmp.systemFile("/sys/firmware/devicetree/base/model"), "Raspberry Pi 4 Model B");
    QCOMPARE(korvo::productType(), QStringLiteral("raspbian"));
    // A variable naming a Raspberry model also yields "raspbian", while "windows" passes through
    // unchanged.
    tmp.setEnv("KORVO_PLATFORM", QStringLiteral("raspberry3"));
    QCOMPARE(korvo::productType(), QStringLiteral("raspbian"));
    tmp.setEnv("KORVO_PLATFORM", QStringLiteral("windows"));
    QCOMPARE(korvo::productType(), QStringLiteral("windows"));
}

QTEST_GUILESS_MAIN(TestDataPath)
#include "tst_datapath.moc"
