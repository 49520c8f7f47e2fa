import QtQuick 2.12

// One forecast slot: its time above, its icon, its temperatures below.
Item {
    id: slot

    property string topText: "??"
    property string bottomText: "??/??"
    property string weatherIcon: "01d"

    readonly property real side: Math.min(width, height)

    Text {
        id: top
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        text: slot.topText
        color: "white"
        font.pixelSize: Math.max(1, slot.side / 6)
    }

    WeatherIcon {
        anchors.top: top.bottom
        anchors.bottom: bottom.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: height
        weatherIcon: slot.weatherIcon
    }

    Text {
        id: bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: slot.bottomText
        color: "white"
        font.pixelSize: Math.max(1, slot.side / 6)
    }
}
