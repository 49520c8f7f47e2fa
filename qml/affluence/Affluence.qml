import QtQuick 2.12
import QtQuick.Controls 2.12
import AffluenceInfo 1.0

// A crowd-level slide: the level as a bar and the people present as a figure.
Rectangle {
    id: main
    width: 1080
    height: 1920
    color: "transparent"

    property string affluence_idgroup: ""

    API_AFFLUENCE {
        id: modelAffluence
        idGroup: main.affluence_idgroup
        onReadyChanged: console.log("Affluence Change ready")
        onPourcentAffluenceChanged: bar.value = parseFloat(modelAffluence.pourcentAffluence) || 0
    }

    ProgressBar {
        id: bar
        objectName: "bar"
        anchors.fill: parent
        from: 0
        to: 1
        value: 0
    }

    Rectangle {
        width: 500
        height: 300
        color: "black"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 90
        anchors.horizontalCenter: parent.horizontalCenter

        Text {
            objectName: "figure"
            anchors.centerIn: parent
            text: modelAffluence.textAffluence
            color: "white"
            font.pointSize: 100
        }
    }
}
