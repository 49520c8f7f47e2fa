import QtQuick 2.12
import FlashQRCodeInfo 1.0

// A QR slide: the picture of urlPath over the zone's background.
Rectangle {
    id: main
    width: 192
    height: 128
    color: "transparent"
    antialiasing: false

    property string urlPath: ""
    property int imageBackgroundOpacity: 1

    API_FLASH {
        id: modelFlashLikes
        urlFlash: main.urlPath
    }

    Image {
        anchors.fill: parent
        source: "qrc:/images/NewBackground.jpg"
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: main.width
        sourceSize.height: main.height
        opacity: main.imageBackgroundOpacity
    }

    Image {
        id: imageQRcode
        width: main.width / 3
        height: main.height / 3
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        anchors.horizontalCenter: parent.horizontalCenter
        fillMode: Image.PreserveAspectFit
        cache: false // the same name is rewritten for a new URL
        source: {
            var path = modelFlashLikes.Qrcode
            if (path === "")
                return ""
            // "?" and "#" are part of the picture's name, not of the URL's syntax.
            var encoded = path.replace(/%/g, "%25").replace(/\?/g, "%3F").replace(/#/g, "%23")
            return (/^[A-Za-z]:/.test(path) ? "file:///" : "file://") + encoded
        }
    }
}
