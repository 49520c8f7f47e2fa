/*
 * Reads the avalanche risk level from the service's JSON answer and maps it to the pictogram that
 * shows it.
 */
#include "avalanchesanswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace avalanchesanswer {

bool readLevel(const QByteArray &body, QString *level)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !document.object().contains(QLatin1String("METEO")))
        return false;
    // An empty or missing METEO array gives an empty object, so the level becomes empty text while
    // the call still returns true.
    const QJsonObject first = document.object().value(QLatin1String("METEO")).toArray().at(0).toObject();
    *level = first.value(QLatin1String("AT_RISQUEAVAL2")).toVariant().toString();
    return true;
}

QString pictogram(const QString &level)
{
    static const QStringList levels = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                       QStringLiteral("4"), QStringLiteral("5")};
    // The match is on exact text, so " 3" or "3.0" falls through to the logo.
    if (levels.contains(level))
        return QStringLiteral("qrc:/Avalanches/picto-avalanches_%1.jpg").arg(level);
    return QStringLiteral("qrc:/images/Logo-Talvo-SoftPink.png");
}

} // namespace avalanchesanswer
