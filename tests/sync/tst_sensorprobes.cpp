/*
 * Checks the parsers that turn recorded temperature, df, free and lsusb output into readings, and
 * a line counter that is fed text in chunks. Each readings row names a probe, gives the raw text
 * and gives the expected string, and an empty expected string means the output could not be read.
 * The counter rows show partial lines being carried across chunk boundaries.
 */
#include "sensorprobes.h"

#include <QtTest>

// Outputs recorded on Raspberry Pi devices.
namespace {

const char dfBuster[] =
    "Filesystem     1K-blocks    Used Available Use% Mounted on\n"
    "/dev/root       30479332 7324564  21870900  26% /\n"
    "devtmpfs          439400       0    439400   0% /dev\n"
    "tmpfs             472168       0    472168   0% /dev/shm\n"
    "/dev/mmcblk0p1    258095   49300    208795  20% /boot\n";

// The root filesystem appears twice here; the expected reading comes from the /dev/sda2 line
// mounted at /media/pi/rootfs, not from /dev/root.
const char dfUsbBoot[] =
    "Filesystem     1K-blocks    Used Available Use% Mounted on\n"
    "/dev/root      240233144 5123456 222842428   3% /\n"
    "/dev/sda2      240233144 5123460 222842424   3% /media/pi/rootfs\n"
    "/dev/sda1         258095   49300    208795  20% /boot\n";

// An old df puts the numbers of a long device name on the next line.
const char dfWrapped[] =
    "Filesystem           1K-blocks      Used Available Use% Mounted on\n"
    "/dev/root\n"
    "                      7621756   2253240   4981280  32% /\n";

const char freeBuster[] =
    "              total        used        free      shared  buff/cache   available\n"
    "Mem:         944268      128704      573272       12468      242292      749108\n"
    "Swap:        102396           0      102396\n";

// The procps 4 header is wider than the procps 3 one, yet the Mem line must give the same kind of
// reading.
const char freeBookworm[] =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:         3885420      273660     3265120       25756      422020     3611760\n"
    "Swap:         102396           0      102396\n";

const char lsusbModem[] =
    "Bus 001 Device 004: ID 12d1:1506 Huawei Technologies Co., Ltd. Modem/Networkcard\n"
    "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n";

const char lsusbPlain[] =
    "Bus 001 Device 003: ID 0424:ec00 Microchip Technology, Inc. (formerly SMSC) SMSC9512/9514\n"
    "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n";

} // namespace

class TestSensorProbes : public QObject
{
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
    void openFilesAreCountedAcrossChunks_data();
    void openFilesAreCountedAcrossChunks();
};

void TestSensorProbes::readings_data()
{
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");

    QTest::newRow("temperature") << "temp" << "temp=48.3'C\n" << "48.3";
    QTest::newRow("no temperature") << "temp" << "VCHI initialization failed\n" << "";
    // Disk readings are used-total in 1K blocks, e.g. 7324564 used of 30479332 gives
    // 7324564-30479332.
    QTest::newRow("disk of the SD card") << "disk" << dfBuster << "7324564-30479332";
    QTest::newRow("system on a USB disk") << "disk" << dfUsbBoot << "5123460-240233144";
    // The numbers are taken from the continuation line that follows the bare /dev/root.
    QTest::newRow("wrapped df line") << "disk" << dfWrapped << "2253240-7621756";
    QTest::newRow("no root device") << "disk" << "Filesystem 1K-blocks Used\ntmpfs 10 1\n" << "";
    // The truncated line lacks the total, so no reading is given.
    QTest::newRow("cut-off df") << "disk" << "Filesystem 1K-blocks Used\n/dev/root 3047" << "";
    // Memory readings are available-total from the Mem line, e.g. 749108 available of 944268 gives
    // 749108-944268.
    QTest::newRow("memory, procps 3") << "ram" << freeBuster << "749108-944268";
    QTest::newRow("memory, procps 4") << "ram" << freeBookworm << "3611760-3885420";
    QTest::newRow("free without its Mem line") << "ram" << "              total\n" << "";
    QTest::newRow("free failing") << "ram" << "free: cannot open /proc/meminfo\n" << "";
    // The expected value is the first word of the vendor name on the modem line.
    QTest::newRow("Huawei modem") << "usb" << lsusbModem << "Huawei";
    QTest::newRow("no modem") << "usb" << lsusbPlain << "";
}

void TestSensorProbes::readings()
{
    QFETCH(QString, probe);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QString result;
    if (probe == "temp")
        result = sensorprobes::temperature(output);
    else if (probe == "disk")
        result = sensorprobes::disk(output);
    else if (probe == "ram")
        result = sensorprobes::memory(output);
    else
        result = sensorprobes::usbModem(output);
    QCOMPARE(result, expected);
}

void TestSensorProbes::openFilesAreCountedAcrossChunks_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<qint64>("lines");

    QTest::newRow("nothing") << QList<QByteArray>{} << qint64(0);
    QTest::newRow("one line") << QList<QByteArray>{"COMMAND PID\n"} << qint64(1);
    // A final line without a newline still counts.
    QTest::newRow("last line open") << QList<QByteArray>{"a\nb"} << qint64(2);
    // The two b parts join across the chunk break into one line, and the empty chunk adds nothing,
    // so the lines are a, bb and c.
    QTest::newRow("line split between chunks") << QList<QByteArray>{"a\nb", "b\nc\n", ""} << qint64(3);
    QByteArray many;
    for (int i = 0; i < 200000; ++i)
        many += "korvo 1234 root 12u REG 179,2 4096 1 /home/ZEMBO/x\n";
    QList<QByteArray> chunks;
    for (int at = 0; at < many.size(); at += 65536)
        chunks << many.mid(at, 65536);
    QTest::newRow("200000 lines in pipe-sized chunks") << chunks << qint64(200000);
}

void TestSensorProbes::openFilesAreCountedAcrossChunks()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(qint64, lines);
    sensorprobes::LineCounter counter;
    for (const QByteArray &chunk : chunks)
        counter.add(chunk);
    QCOMPARE(counter.lines(), lines);
}

// No application object is needed, since only plain parsing functions run.
QTEST_APPLESS_MAIN(TestSensorProbes)
#include "tst_sensorprobes.moc"
