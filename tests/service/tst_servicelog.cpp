/*
 * Exercises the service's logging helpers against a fixed clock: daily log files named from a
 * prefix and the clock's date, with their line layout and per-platform line endings; the message
 * given when the folder is missing; the debug-switch file, whose date must be recent; and, through
 * a separate child process, that a critical or fatal message ends the service and reaches a debug
 * file only with the debug flag on. Each test works in its own temporary data folder.
 */
#include "clock.h"
#include "servicelog.h"
#include "tempdatadir.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {
// Every date and time checked below derives from this fixed instant, handed to the code through
// korvo::setClock.
const QDateTime testNow(QDate(2026, 3, 7), QTime(14, 7, 9));
}

class TestServiceLog : public QObject
{
    Q_OBJECT
private slots:
    void lineFormat_data();
    void lineFormat();
    void unwritableFolder();
    void checkDebugActif_data();
    void checkDebugActif();
    void messageEndsService_data();
    void messageEndsService();
};

void TestServiceLog::lineFormat_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("expected"); // empty: no file

    // Each call appends one line made of a tag, the clock's time and the text, so two calls give
    // two lines.
    QTest::newRow("debug file, linux") << "ubuntu" << "QdebugWARDEL" << QByteArray(" [ti] 14:07:09 [ui] first\n [ti] 14:07:09 [ui] second\n");
    // Only the windows platform ends lines with CRLF.
    QTest::newRow("debug file, windows") << "windows" << "QdebugWARDEL" << QByteArray(" [ti] 14:07:09 [ui] first\r\n [ti] 14:07:09 [ui] second\r\n");
    QTest::newRow("update log, raspbian") << "raspberry4" << "Wardel" << QByteArray(" [ti] 14:07:09 [ui] first\n [ti] 14:07:09 [ui] second\n");
    // This prefix is accepted without error but leaves no file behind.
    QTest::newRow("progress texts write nothing") << "ubuntu" << "Wardelin" << QByteArray();
}

void TestServiceLog::lineFormat()
{
    QFETCH(QString, platform);
    QFETCH(QString, prefix);
    QFETCH(QByteArray, expected);

    TempDataDir tmp(platform);
    korvo::setClock(testNow);
    const QString folder = tmp.dataDir() + QStringLiteral("DATA/LOG/");
    QDir().mkpath(folder);
    wardel::writeDailyLog(folder, prefix, QStringLiteral("first"));
    wardel::writeDailyLog(folder, prefix, QStringLiteral("second"));

    // The file name is the prefix followed by the clock's date as two-digit year, month and day.
    const QString path = folder + prefix + QStringLiteral("-26-03-07.txt");
    QCOMPARE(QFileInfo::exists(path), !expected.isEmpty());
    QCOMPARE(TempDataDir::readFile(path), expected);
}

void TestServiceLog::unwritableFolder()
{
    TempDataDir tmp;
    korvo::setClock(testNow);
    const QString folder = tmp.dataDir() + QStringLiteral("missing/");
    // ignoreMessage also fails the test if this exact debug line, carrying the full file path, is
    // never emitted.
    QTest::ignoreMessage(QtDebugMsg, qPrintable("qERROR: " + folder + "Wardel-26-03-07.txt write\n"));
    wardel::writeDailyLog(folder, QStringLiteral("Wardel"), QStringLiteral("lost"));
    // writeDailyLog does not create the folder it is given.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestServiceLog::checkDebugActif_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<bool>("expected");

    QTest::newRow("today") << QByteArray("07/03/2026") << true;
    // The date is read as day/month/year; a trailing CRLF is accepted, and fifteen days back is
    // the oldest date still counted.
    QTest::newRow("fifteen days ago") << QByteArray("20/02/2026\r\n") << true;
    QTest::newRow("sixteen days ago") << QByteArray("19/02/2026") << false;
    // A date later than the clock turns debugging off as well.
    QTest::newRow("tomorrow") << QByteArray("08/03/2026") << false;
    QTest::newRow("not a date") << QByteArray("2026-03-07") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("missing, not created") << QByteArray("<missing>") << false;
}

void TestServiceLog::checkDebugActif()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, expected);

    TempDataDir tmp;
    korvo::setClock(testNow);
    const QString path = tmp.dataDir() + QStringLiteral("DebugActif.txt");
    if (content != "<missing>")
        tmp.writeFile(path, content);
    QCOMPARE(wardel::checkDebugActif(), expected);
    // A missing switch file is not created by the check.
    QCOMPARE(QFileInfo::exists(path), content != "<missing>");
}

void TestServiceLog::messageEndsService_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("debugFlag");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("critical, debug on") << "critical" << "1"
                                        << QStringList{"Debug: first line", "Critical: the end"};
    QTest::newRow("critical, debug off") << "critical" << "0" << QStringList();
    QTest::newRow("fatal, debug on") << "fatal" << "1" << QStringList{"Debug: first line", "Fatal: the end"};
}

void TestServiceLog::messageEndsService()
{
    QFETCH(QString, type);
    QFETCH(QString, debugFlag);
    QFETCH(QStringList, logged);

    TempDataDir tmp;
    QProcess child;
    // The child is the helper program whose path comes from this environment variable; it logs a
    // debug line and then the message named by type.
    child.start(qEnvironmentVariable("KORVO_SERVICE_LOG_CHILD"), {type, debugFlag});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    // The child has no other way to end than its message.
    QVERIFY(child.waitForFinished(60000));

    // Debug output lands in the data folder's root, not under DATA/LOG.
    const QStringList files = QDir(tmp.dataDir()).entryList({QStringLiteral("QdebugWARDEL-*.txt")}, QDir::Files);
    if (logged.isEmpty()) {
        // With the debug flag off neither message reaches a file, not even the critical one.
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files.size(), 1);
    QStringList lines;
    for (const QByteArray &line : TempDataDir::readFile(tmp.dataDir() + files.first()).split('\n')) {
        if (!line.isEmpty())
            lines << QString::fromUtf8(line).section(QStringLiteral(" [ui] "), 1);
    }
    QCOMPARE(lines, logged);
}

QTEST_GUILESS_MAIN(TestServiceLog)
#include "tst_servicelog.moc"
