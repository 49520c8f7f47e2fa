import QtQuick 2.12

// The current weather: large icon, temperature, description and a column of details.
Item {
    id: current

    property string topText: "??"
    property string bottomText: "No weather data"
    property string weatherIcon: "01d"
    property string sunrise: "No data"
    property string sunset: "No data"
    property string pression: "---- hPa"
    property string vent: "-.- m/s"
    property string humidite: "-- %"

    readonly property real side: Math.min(width, height)

    Text {
        id: dayText
        anchors.top: parent.top
        anchors.left: parent.left
        horizontalAlignment: Text.AlignLeft
        text: current.topText
        color: "white"
        font.pixelSize: Math.max(1, current.side / 4)
    }

    WeatherIcon {
        id: icon
        weatherIcon: current.weatherIcon
        anchors.centerIn: parent
        width: current.side * 0.6
        height: width
    }

    Text {
        id: description
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: current.bottomText
        color: "white"
        font.pixelSize: Math.max(1, current.side / 8)
        wrapMode: Text.WordWrap
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
    }

    Column {
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 6
        Repeater {
            model: [current.sunrise, current.sunset, current.pression, current.vent, current.humidite]
            Text {
                text: modelData
                color: "white"
                font.pixelSize: Math.max(1, current.side / 20)
            }
        }
    }
}
