import QtQuick 2.15
import CountDownInfo 1.0

// Time left until the slide's end, over the clock background.
Rectangle {
    id: countdown
    width: 960
    height: 540
    color: "transparent"

    property string countdown_dateDebut: ""
    property string countdown_heureDebut: ""
    property string countdown_dateFin: ""
    property string countdown_heureFin: ""
    property int imageBackgroundOpacity: 1

    function start() {
        countdownModel.start()
    }

    API_COUNTDOWN {
        id: countdownModel
        objectName: "countdownModel"
        dateDebut: countdown.countdown_dateDebut
        heureDebut: countdown.countdown_heureDebut
        dateFin: countdown.countdown_dateFin
        heureFin: countdown.countdown_heureFin
        onReadyChanged: console.log("CountDown Change ready")
    }

    Image {
        anchors.fill: parent
        source: "qrc:/qml/horloge/backgroundClock.jpg"
        fillMode: Image.PreserveAspectCrop
        opacity: countdown.imageBackgroundOpacity
    }

    Text {
        objectName: "countDownText"
        anchors.fill: parent
        anchors.leftMargin: 50
        anchors.rightMargin: 50
        text: countdownModel.countDown
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        font.pointSize: Math.max(100, countdown.width)
        minimumPointSize: 100
    }
}
