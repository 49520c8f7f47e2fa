#pragma once

#include "tempdatadir.h"
#include "wardel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

// Helpers shared by the service's tests.
namespace wardeltest {

// An executable shell script.
inline void writeScript(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

// The waits of machines ticked every `tickMs` (by a timer or by hand)
// instead of every second as designed: the same times, in more ticks, so
// that an awaited transfer or program that comes slowly is not given up.
inline WARDEL::WaitTicks waitTicksAt(int tickMs)
{
    const int factor = 1000 / tickMs;
    WARDEL::WaitTicks ticks;
    ticks.download *= factor;
    ticks.unpack *= factor;
    ticks.chmod *= factor;
    ticks.command *= factor;
    return ticks;
}

inline QStringList fileLines(const QString &path)
{
    const QString text = QString::fromUtf8(TempDataDir::readFile(path));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace wardeltest
