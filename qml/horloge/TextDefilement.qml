import QtQuick 2.15

// One line of text scrolling from right to left, for ever.
Rectangle {
    id: banner
    anchors.fill: parent
    clip: true
    color: textBackgroundColor

    property string textDefilement: "BIENVENUE CHEZ TALVO"
    property string textColor: "#FFFFFF"
    property string textBackgroundColor: "#000000"

    Text {
        id: line
        objectName: "textLine"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        verticalAlignment: Text.AlignVCenter
        text: banner.textDefilement
        color: banner.textColor
        font.family: "Arial"
        font.bold: true
        font.pixelSize: Math.max(1, banner.width > 2 * banner.height ? banner.height / 2 : banner.height / 4)
        style: Text.Sunken
        styleColor: "white"
    }

    NumberAnimation {
        id: scroll
        target: line
        property: "x"
        duration: 25000
        easing.type: Easing.Linear
        loops: Animation.Infinite
    }

    // A run takes its ends when it starts: from the right edge until the
    // whole line has left on the left. Later, once the sizes have settled.
    function restartScroll() {
        scroll.from = banner.width
        scroll.to = -line.width
        scroll.restart()
    }

    onTextDefilementChanged: Qt.callLater(restartScroll)
    // A new zone size or font size makes a new run too.
    onWidthChanged: Qt.callLater(restartScroll)
    onHeightChanged: Qt.callLater(restartScroll)
    Component.onCompleted: Qt.callLater(restartScroll)
}
