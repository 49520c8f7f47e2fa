import QtQuick 2.15
import "clocktime.js" as ClockTime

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
    // The item whose size gives the clock's size: its parent, unless the
    // owner wraps the clock and names the area it stands for.
    property Item sizeSource: parent
    property int tailleHorloge: !sizeSource ? 0
                                            : (sizeSource.width < sizeSource.height ? sizeSource.width / 1.2
                                                                                    : sizeSource.height / 1.8)

    readonly property real h: tailleHorloge / 2

    // The time source; tests give a fixed date here.
    function currentDate() {
        return new Date()
    }

    function timeChanged() {
        ClockTime.show(clock, currentDate(), timeText, dateText)
    }

    Timer {
        interval: 1000
        running: true
        repeat: true
        triggeredOnStart: true
        onTriggered: clock.timeChanged()
    }

    ClockText {
        id: cityLabel
        y: parent.height / 2
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 0
        font.family: "Arial"
        size: 0.16 * clock.h
    }
    ClockText {
        id: timeText
        objectName: "timeText"
        anchors.centerIn: parent
        font.family: "Arial"
        size: 0.28 * clock.h
    }
    ClockText {
        id: dateText
        objectName: "dateText"
        anchors.top: timeText.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        font.family: "Arial"
        size: 0.08 * clock.h
    }
}
