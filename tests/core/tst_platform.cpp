/*
 * Checks detectPlatform against three inputs: a forced platform value, a device-tree model file
 * written under a temporary system root, and the product version passed in. Each row leaves the
 * model file absent, writes it as text ending in a NUL, or puts a folder in its place so it cannot
 * be read. The test then compares the platform name that comes back.
 */
#include "platform.h"
#include "tempdatadir.h"

#include <QDir>
#include <QSysInfo>
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void detect_data();
    void detect();
};

void TestPlatform::detect_data()
{
    QTest::addColumn<QString>("forced");  // KORVO_PLATFORM, empty for none
    QTest::addColumn<QString>("model");   // model file text; "<none>" absent, "<unreadable>" a folder
    QTest::addColumn<QString>("version"); // the system's product version
    QTest::addColumn<QString>("expected");

    const QString pi4 = QStringLiteral("Raspberry Pi 4 Model B Rev 1.4");
    const QString pi3 = QStringLiteral("Raspberry Pi 3 Model B Plus Rev 1.3");
    QTest::newRow("pi4") << "" << pi4 << "12" << "raspberry4";
    QTest::newRow("pi3 on 10") << "" << pi3 << "10" << "raspberry3";
    // Only a Pi 3 model on version "10" gives raspberry3. Versions "11" and "10.1" fall back to
    // raspbian, so the version must equal 10, not merely start with it.
    QTest::newRow("pi3 on 11") << "" << pi3 << "11" << "raspbian";
    QTest::newRow("pi3 on 10.1") << "" << pi3 << "10.1" << "raspbian";
    QTest::newRow("other pi") << "" << "Raspberry Pi Zero 2 W Rev 1.0" << "11" << "raspbian";
    QTest::newRow("lower-case name") << "" << "raspberry pi 4 model b" << "11" << "raspbian";
    // With no model file the result is ubuntu. A model file that names no handled Pi gives
    // raspbian, and so does a lower-case name or a model path that cannot be read.
    QTest::newRow("debian pc") << "" << "<none>" << "12" << "ubuntu";
    QTest::newRow("unreadable model") << "" << "<unreadable>" << "12" << "raspbian";
    // A forced value wins over both the model file and the version, and it is returned as given.
    QTest::newRow("forced windows over pi4") << "windows" << pi4 << "12" << "windows";
    QTest::newRow("forced raspberry3") << "raspberry3" << "<none>" << "12" << "raspberry3";
    QTest::newRow("forced display") << "dedevuvuz-stft-hawk" << "<none>" << "1" << "dedevuvuz-stft-hawk";
}

void TestPlatform::detect()
{
    QFETCH(QString, forced);
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(QString, expected);

    // Rows without a forced value depend on the host's product type, so they are skipped on any
    // host other than Debian.
    if (forced.isEmpty() && QSysInfo::productType() != QLatin1String("debian"))
        QSKIP("the model-file rows need a Debian host");

    TempDataDir tmp(forced);
    const QString modelPath = tmp.systemFile(QStringLiteral("/sys/firmware/devicetree/base/model"));
    if (model == QLatin1String("<unreadable>")) {
        // A folder at the model path exists but cannot be read as a file. The read error is
        // expected in the log only when nothing is forced, which is the case where the model is
        // actually read.
        QVERIFY(QDir().mkpath(modelPath));
        if (forced.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable("qERROR: " + modelPath + " read\n"));
    } else if (model != QLatin1String("<none>")) {
        // The firmware ends the text with a NUL.
        tmp.writeFile(modelPath, model.toLatin1() + QByteArray(1, '\0'));
    }
    QCOMPARE(detectPlatform(version), expected);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
