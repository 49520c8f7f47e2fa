/*
 * Turns the crowd-level back end's JSON answer into the three display strings of a Level.
 */
#include "affluenceanswer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace affluenceanswer {

QString pourcentText(int percent)
{
    // Two significant digits: 5 gives "0.05", 100 gives "1", 250 gives "2.5".
    return QString::number(percent / 100.0, 'g', 2);
}

bool read(const QByteArray &text, Level *level)
{
    // A cheap text search first, so an answer without the key is refused without a JSON parse.
    if (!text.contains("affluenceTempsReelEnPourcentage"))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return false;
    const QJsonObject answer = document.object();
    level->pourcent = pourcentText(answer.value(QLatin1String("affluenceTempsReelEnPourcentage")).toInt());
    level->count = QString::number(answer.value(QLatin1String("affluenceTempsReel")).toInt());
    level->color = answer.value(QLatin1String("couleurHexa")).toString();
    return true;
}

} // namespace affluenceanswer
