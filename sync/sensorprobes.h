#pragma once

#include <QByteArray>
#include <QString>

// Readers of the system probes' outputs. Each answers an empty text when the
// output does not hold what it looks for; the caller decides whether an
// earlier reading then stays.
namespace sensorprobes {

// "vcgencmd measure_temp": the four characters after "temp=" ("48.3").
QString temperature(const QString &output);

// "df": used and total 1K blocks of the root file system, "used-total".
// "/dev/sda2" (a system on a USB disk) wins over "/dev/root". The numbers
// are read as the first two fields after the device name: df sizes its
// columns to their contents, so fixed character positions would cut them.
QString disk(const QString &output);

// "free": available and total memory of the "Mem:" line, "available-total"
// (the last and the first number of that line). Column widths differ
// between versions of free, so the line is read by fields.
QString memory(const QString &output);

// "lsusb": "Huawei" when a device of that vendor is listed.
QString usbModem(const QString &output);

// Counts the lines of an output that arrives in chunks, without keeping it.
class LineCounter
{
public:
    void add(const QByteArray &chunk);
    // Lines seen so far; a last line without its line end counts too.
    qint64 lines() const { return m_newlines + (m_openLine ? 1 : 0); }
    void clear() { *this = LineCounter(); }

private:
    qint64 m_newlines = 0;
    bool m_openLine = false;
};

} // namespace sensorprobes
