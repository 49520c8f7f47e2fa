import QtQuick 2.12
import SolvaneInfo 1.0

// The customer's loyalty ticket, drawn as a white receipt over zone 1.
Rectangle {
    id: root
    width: 317
    height: 600
    color: "white"

    property string jsonPath: ""
    property string ticketTypeMode: ""
    property bool ready: false
    property int readyJson: 0

    // 0: savings bar; 1: amount bar; 2: amount bar with the club logo.
    property int totalsMode: 1
    property int economicsTitleSize: 13
    readonly property string fontName: "TradeGothic LT"
    readonly property bool showQrCode: modelSolvane.pathQrCode !== ""

    API_SOLVANE {
        id: modelSolvane
        jsonpath: root.jsonPath
        ticketMode: root.ticketTypeMode

        onReadyChanged: {
            root.ready = modelSolvane.ready
            root.readyJson = root.readyJson + 1
        }
        onEconomicsChanged: {
            if (modelSolvane.economics !== "")
                root.totalsMode = 0
            else
                root.totalsMode = modelSolvane.cardNumber === "" ? 1 : 2
        }
        onTitreEconomicsChanged: {
            var length = modelSolvane.titreEconomics.length
            root.economicsTitleSize = length > 50 ? 11 : (length >= 46 ? 12 : 13)
        }
        onArticlesChanged: {
            articlesArea.contentY = 0
            articlesAreaTall.contentY = 0
            scrollToEnd.restart()
        }
    }

    Timer {
        id: scrollToEnd
        interval: 500
        onTriggered: {
            var areas = [articlesArea, articlesAreaTall]
            for (var i = 0; i < areas.length; ++i) {
                if (areas[i].contentHeight > areas[i].height)
                    areas[i].contentY = areas[i].contentHeight - areas[i].height
            }
        }
    }

    Image {
        id: logo
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        height: modelSolvane.pathLogo !== "" ? parent.height / 8 : 0
        fillMode: Image.PreserveAspectFit
        source: modelSolvane.pathLogo
    }

    Rectangle {
        id: titleBar
        anchors.top: logo.bottom
        width: parent.width
        height: 40
        color: "#010101"
        Text {
            anchors.centerIn: parent
            text: qsTr("MES ACHATS")
            textFormat: Text.PlainText
            color: "white"
            font.family: root.fontName
            font.pointSize: 20
        }
    }

    Item {
        id: qrArea
        visible: root.showQrCode
        anchors.top: titleBar.bottom
        anchors.bottom: root.totalsMode === 0 ? savingsBar.top : amountBar.top
        width: parent.width
        Text {
            id: thanks
            anchors.top: parent.top
            anchors.topMargin: 50
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("MERCI ET A BIENTOT")
            textFormat: Text.PlainText
            font.family: root.fontName
            font.pointSize: 20
        }
        Image {
            anchors.top: thanks.bottom
            anchors.bottom: parent.bottom
            anchors.margins: 10
            width: parent.width
            fillMode: Image.PreserveAspectFit
            cache: false
            source: modelSolvane.pathQrCode
        }
    }

    Flickable {
        id: articlesArea
        visible: !root.showQrCode && root.totalsMode === 0
        anchors.top: titleBar.bottom
        anchors.bottom: savingsBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 5
        clip: true
        contentWidth: articlesText.width
        contentHeight: articlesText.height
        Text {
            id: articlesText
            text: modelSolvane.articles
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            lineHeight: 1.2
            color: "black"
            font.family: root.fontName
            font.pointSize: 12
        }
    }

    Flickable {
        id: articlesAreaTall
        visible: !root.showQrCode && root.totalsMode !== 0
        anchors.top: titleBar.bottom
        anchors.bottom: amountBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 5
        clip: true
        contentWidth: articlesTextTall.width
        contentHeight: articlesTextTall.height
        Text {
            id: articlesTextTall
            text: modelSolvane.articles
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            lineHeight: 1.2
            color: "black"
            font.family: root.fontName
            font.pointSize: 12
        }
    }

    Column {
        id: savingsBar
        visible: root.totalsMode === 0
        anchors.bottom: parent.bottom
        width: parent.width
        height: 150

        Rectangle {
            width: parent.width
            height: 50
            color: "#010101"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelSolvane.titreTotal
                textFormat: Text.PlainText
                color: "white"
                font.family: root.fontName
                font.pointSize: 15
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelSolvane.total
                textFormat: Text.RichText
                color: "white"
                font.family: root.fontName
                font.pointSize: 18
                font.bold: true
            }
        }
        Rectangle {
            width: parent.width
            height: 50
            color: "white"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelSolvane.titreEconomics
                textFormat: Text.PlainText
                color: "#d13b40"
                font.family: root.fontName
                font.pointSize: root.economicsTitleSize
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelSolvane.economics
                textFormat: Text.RichText
                color: "#d13b40"
                font.family: root.fontName
                font.pointSize: 18
                font.bold: true
            }
        }
        Rectangle {
            width: parent.width
            height: 50
            color: "#d13b40"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelSolvane.titreTotalClub
                textFormat: Text.PlainText
                color: "white"
                font.family: root.fontName
                font.pointSize: 15
            }
            Image {
                anchors.centerIn: parent
                height: parent.height
                fillMode: Image.PreserveAspectFit
                source: "qrc:/images/Distributeur/Club_100x50.png"
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelSolvane.totalClub
                textFormat: Text.RichText
                color: "white"
                font.family: root.fontName
                font.pointSize: 18
                font.bold: true
            }
        }
    }

    Rectangle {
        id: amountBar
        visible: root.totalsMode !== 0
        anchors.bottom: parent.bottom
        width: parent.width
        height: 50
        color: "#d13b40"
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: modelSolvane.titreTotalClub
            textFormat: Text.PlainText
            color: "white"
            font.family: root.fontName
            font.pointSize: 15
        }
        Image {
            visible: root.totalsMode === 2
            anchors.centerIn: parent
            height: parent.height
            fillMode: Image.PreserveAspectFit
            source: root.totalsMode === 2 ? "qrc:/images/Distributeur/Club_100x50.png" : ""
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: modelSolvane.totalClub
            textFormat: Text.RichText
            color: "white"
            font.family: root.fontName
            font.pointSize: 18
            font.bold: true
        }
    }
}
