import QtQuick 2.15
import "clocktime.js" as ClockTime

// Analogue clock with the digital time and the date below the dial.
Item {
    id: clock
    anchors.fill: parent

    property int imageBackgroundOpacity: 1
    property alias city: cityLabel.text
    property real shift
    property int hours
    property int minutes
    property int seconds
    property bool night: false
    property bool internationalTime: true
    property int tailleHorloge: !parent ? 0
                                        : (parent.width < parent.height ? parent.width / 1.6 : parent.height / 1.8)

    readonly property real h: tailleHorloge / 2

    // The time source; tests give a fixed date here.
    function currentDate() {
        return new Date()
    }

    function timeChanged() {
        ClockTime.show(clock, currentDate(), timeText, dateText)
    }

    Timer {
        interval: 100
        running: true
        repeat: true
        triggeredOnStart: true
        onTriggered: clock.timeChanged()
    }

    Image {
        anchors.fill: parent
        source: "qrc:/qml/horloge/backgroundClock.jpg"
        fillMode: Image.PreserveAspectCrop
        opacity: clock.imageBackgroundOpacity
    }

    Item {
        id: dial
        width: clock.tailleHorloge
        height: clock.tailleHorloge
        anchors.centerIn: parent

        Image {
            anchors.fill: parent
            source: "qrc:/qml/horloge/clock.png"
        }
        Image {
            x: 0.925 * clock.h
            y: 0.27 * clock.h
            width: 0.15 * clock.h
            height: 0.73 * clock.h
            source: "qrc:/qml/horloge/hour.png"
            transform: Rotation {
                objectName: "hourRotation"
                origin.x: 0.075 * clock.h
                origin.y: 0.73 * clock.h
                angle: clock.hours * 30 + clock.minutes * 0.5
                Behavior on angle {
                    SpringAnimation { spring: 2; damping: 0.2; modulus: 360 }
                }
            }
        }
        Image {
            x: 0.935 * clock.h
            y: 0.17 * clock.h
            width: 0.13 * clock.h
            height: 0.83 * clock.h
            source: "qrc:/qml/horloge/minute.png"
            transform: Rotation {
                objectName: "minuteRotation"
                origin.x: 0.065 * clock.h
                origin.y: 0.83 * clock.h
                angle: clock.minutes * 6
                Behavior on angle {
                    SpringAnimation { spring: 2; damping: 0.2; modulus: 360 }
                }
            }
        }
        Image {
            x: 0.975 * clock.h
            y: 0.22 * clock.h
            width: 0.05 * clock.h
            height: 0.80 * clock.h
            source: "qrc:/qml/horloge/second.png"
            transform: Rotation {
                objectName: "secondRotation"
                origin.x: 0.025 * clock.h
                origin.y: 0.80 * clock.h
                angle: clock.seconds * 6
                Behavior on angle {
                    SpringAnimation { spring: 2; damping: 0.2; modulus: 360 }
                }
            }
        }
        Image {
            anchors.centerIn: parent
            width: 0.20 * clock.h
            height: 0.20 * clock.h
            source: "qrc:/qml/horloge/center.png"
        }
    }

    ClockText {
        id: cityLabel
        anchors.top: dial.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 0
        font.family: "Helvetica"
        size: 0.16 * clock.h
    }
    ClockText {
        id: timeText
        objectName: "timeText"
        anchors.top: cityLabel.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        font.family: "Helvetica"
        size: 0.30 * clock.h
    }
    ClockText {
        id: dateText
        objectName: "dateText"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        font.family: "Helvetica"
        size: 0.16 * clock.h
    }
}
