#pragma once

#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

// Helpers shared by the service's tests.
namespace wardeltest {

// Messages of the code under test, kept for the checks instead of printed.
inline QStringList &logged()
{
    static QStringList lines;
    return lines;
}

inline void catchMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged() << message;
}

inline bool anyLogged(const QString &fragment)
{
    for (const QString &line : qAsConst(logged())) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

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

inline QStringList fileLines(const QString &path)
{
    const QString text = QString::fromUtf8(TempDataDir::readFile(path));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace wardeltest
