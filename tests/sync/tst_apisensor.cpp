#include "api_sensor.h"
#include "fakebin.h"
#include "fakeprograms.h"
#include "tempdatadir.h"

#include <QSignalSpy>
#include <algorithm>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestApiSensor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void raspberryProbesFillTheTexts();
    void otherPlatformsStayIdle_data();
    void otherPlatformsStayIdle();
    void missingProbesKeepTheirRule();

private:
    std::unique_ptr<TempDataDir> m_device;
    std::unique_ptr<FakeBin> m_log;
    std::unique_ptr<FakePrograms> m_fakes;
};

namespace {

// Each probe is a separate program: on a busy machine (or under the
// sanitizers) a round takes seconds, so the waits are bounded generously.
constexpr int kProbeWaitMs = 30000;

QString printing(const char *text)
{
    return QStringLiteral("cat <<'OUT'\n%1OUT\n").arg(QLatin1String(text));
}

} // namespace

void TestApiSensor::init()
{
    m_device = std::make_unique<TempDataDir>(QStringLiteral("raspberry4"));
    m_log = std::make_unique<FakeBin>();
    m_fakes = std::make_unique<FakePrograms>();
}

void TestApiSensor::cleanup()
{
    m_fakes.reset();
    m_log.reset();
    m_device.reset();
}

void TestApiSensor::raspberryProbesFillTheTexts()
{
    m_fakes->addScript("vcgencmd", printing("temp=51.0'C\n"));
    m_fakes->addScript("df", printing("Filesystem     1K-blocks    Used Available Use% Mounted on\n"
                                      "/dev/root       30479332 7324564  21870900  26% /\n"));
    m_fakes->addScript("lsusb", printing("Bus 001 Device 004: ID 12d1:1506 Huawei Technologies Co., Ltd. Modem\n"));
    m_fakes->addScript("free", printing("               total        used        free      shared  buff/cache   available\n"
                                        "Mem:         3885420      273660     3265120       25756      422020     3611760\n"));
    FakePrograms::writeScript(m_device->systemFile("/usr/bin/lsof"), "lsof", "seq 150001\n");

    API_SENSOR sensor;
    QSignalSpy lsofChanged(&sensor, &API_SENSOR::lsofChanged);
    QCOMPARE(sensor.lsof(), QString("0"));
    QVERIFY(sensor.slowTimer()->isActive());
    QCOMPARE(sensor.slowTimer()->interval(), 60000);
    QCOMPARE(sensor.fastTimer()->interval(), 1000);
    sensor.fastTimer()->setInterval(10);

    // The probes run side by side and end in any order.
    QTRY_COMPARE_WITH_TIMEOUT(sensor.lsof(), QString("150001"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.temp(), QString("51.0"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.disk(), QString("7324564-30479332"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.usb(), QString("Huawei"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.ram(), QString("3611760-3885420"), kProbeWaitMs);
    QCOMPARE(lsofChanged.count(), 1);
    // After the first round only the slow timer drives the probes.
    QVERIFY(!sensor.fastTimer()->isActive());
    QVERIFY(sensor.slowTimer()->isActive());
    QCOMPARE(sensor.probeStep(), 0);
    const QStringList calls = m_log->calls();
    QVERIFY2(calls.contains("vcgencmd measure_temp"), qPrintable(calls.join('|')));
    QVERIFY(calls.contains("df ") && calls.contains("free ") && calls.contains("lsusb "));
}

void TestApiSensor::otherPlatformsStayIdle_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("ubuntu") << "ubuntu";
    QTest::newRow("windows") << "windows";
    QTest::newRow("android") << "android";
}

void TestApiSensor::otherPlatformsStayIdle()
{
    QFETCH(QString, platform);
    m_device->setPlatform(platform);
    for (const char *name : {"vcgencmd", "df", "lsusb", "free"})
        m_fakes->addFake(name);
    API_SENSOR sensor;
    QVERIFY(!sensor.slowTimer() && !sensor.fastTimer());
    for (const QString &text : {sensor.temp(), sensor.disk(), sensor.usb(), sensor.ram(), sensor.lsof()})
        QVERIFY(text.isEmpty());
    QVERIFY(sensor.findChildren<QProcess *>().isEmpty());
    QVERIFY(m_log->calls().isEmpty());
}

// A probe that cannot run keeps the last temperature and disk, and empties
// the USB and memory texts; the open-files count still comes.
void TestApiSensor::missingProbesKeepTheirRule()
{
    m_fakes->addScript("vcgencmd", printing("temp=47.2'C\n"));
    m_fakes->addScript("df", printing("/dev/root 100 40 60 40% /\n"));
    m_fakes->addScript("lsusb", printing("Bus 001 Device 004: ID 12d1:1506 Huawei\n"));
    m_fakes->addScript("free", printing("  total\nMem: 200 1 2 3 4 150\n"));
    FakePrograms::writeScript(m_device->systemFile("/usr/bin/lsof"), "lsof", "printf 'a\\nb\\n'\n");
    API_SENSOR sensor;
    sensor.fastTimer()->setInterval(10);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.lsof(), QString("2"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.ram(), QString("150-200"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.disk(), QString("40-100"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.usb(), QString("Huawei"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.temp(), QString("47.2"), kProbeWaitMs);

    // Second round: every probe now fails.
    for (const char *name : {"vcgencmd", "df", "lsusb", "free"})
        m_fakes->addScript(name, "echo broken; exit 1\n");
    FakePrograms::writeScript(m_device->systemFile("/usr/bin/lsof"), "lsof", "printf 'x\\n'\n");
    // A probe still running at its next turn, five ticks on, is ended: the
    // ticks leave the fake programs time to run on a busy machine.
    sensor.slowTimer()->setInterval(500);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.lsof(), QString("1"), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.usb(), QString(), kProbeWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sensor.ram(), QString(), kProbeWaitMs);
    // The temperature and disk probes of the second round have run too.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->calls().count("vcgencmd measure_temp") >= 2
                                 && m_log->calls().count("df ") >= 2,
                             kProbeWaitMs);
    auto allEnded = [&sensor] {
        const QList<QProcess *> probes = sensor.findChildren<QProcess *>();
        return !probes.isEmpty() && std::all_of(probes.cbegin(), probes.cend(), [](const QProcess *p) {
            return p->state() == QProcess::NotRunning;
        });
    };
    // No new round starts while the last probes end.
    sensor.slowTimer()->stop();
    QTRY_VERIFY_WITH_TIMEOUT(allEnded(), kProbeWaitMs);
    QCOMPARE(sensor.temp(), QString("47.2"));
    QCOMPARE(sensor.disk(), QString("40-100"));
    QCOMPARE(sensor.usb(), QString());
    QCOMPARE(sensor.ram(), QString());
}

QTEST_MAIN(TestApiSensor)
#include "tst_apisensor.moc"
