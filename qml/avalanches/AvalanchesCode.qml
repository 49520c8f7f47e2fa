import QtQuick 2.12
import AvalanchesInfo 1.0

// An avalanche slide: the pictogram of the current risk level.
Rectangle {
    id: main
    width: 192
    height: 128
    color: "transparent"
    antialiasing: false

    property string urlPath: ""
    property string imageurl: ""
    property int imageBackgroundOpacity: 1

    API_AVALANCHES {
        id: modelAvalanches
        urlAvalanches: main.urlPath
    }

    Image {
        id: picto
        objectName: "picto"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        source: modelAvalanches.Imagecode
        onSourceChanged: console.log("Chargement de la source=" + source)
    }
}
