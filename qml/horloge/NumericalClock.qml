import QtQuick 2.15

// Digital clock: the time with the date right below it.
Rectangle {
    id: clock
    anchors.fill: parent
    clip: true
    color: colorBackground

    property var colorBackground: "#000000"
    property alias city: cityLabel.text
    property real shift
    property int hours
    property int minutes
    property int seconds
    property bool night: false
    property int tailleHorloge: !parent ? 0
                                        : (parent.width < parent.height ? parent.width / 1.2 : parent.height / 1.8)

    readonly property real h: tailleHorloge / 2

    // The time source; tests give a fixed date here.
    function currentDate() {
        return new Date()
    }

    function timeChanged() {
        var date = currentDate()
        hours = date.getHours()
        night = hours < 7 || hours > 19
        minutes = date.getMinutes()
        seconds = date.getSeconds()
        timeText.text = Qt.formatTime(date, "hh:mm:ss")
        dateText.text = Qt.formatDate(date, "dddd dd MMMM yyyy")
    }

    Timer {
        interval: 1000
        running: true
        repeat: true
        triggeredOnStart: true
        onTriggered: clock.timeChanged()
    }

    Text {
        id: cityLabel
        y: parent.height / 2
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 0
        color: "white"
        font.family: "Arial"
        font.bold: true
        font.pixelSize: Math.max(1, 0.16 * clock.h)
        style: Text.Raised
        styleColor: "white"
    }
    Text {
        id: timeText
        objectName: "timeText"
        anchors.centerIn: parent
        color: "white"
        font.family: "Arial"
        font.bold: true
        font.pixelSize: Math.max(1, 0.28 * clock.h)
        style: Text.Raised
        styleColor: "white"
    }
    Text {
        id: dateText
        objectName: "dateText"
        anchors.top: timeText.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        color: "white"
        font.family: "Arial"
        font.bold: true
        font.pixelSize: Math.max(1, 0.08 * clock.h)
        style: Text.Raised
        styleColor: "white"
    }
}
