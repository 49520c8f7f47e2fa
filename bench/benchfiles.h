#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// What the benchmarks share: test files of a known size, the peak memory and
// a silent log.
namespace bench {

// The code under measure logs nothing to the console (a device does not either).
inline void silenceLogs()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// A file of `bytes` bytes in 1 MiB blocks that differ from each other; files
// with different seeds differ too.
inline bool writePatternFile(const QString &path, qint64 bytes, int seed = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed) & 0xff);
    for (qint64 i = 0; bytes > 0; ++i) {
        block[0] = char(i);
        if (seed != 0)
            block[1] = char(seed);
        const qint64 n = qMin<qint64>(bytes, block.size());
        if (f.write(block.constData(), n) != n)
            return false;
        bytes -= n;
    }
    return true;
}

// Peak resident memory of this process so far, in kB.
inline qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace bench
