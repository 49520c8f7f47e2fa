import QtQuick 2.15

// One news item filling the whole view: picture, title, age and text, stacked
// or side by side according to the view's shape.
Column {
    id: delegate
    width: delegate.ListView.view ? delegate.ListView.view.width : 0
    height: delegate.ListView.view ? delegate.ListView.view.height : 0
    spacing: 5

    // The owner of the time source (a view with a now() function).
    property var clock: null

    readonly property real viewWidth: width
    readonly property real viewHeight: height
    property real titleSize: 26
    property real descriptionSize: 16
    property real dateSize: 14
    property real pictureWidth: viewWidth / 2
    property string dateText: ""
    // "band", "landscape" or "portrait", chosen with the date text.
    property string shape: ""

    function currentDate() {
        return clock && clock.now ? clock.now() : new Date()
    }

    function ageText(published) {
        var parts = published.replace(",", "").split(" ")
        if (parts.length > 6)
            return published
        var text = [parts[0], parts[2], parts[1], parts[3], parts[4], "GMT" + parts[5]].join(" ")
        var date = new Date(text)
        if (isNaN(date.getTime()))
            return published
        var minutes = Math.floor((currentDate().getTime() - date.getTime()) / 60000)
        if (minutes < 2)
            return qsTr("Maintenant")
        if (minutes < 60)
            return qsTr("il y a ") + minutes + " " + qsTr("minutes")
        if (minutes < 120)
            return qsTr("Il y a 1 heure")
        if (minutes < 1440)
            return qsTr("Il y a ") + Math.floor(minutes / 60) + " " + qsTr("heures")
        return date.toLocaleDateString(Qt.locale(), Locale.ShortFormat)
    }

    function chooseLayout() {
        stacked.visible = false
        sideBySide.visible = false
        var w = viewWidth, h = viewHeight
        if (w > h * 6) {
            shape = "band"
            titleSize = h / 5; descriptionSize = h / 10; dateSize = h / 20; pictureWidth = w / 2
            sideBySide.visible = true
        } else if (h < w) {
            shape = "landscape"
            titleSize = h / 20; descriptionSize = h / 30; dateSize = h / 45; pictureWidth = w / 2
            stacked.visible = true
        } else {
            shape = "portrait"
            titleSize = h / 30; descriptionSize = h / 40; dateSize = h / 55; pictureWidth = w
            stacked.visible = true
        }
    }

    function refresh() {
        dateText = ageText(String(pubDate))
        chooseLayout()
    }

    Component.onCompleted: refresh()

    Grid {
        id: stacked
        objectName: "stacked"
        columns: 1
        visible: false
        width: delegate.viewWidth

        Column {
            width: delegate.viewWidth
            Item { width: 4; height: Math.max(0, delegate.titleSize / 4) }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: delegate.pictureWidth
                height: delegate.viewHeight / 2
                source: image
                fillMode: Image.PreserveAspectCrop
                clip: false
            }
        }
        Column {
            width: delegate.viewWidth
            Text {
                width: delegate.viewWidth
                text: title
                color: "#0080ff"
                font.bold: true
                font.pixelSize: Math.max(1, delegate.titleSize)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1
            }
            Text {
                width: delegate.viewWidth
                text: delegate.dateText
                color: "#888888"
                font.italic: true
                font.pixelSize: Math.max(1, delegate.dateSize)
                textFormat: Text.RichText
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: delegate.viewWidth
                text: description
                color: "#ffffff"
                font.pixelSize: Math.max(1, delegate.descriptionSize)
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    Grid {
        id: sideBySide
        objectName: "sideBySide"
        columns: 2
        visible: false
        verticalItemAlignment: Grid.AlignVCenter

        Image {
            width: delegate.pictureWidth
            height: delegate.viewHeight
            source: image
            fillMode: Image.PreserveAspectCrop
        }
        Column {
            Text {
                width: delegate.viewWidth / 2 - 20
                text: title
                color: "#0080ff"
                font.bold: true
                font.pixelSize: Math.max(1, delegate.titleSize)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1
            }
            Text {
                width: delegate.viewWidth / 2
                text: delegate.dateText
                color: "#888888"
                font.italic: true
                font.pixelSize: Math.max(1, delegate.dateSize)
                textFormat: Text.RichText
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: delegate.viewWidth / 2 - 20
                text: description
                color: "#ffffff"
                font.pixelSize: Math.max(1, delegate.descriptionSize)
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
