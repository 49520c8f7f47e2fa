#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class WeatherData;

// Reading the weather service's JSON answers into display texts.
namespace weatheranswer {

// Kelvin to whole Celsius, halves rounded up, with a degree sign: 300.15 gives "27°".
QString temperatureText(double kelvin);

// Fills `now` from a current-weather answer. False, and `now` untouched, when
// the body is not a JSON object.
bool readCurrent(const QByteArray &body, WeatherData *now);

// One parentless record per forecast slot after the first. `warning` is set
// when "list" is not an array of exactly five slots.
QList<WeatherData *> readForecast(const QByteArray &body, bool *warning);

} // namespace weatheranswer
