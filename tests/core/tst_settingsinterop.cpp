// Korvo's settings files against tests/support/settings_oracle.py, an
// independent Python reference of the format: each side reads what the
// other wrote, and the oracle checks Korvo's bytes and fingerprint.
#include "paramstore.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

using Pairs = QList<QStringList>;

// exitCode stays -1, with out and err empty, whenever the oracle fails to start, runs past its
// timeout or crashes, so a caller checking exitCode == 0 fails in all of these cases.
struct OracleRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The interpreter that "python3" stands for. A version-manager shim first on
// PATH starts several shells per call, which on a loaded machine costs
// seconds for each of the many oracle runs; the interpreter itself does not.
QString &interpreter()
{
    // Starts as a name to look up on PATH; initTestCase swaps in the absolute path, and every
    // QProcess start in this file reads it from here.
    static QString path = QStringLiteral("python3");
    return path;
}

// Runs the oracle script under KORVO_SOURCE_DIR with the given arguments and input on stdin. It
// waits up to 10 s for the start and 30 s for the end.
OracleRun runOracle(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    const QString oracle = qEnvironmentVariable("KORVO_SOURCE_DIR") + "/tests/support/settings_oracle.py";
    QProcess process;
    process.start(interpreter(), QStringList{oracle} + arguments);
    OracleRun run;
    if (!process.waitForStarted(10000))
        return run;
    // Closing stdin after the write lets an oracle that reads all of its input reach the end; left
    // open, it would block until the 30 s timeout.
    process.write(input);
    process.closeWriteChannel();
    // A timeout or crash drops whatever the process printed and returns exitCode -1.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Each pair becomes a JSON array, so {{"A","1"},{"B",""}} gives [["A","1"],["B",""]]. This is the
// input given to the oracle's write and verify commands.
QByteArray toJson(const Pairs &pairs)
{
    QJsonArray array;
    for (const QStringList &pair : pairs)
        array.append(QJsonArray::fromStringList(pair));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// crypt adds nothing beyond --key, plain adds --plain and bare adds --no-fingerprint. Any other
// mode string gets the crypt arguments.
QStringList modeArguments(const QString &mode, const QString &keyHex)
{
    QStringList arguments{"--key", keyHex};
    if (mode == "plain")
        arguments << "--plain";
    else if (mode == "bare")
        arguments << "--no-fingerprint";
    return arguments;
}

// The order is file order, and both tests compare against it. The values cover accented text and
// an apostrophe, quotes with & and ? in a URL, an empty value, and a #200# key. POWERTIME is a
// prefix of POWERTIME1, so a lookup has to match whole keys.
const Pairs kPairs{
    {"MARQUE", "TALVO"},
    {"NOMPLAYER", "Hall d'entrée, ça où à ÿ"},
    {"#200#", "0"},
    {"URL", "https://h.example/x?a=1&b=\"2\""},
    {"EMPTY", ""},
    {"POWERTIME", "07:00|19:00|15"},
    {"POWERTIME1", "08:00|20:00|67"},
};

} // namespace

class TestSettingsInterop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void korvoReadsOracle_data();
    void korvoReadsOracle();
    void oracleChecksKorvo_data();
    void oracleChecksKorvo();
};

// Asks python3 for sys.executable and, when that is an executable file, stores it in interpreter()
// so every later oracle run skips any PATH shim. It then requires the oracle to answer --help with
// exit code 0. A failure in initTestCase stops every test function of the class, so a machine
// without Python fails early with one clear message.
void TestSettingsInterop::initTestCase()
{
    QProcess python;
    python.start(interpreter(), {"-c", "import sys; print(sys.executable)"});
    QVERIFY2(python.waitForFinished(60000) && python.exitCode() == 0, "python3 is needed");
    const QString executable = QString::fromLocal8Bit(python.readAllStandardOutput()).trimmed();
    if (QFileInfo(executable).isExecutable())
        interpreter() = executable;

    const OracleRun run = runOracle({"--help"});
    QVERIFY2(run.exitCode == 0, "python3 and tests/support/settings_oracle.py are needed");
}

// The rows cover the key Korvo uses with no variable set, another key given through the variable,
// an unenciphered file, and an enciphered file with no fingerprint line.
void TestSettingsInterop::korvoReadsOracle_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("keyHex");
    QTest::newRow("enciphered") << "crypt" << "9B3F50E7C1";
    QTest::newRow("enciphered, installation key") << "crypt" << "A1B2C3D4E5F60718";
    QTest::newRow("plain") << "plain" << "9B3F50E7C1";
    QTest::newRow("no fingerprint line") << "bare" << "9B3F50E7C1";
}

void TestSettingsInterop::korvoReadsOracle()
{
    QFETCH(QString, mode);
    QFETCH(QString, keyHex);
    TempDataDir tmp;
    // For 9B3F50E7C1 the variable is left empty, so these rows expect Korvo's own key to be the
    // one the oracle writes with. Every other key reaches Korvo through KORVO_SETTINGS_KEY.
    tmp.setEnv("KORVO_SETTINGS_KEY", keyHex == "9B3F50E7C1" ? QString() : keyHex);
    const QString path = tmp.dataFile("DATA/BOX.orvik");
    // The oracle gets the full path from dataFile, while Korvo's readers below take the name
    // relative to the data directory.
    const OracleRun run = runOracle(QStringList{"write", path} + modeArguments(mode, keyHex), toJson(kPairs));
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // Two parallel lists, keys in row 0 and values in row 1, in file order, which is the shape
    // ParamStore::table() returns.
    Pairs table{{}, {}};
    for (const QStringList &pair : kPairs) {
        QCOMPARE(getParamCrypt(pair.at(0), "DATA/BOX.orvik"), pair.at(1));
        table[0] << pair.at(0);
        table[1] << pair.at(1);
    }
    // Only crypt files carry a fingerprint. There, reading with the check on (third argument true)
    // returns the value; elsewhere it returns FileError. EMPREINTE, with a 40-character value, is
    // expected as the last entry of the loaded table.
    if (mode == "crypt") {
        QCOMPARE(getParamCrypt("MARQUE", "DATA/BOX.orvik", true), QStringLiteral("TALVO"));
        table[0] << "EMPREINTE";
        table[1] << getParamCrypt("EMPREINTE", "DATA/BOX.orvik");
        QCOMPARE(table[1].last().size(), 40);
    } else {
        QCOMPARE(getParamCrypt("MARQUE", "DATA/BOX.orvik", true), QStringLiteral("FileError"));
    }
    // A plain file must also read back, accents included, through the unenciphered getParam.
    if (mode == "plain")
        QCOMPARE(getParam("NOMPLAYER", "DATA/BOX.orvik"), kPairs.at(1).at(1));

    ParamStore params;
    // {"ALL"} loads every key, and the result must equal kPairs in order, plus EMPREINTE for
    // crypt.
    QVERIFY(params.loadParams("DATA/BOX.orvik", {"ALL"}));
    QCOMPARE(params.table(), table);
}

// Each row name gives the Korvo writers that produce the file the oracle then inspects.
void TestSettingsInterop::oracleChecksKorvo_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("keyHex");
    QTest::newRow("enciphered by setParamCrypt and writeParamCrypt") << "crypt" << "9B3F50E7C1";
    QTest::newRow("enciphered, installation key") << "crypt" << "00FF10EE20DD";
    QTest::newRow("plain by setParam") << "plain" << "9B3F50E7C1";
    QTest::newRow("writeParamFileCrypt") << "bare" << "9B3F50E7C1";
}

void TestSettingsInterop::oracleChecksKorvo()
{
    QFETCH(QString, mode);
    QFETCH(QString, keyHex);
    TempDataDir tmp;
    tmp.setEnv("KORVO_SETTINGS_KEY", keyHex == "9B3F50E7C1" ? QString() : keyHex);
    const QString name = "DATA/BOX.orvik";
    const QString path = tmp.dataFile(name);

    // bare writes the whole table in one writeParamFileCrypt call, and the oracle is told to
    // expect no fingerprint line.
    if (mode == "bare") {
        Pairs table{{}, {}};
        for (const QStringList &pair : kPairs) {
            table[0] << pair.at(0);
            table[1] << pair.at(1);
        }
        QVERIFY(writeParamFileCrypt(table, name));
    } else {
        // The other modes start from an empty file, so each key's first write has to append it.
        tmp.writeFile(path, QByteArray());
        ParamStore params;
        // Written key by key in file order, each one first with a stand-in
        // value and then set again, so that both appending and replacing
        // go through the writers.
        for (int i = 0; i < kPairs.size(); ++i) {
            const QString key = kPairs.at(i).at(0);
            if (mode == "plain") {
                QVERIFY(setParam(key, "old", name));
                QVERIFY(setParam(key, kPairs.at(i).at(1), name));
            } else {
                // Crypt mode mixes the ParamStore member setParamCrypt with the free
                // writeParamCrypt, so the file the oracle checks has passed through both.
                QVERIFY(params.setParamCrypt(name, key, "old"));
                QVERIFY(writeParamCrypt(name, key, kPairs.at(i).at(1)));
            }
        }
    }

    // The oracle's stderr becomes the failure message.
    const OracleRun verify = runOracle(QStringList{"verify", path} + modeArguments(mode, keyHex), toJson(kPairs));
    QVERIFY2(verify.exitCode == 0, verify.err.constData());
    // Every key in one run: a child process per key is slow under the sanitizers.
    QStringList keys;
    for (const QStringList &pair : kPairs)
        keys << pair.at(0);
    // get receives only --key, without the mode flags that verify gets. Its reply is expected to
    // be a JSON object whose values array follows the order of keys.
    const OracleRun get = runOracle(QStringList{"get", path} + keys + QStringList{"--key", keyHex});
    QVERIFY2(get.exitCode == 0, get.err.constData());
    // A reply that is not valid JSON, or has no values array, gives an empty array and fails the
    // size check.
    const QJsonArray values = QJsonDocument::fromJson(get.out).object().value("values").toArray();
    QCOMPARE(values.size(), kPairs.size());
    for (int i = 0; i < kPairs.size(); ++i)
        QCOMPARE(values.at(i).toString(), kPairs.at(i).at(1));
}

QTEST_GUILESS_MAIN(TestSettingsInterop)
#include "tst_settingsinterop.moc"
