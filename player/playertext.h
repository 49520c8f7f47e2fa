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

} // namespace playertext
