// A writer killed (SIGKILL) at random moments, hundreds of times, never
// leaves a settings file that reads back empty, cut or with a wrong
// fingerprint: always the old or the new content.
#include "paramstore.h"
#include "settings.h"
#include "tempdatadir.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

class TestSettingsPowerLoss : public QObject
{
    Q_OBJECT
private slots:
    void killedWriter_data();
    void killedWriter();
};

void TestSettingsPowerLoss::killedWriter_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("enciphered") << "crypt";
    QTest::newRow("plain") << "plain";
}

void TestSettingsPowerLoss::killedWriter()
{
    QFETCH(QString, mode);
    TempDataDir tmp;
    const QString name = "DATA/BOX.orvik";
    tmp.dataFile(name); // the folder
    const QString shortValue = "court";
    const QString longValue = QString(300, 'L');

    // About 6 KB, the key to rewrite in the middle.
    QList<QStringList> table{{}, {}};
    // There are 100 keys, CLE0 to CLE99, each with a 50-letter value. VALEUR goes right after
    // CLE50, so growing it from 5 to 300 characters shifts every byte of the second half of the
    // file.
    for (int i = 0; i < 100; ++i) {
        table[0] << QString("CLE%1").arg(i);
        table[1] << QString(50, QChar('a' + i % 26));
        if (i == 50) {
            table[0] << "VALEUR";
            table[1] << shortValue;
        }
    }
    if (mode == "crypt") {
        QVERIFY(writeParamFileCrypt(table, name));
        QVERIFY(writeParamCrypt(name, "VALEUR", shortValue)); // adds the fingerprint
    } else {
        // Plain mode builds the file one setParam call per key.
        for (int i = 0; i < table[0].size(); ++i)
            QVERIFY(setParam(table[0].at(i), table[1].at(i), name));
    }
    // That is 101 keys. Crypt mode counts one more, the fingerprint entry, in what loadParams
    // returns.
    const int keyCount = table[0].size() + (mode == "crypt" ? 1 : 0);

    // waitForReadyRead below means the helper must print something before it rewrites. That output
    // starts the random delay.
    const QString rewriter = qEnvironmentVariable("KORVO_SETTINGS_REWRITER");
    QVERIFY(QFile::exists(rewriter));
    for (int round = 0; round < 200; ++round) {
        QProcess child;
        child.start(rewriter, {mode, name, shortValue, longValue});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForReadyRead(10000));
        // After up to 20 ms of random delay the child gets SIGKILL, so across 200 rounds the kill
        // lands at many points of the rewrite.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // CrashExit shows that the kill ended the child; a child that had already finished
        // normally fails the round.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Crypt mode reads with the fingerprint check on, so a file whose fingerprint does not
        // match would not return either value.
        const QString value = mode == "crypt" ? getParamCrypt("VALEUR", name, true) : getParam("VALEUR", name);
        QVERIFY2(value == shortValue || value == longValue, qPrintable(QString("round %1: %2").arg(round).arg(value.left(40))));
        ParamStore params;
        QVERIFY(params.loadParams(name, {"ALL"}, mode == "crypt"));
        // Row 0 of the table is the key list; a file cut short would give fewer keys.
        QCOMPARE(params.table().value(0).size(), keyCount);
        // The plain file must still end with its empty EMPREINTE line, which shows the tail of the
        // file survived.
        if (mode == "plain")
            QVERIFY(TempDataDir::readFile(tmp.dataFile(name)).endsWith("\r\nEMPREINTE="));
    }
}

QTEST_GUILESS_MAIN(TestSettingsPowerLoss)
#include "tst_settingspowerloss.moc"
