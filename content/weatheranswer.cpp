/*
 * Reads the weather service's JSON into WeatherData texts. The current answer fills an existing
 * record, and the forecast creates new records that the caller owns. Every number that is later
 * cast to an integer first passes numberIn, so an out-of-range value becomes 0. In readCurrent, a
 * section missing from the answer leaves its fields as they were.
 */
#include "weatheranswer.h"

#include "weatherdata.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace weatheranswer {

namespace {

// Numbers outside these ranges are garbage from the service: they count as
// absent (0), and never reach an integer cast they would overflow.
constexpr double kMaxKelvin = 1000.0;
constexpr double kMaxSecondsSinceEpoch = 253402300799.0; // 9999-12-31 23:59:59 UTC

double numberIn(double number, double low, double high)
{
    // The bounds are inclusive. A NaN fails both comparisons and also gives 0.
    return number >= low && number <= high ? number : 0.0;
}

QString localTime(const QJsonValue &secondsSinceEpoch, const QString &format)
{
    // An absent value reads as 0, which is the epoch start shown in the system's local time.
    const auto seconds = static_cast<qint64>(numberIn(secondsSinceEpoch.toDouble(), 0.0, kMaxSecondsSinceEpoch));
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), format);
}

} // namespace

QString temperatureText(double kelvin)
{
    // The service gives hundredths: snap away the binary noise of the
    // subtraction so that an exact half still rounds up.
    const double celsius = std::round((numberIn(kelvin, 0.0, kMaxKelvin) - 273.15) * 1e6) / 1e6;
    // Adding 0.5 and then flooring rounds halves up, negatives included. 273.65 K gives 1°, and an
    // absent 0 K gives -273.15 + 0.5 = -272.65, which floors to -273°.
    return QString::number(static_cast<long long>(std::floor(celsius + 0.5))) + QChar(0x00B0);
}

bool readCurrent(const QByteArray &body, WeatherData *now)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonObject answer = document.object();
    if (answer.contains(QLatin1String("weather"))) {
        // An empty "weather" array gives an empty object at index 0, so the description and icon
        // become empty strings.
        const QJsonObject first = answer.value(QLatin1String("weather")).toArray().at(0).toObject();
        now->setWeatherDescription(first.value(QLatin1String("description")).toString());
        now->setWeatherIcon(first.value(QLatin1String("icon")).toString());
    }
    if (answer.contains(QLatin1String("main"))) {
        const QJsonObject main = answer.value(QLatin1String("main")).toObject();
        now->setTemperature(temperatureText(main.value(QLatin1String("temp")).toDouble()));
        // An absent humidity or pressure reads as 0, as in "0 %".
        now->setHumidite(QString::number(main.value(QLatin1String("humidity")).toInt()) + QLatin1String(" %"));
        now->setPression(QString::number(main.value(QLatin1String("pressure")).toInt()) + QLatin1String(" hPa"));
    }
    if (answer.contains(QLatin1String("sys"))) {
        const QJsonObject sys = answer.value(QLatin1String("sys")).toObject();
        const QString format = QStringLiteral("hh:mm:ss");
        now->setSunrise(localTime(sys.value(QLatin1String("sunrise")), format));
        now->setSunset(localTime(sys.value(QLatin1String("sunset")), format));
    }
    if (answer.contains(QLatin1String("wind"))) {
        const double speed = answer.value(QLatin1String("wind")).toObject().value(QLatin1String("speed")).toDouble();
        // The speed gets one decimal: 3.46 shows as "3.5 m/s".
        now->setVent(QString::number(speed, 'f', 1) + QLatin1String(" m/s"));
    }
    return true;
}

QList<WeatherData *> readForecast(const QByteArray &body, bool *warning)
{
    // A body that is not an object gives an empty "list", so warning is set and no records are
    // returned.
    const QJsonValue list = QJsonDocument::fromJson(body).object().value(QLatin1String("list"));
    const QJsonArray entries = list.toArray();
    *warning = !list.isArray() || entries.size() != 5;

    QList<WeatherData *> records;
    // Index 0 is skipped: five slots give four records, and each record is allocated here without
    // a parent.
    for (int i = 1; i < entries.size(); ++i) {
        const QJsonObject slot = entries.at(i).toObject();
        const QJsonObject main = slot.value(QLatin1String("main")).toObject();
        auto *record = new WeatherData;
        record->setTemperature(temperatureText(main.value(QLatin1String("temp_min")).toDouble()) + QLatin1Char('/')
                               + temperatureText(main.value(QLatin1String("temp_max")).toDouble()));
        // "ddd(hh:mm)" pairs the abbreviated weekday of the slot's time with its local hour, using
        // the system locale.
        record->setDayOfWeek(localTime(slot.value(QLatin1String("dt")), QStringLiteral("ddd(hh:mm)")));
        record->setWeatherIcon(slot.value(QLatin1String("weather")).toArray().at(0).toObject()
                                   .value(QLatin1String("icon")).toString());
        records.append(record);
    }
    return records;
}

} // namespace weatheranswer
