import QtQuick 2.15

// The pairing view: the code to type into the management web application,
// or a QR code to scan, over the start background.
Rectangle {
    id: root
    width: 1920
    height: 1080
    color: "white"

    property string urlQrCode: "qrc:/images/cadena.png"
    property string code: "----"
    property string informations: "ADRESSE IP: 0.0.0.0"
    property string serial: "NUMERO DE SERIE: XXXXX"
    // Address of the management web application (an installation setting).
    property string adresseGestion: ""

    readonly property real side: Math.min(width, height)

    onCodeChanged: console.log("ShortCode Change...")

    Image {
        anchors.fill: parent
        source: "qrc:/images/NewBackground.jpg"
        fillMode: Image.PreserveAspectCrop
    }

    Image {
        id: logo
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.side * 0.37
        height: root.side * 0.25
        fillMode: Image.PreserveAspectFit
        source: "qrc:/images/logo_talvo_quadri_blanc.png"
    }

    Column {
        anchors.centerIn: parent
        spacing: root.side * 0.02

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            font.pixelSize: root.side * 0.03
            text: qsTr("Veuillez entrer le code ci-dessous pour ajouter cet écran à votre compte.")
        }

        Text {
            objectName: "adresseLine"
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            font.pixelSize: root.side * 0.03
            visible: root.adresseGestion !== ""
            text: qsTr("Ouvrez l'application de gestion : %1").arg(root.adresseGestion)
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: root.side * 0.05

            Repeater {
                model: 4
                Rectangle {
                    width: root.side * 0.13
                    height: root.side * 0.18
                    radius: 10
                    color: "white"
                    opacity: 0.8

                    Text {
                        anchors.centerIn: parent
                        color: "#202020"
                        font.bold: true
                        font.pixelSize: parent.width * 1.5
                        text: root.code.charAt(index)
                    }
                }
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            font.pixelSize: root.side * 0.03
            text: qsTr("OU flashez le QR code ci dessous:")
        }

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.side * 0.2
            height: root.side * 0.2
            fillMode: Image.PreserveAspectFit
            source: root.urlQrCode
        }
    }

    Text {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        color: "white"
        font.pixelSize: root.side * 0.015
        text: root.informations
    }

    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        color: "white"
        font.pixelSize: root.side * 0.015
        text: root.serial
    }
}
