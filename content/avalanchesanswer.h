#pragma once

#include <QByteArray>
#include <QString>

// Reading the avalanche-risk service's JSON answer.
namespace avalanchesanswer {

// The risk level text of METEO[0].AT_RISQUEAVAL2 (the number 3 and the string
// "3" both give "3"). False when the body is not an object holding "METEO".
bool readLevel(const QByteArray &body, QString *level);

// The pictogram of a level "1" to "5"; the maker's logo for anything else.
QString pictogram(const QString &level);

} // namespace avalanchesanswer
