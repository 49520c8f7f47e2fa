#pragma once

#include <QByteArray>
#include <QString>

// Reading the crowd-level back end's JSON answer.
namespace affluenceanswer {

struct Level
{
    QString pourcent; // the level as a fraction of 1: 45 gives "0.45", 123 gives "1.2"
    QString count;    // people present, in decimal
    QString color;    // "couleurHexa" as sent
};

// True when the text names "affluenceTempsReelEnPourcentage" and parses as a
// JSON object; missing members read as 0 or empty.
bool read(const QByteArray &text, Level *level);

// The level text of a percentage.
QString pourcentText(int percent);

} // namespace affluenceanswer
