import QtQuick 2.12

// The picture of a weather code; an unknown code shows the unknown-weather picture.
Item {
    id: container
    property string weatherIcon: "01d"

    readonly property var knownCodes: ["01d", "01n", "02d", "02n", "03d", "03n", "04d", "04n",
        "09d", "09n", "10d", "10n", "11d", "11n", "13d", "13n", "50d", "50n"]

    Image {
        id: img
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: container.knownCodes.indexOf(container.weatherIcon) >= 0
                ? "icons/" + container.weatherIcon + ".png" : "../icons/weather-unknown.png"
    }
}
