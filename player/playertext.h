#pragma once

#include <QDebug>
#include <QString>

// Small text rules shared by the player's files.
namespace playertext {

// Empty or the settings files' "NULL": no value.
inline bool isNone(const QString &value)
{
    return value.isEmpty() || value == QLatin1String("NULL");
}

inline void log(const QString &text)
{
    qDebug().noquote() << text;
}

// A file name made from an address: scheme, "www." and dots removed, "/" and
// ":" turned into "-", "&", "?" and "=" removed.
inline QString flatNameFromUrl(const QString &url)
{
    QString name = url;
    name.remove(QStringLiteral("http://"));
    name.remove(QStringLiteral("https://"));
    name.remove(QStringLiteral("www."));
    name.remove(QLatin1Char('.'));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    name.remove(QLatin1Char('&'));
    name.remove(QLatin1Char('?'));
    name.remove(QLatin1Char('='));
    return name;
}

} // namespace playertext
