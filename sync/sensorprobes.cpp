/*
 * Pulls single values out of probe outputs with plain string searches and a line regex, and counts
 * the lines of streamed output without keeping it.
 */
#include "sensorprobes.h"

#include <QRegularExpression>
#include <QStringList>

namespace sensorprobes {

namespace {

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// "used-total" from the fields that follow the device name (a wrapped df
// line puts them on the next line, which the split crosses).
QString diskOf(const QString &output, const QString &device)
{
    const int at = output.indexOf(device);
    if (at < 0)
        return QString();
    // df gives the total and then the used blocks. For example, "/dev/root 30408284 8123456 …"
    // gives "8123456-30408284". Only 200 characters after the name are read.
    const QStringList fields = output.mid(at + device.size(), 200).simplified().split(QLatin1Char(' '));
    if (fields.size() < 2 || !isNumber(fields.at(0)) || !isNumber(fields.at(1)))
        return QString();
    // Converting through toLongLong and back makes the numbers plain decimal text.
    return QString::number(fields.at(1).toLongLong()) + QLatin1Char('-') + QString::number(fields.at(0).toLongLong());
}

} // namespace

QString temperature(const QString &output)
{
    const int at = output.indexOf(QLatin1String("temp="));
    // Fewer than four characters come back when the output ends sooner.
    return at < 0 ? QString() : output.mid(at + 5, 4);
}

QString disk(const QString &output)
{
    const QString sda = diskOf(output, QStringLiteral("/dev/sda2"));
    return sda.isEmpty() ? diskOf(output, QStringLiteral("/dev/root")) : sda;
}

QString memory(const QString &output)
{
    if (!output.contains(QLatin1String("total")))
        return QString();
    static const QRegularExpression memLine(QStringLiteral("^Mem:(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = memLine.match(output);
    if (!match.hasMatch())
        return QString();
    const QStringList fields = match.captured(1).simplified().split(QLatin1Char(' '));
    // For example, "Mem: 3884 512 2100 20 1270 3100" gives "3100-3884".
    if (fields.size() < 2 || !isNumber(fields.first()) || !isNumber(fields.last()))
        return QString();
    return QString::number(fields.last().toLongLong()) + QLatin1Char('-') + QString::number(fields.first().toLongLong());
}

QString usbModem(const QString &output)
{
    return output.contains(QLatin1String("Huawei")) ? QStringLiteral("Huawei") : QString();
}

void LineCounter::add(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    // Line ends are counted chunk by chunk, so a line split across chunks is counted once, by the
    // chunk that ends it.
    m_newlines += chunk.count('\n');
    // For example, "a\nb" followed by "c\n" leaves 2 line ends and no open line, so lines() gives
    // 2.
    m_openLine = !chunk.endsWith('\n');
}

} // namespace sensorprobes
