import QtQuick 2.12
import WeatherInfo 1.0

// A weather slide: the current conditions and four forecast slots of a postcode.
Item {
    id: window
    width: 960
    height: 540

    property string villeMeteo: ""
    property string codePostaleMeteo: ""
    property int intervalTimeRefresh: 0
    property int imageBackgroundOpacity: 1

    readonly property bool weatherValid: weatherModel.hasValidWeather

    function forecastAt(i) {
        return weatherValid && weatherModel.forecast.length > i ? weatherModel.forecast[i] : null
    }

    states: [
        State {
            name: "loading"
            when: !weatherModel.ready
            PropertyChanges { target: main; opacity: 0 }
            PropertyChanges { target: wait; opacity: 1 }
        },
        State {
            name: "ready"
            when: weatherModel.ready
            PropertyChanges { target: main; opacity: 1 }
            PropertyChanges { target: wait; opacity: 0 }
        }
    ]

    AppModel {
        id: weatherModel
        city: window.villeMeteo
        zip: window.codePostaleMeteo
        timeRefresh: window.intervalTimeRefresh
    }

    Image {
        anchors.fill: parent
        source: "icons/BackgroundWeather.jpg"
        fillMode: Image.PreserveAspectCrop
        opacity: window.imageBackgroundOpacity
    }

    Item {
        id: wait
        anchors.fill: parent
        Text {
            text: "Loading weather data..."
            anchors.centerIn: parent
            font.pointSize: 18
            color: "white"
        }
    }

    Item {
        id: main
        anchors.fill: parent
        anchors.bottomMargin: 90

        Column {
            spacing: 6
            anchors {
                fill: parent
                topMargin: 6; bottomMargin: 6; leftMargin: 6; rightMargin: 6
            }

            BigForecastIcon {
                id: current
                width: main.width - 12
                height: 2 * (main.height - 25 - 12) / 3
                weatherIcon: window.weatherValid ? weatherModel.weather.weatherIcon : "01d"
                topText: window.weatherValid ? weatherModel.weather.temperature : "??"
                bottomText: window.weatherValid ? weatherModel.weather.weatherDescription : "No weather data"
                sunrise: window.weatherValid ? weatherModel.weather.sunrise : "No data"
                sunset: window.weatherValid ? weatherModel.weather.sunset : "No data"
                pression: window.weatherValid ? weatherModel.weather.pression : "---- hPa"
                vent: window.weatherValid ? weatherModel.weather.vent : "-.- m/s"
                humidite: window.weatherValid ? weatherModel.weather.humidite : "-- %"
            }

            Row {
                id: iconRow
                spacing: 6
                width: main.width - 12
                height: (main.height - 25 - 24) / 3

                property real iconWidth: iconRow.width / 4 - 10
                property real iconHeight: iconRow.height

                Repeater {
                    model: 4
                    ForecastIcon {
                        width: iconRow.iconWidth
                        height: iconRow.iconHeight
                        topText: window.forecastAt(index) ? window.forecastAt(index).dayOfWeek : "??"
                        bottomText: window.forecastAt(index) ? window.forecastAt(index).temperature : "??/??"
                        weatherIcon: window.forecastAt(index) ? window.forecastAt(index).weatherIcon : "01d"
                    }
                }
            }
        }
    }

    Text {
        id: place
        objectName: "place"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        text: weatherModel.hasValidCity ? weatherModel.city : "Unknown location"
        color: "white"
        font.pixelSize: Math.max(1, Math.min(window.width, window.height) / 15)
    }
}
