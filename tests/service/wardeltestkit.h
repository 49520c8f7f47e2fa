#pragma once

#include "tempdatadir.h"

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

inline QStringList fileLines(const QString &path)
{
    const QString text = QString::fromUtf8(TempDataDir::readFile(path));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace wardeltest
