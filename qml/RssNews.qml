import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.XmlListModel 2.0
import "content"

// One news feed in a zone: one item at a time, the highlight walks down
// through the items and back up, then the file is read again.
Rectangle {
    id: window
    width: 400
    height: 400
    color: "transparent"

    property string playSourceRss: ""
    property int playDelayRss: 0
    property bool runningTime: true
    property bool playOrientationHorizontal: false
    property int imageBackgroundOpacity: 1
    property bool loading: feedModel.status === XmlListModel.Loading
    property bool isPortrait: Screen.primaryOrientation === Qt.PortraitOrientation
    property var tailleModel: 0
    property int increnement: 0
    property bool monter: false
    // Wait before reading the file again after a failed or empty load.
    property int delaiRelecture: 10000

    // The time source of the item ages; tests give a fixed date here.
    function now() {
        return new Date()
    }

    function reload() {
        feedModel.reload()
    }

    onPlaySourceRssChanged: {
        console.log("RSS->onPlaySourceRssChanged: " + playSourceRss)
        relecture.stop()
        feedModel.reload()
    }

    onLoadingChanged: {
        time.stop()
        console.log("RSS->Erreur du Modele=" + feedModel.errorString())
        if (feedModel.status === XmlListModel.Ready) {
            list.positionViewAtBeginning()
            monter = false
            increnement = 0
            time.start()
            tailleModel = feedModel.count
            list.orientation = playOrientationHorizontal ? ListView.Horizontal : ListView.Vertical
            // The reader may not have written the file yet: look again later.
            if (feedModel.count === 0 && playSourceRss !== "")
                relecture.restart()
        } else if (feedModel.status === XmlListModel.Error) {
            console.log("RSS->Erreur on Loading FAILED!!!!!!!!!!!!!!!!!!!! " + feedModel.errorString())
            console.log("RSS->On refait un reload!!!!!!!!!!!!!!!!!!!!")
            // Not at once: a file that stays unreadable would reload without end.
            relecture.restart()
        } else {
            console.log("RSS->LOADING IN PROGRESS: " + feedModel.progress + " query" + feedModel.query)
        }
    }

    function step() {
        if (list.count <= 0)
            return
        if (increnement < tailleModel - 1 && !monter) {
            list.currentIndex = increnement
            increnement = increnement + 1
            list.incrementCurrentIndex()
        } else if (increnement === 0 && monter) {
            feedModel.reload()
        } else {
            monter = true
            list.currentIndex = increnement
            if (increnement > 0)
                increnement = increnement - 1
            list.decrementCurrentIndex()
        }
    }

    Timer {
        id: time
        objectName: "stepTimer"
        interval: window.playDelayRss
        repeat: true
        running: window.runningTime
        onTriggered: window.step()
    }

    Timer {
        id: relecture
        interval: window.delaiRelecture
        onTriggered: feedModel.reload()
    }

    XmlListModel {
        id: feedModel
        objectName: "feedModel"
        source: window.playSourceRss
        query: "/rss/channel/item"
        namespaceDeclarations: "declare namespace media = 'http://search.yahoo.com/mrss/';"
                               + "declare namespace atom = 'http://www.w3.org/2005/Atom';"
        XmlRole { name: "title"; query: "title/string()"; isKey: true }
        // Links of the description are left out.
        XmlRole { name: "description"; query: "fn:replace(description/string(), '\\&lt;a href=.*\\/a\\&gt;', '')" }
        XmlRole { name: "image"; query: "enclosure/@url/string()" }
        XmlRole { name: "pubDate"; query: "pubDate/string()" }
    }

    XmlListModel {
        id: feedSource
        source: window.playSourceRss
        query: "/rss/channel"
        namespaceDeclarations: "declare namespace media = 'http://search.yahoo.com/mrss/';"
                               + "declare namespace atom = 'http://www.w3.org/2005/Atom';"
        XmlRole { name: "image"; query: "image/url/string()" }
    }

    Image {
        anchors.fill: parent
        source: "content/images/BackgroundRSS.jpg"
        fillMode: Image.PreserveAspectCrop
        opacity: window.imageBackgroundOpacity
    }

    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: feedModel
        clip: true
        focus: false
        interactive: false
        delegate: NewsDelegate {
            clock: window
        }
        highlight: Rectangle {
            radius: 1
            border.color: "black"
            border.width: 1
            color: "black"
            opacity: 0.7
        }
        highlightFollowsCurrentItem: true
        footer: Text {
            text: qsTr("Chargement en cours...")
            font.pixelSize: 14
            color: "white"
        }
        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 1000 }
            NumberAnimation { property: "scale"; from: 0; to: 1; duration: 1000 }
        }
        displaced: Transition {
            NumberAnimation { properties: "x,y"; duration: 5000; easing.type: Easing.OutBounce }
        }
    }

    ListView {
        id: listSource
        x: 0
        y: 0
        width: 0
        height: 0
        clip: window.isPortrait
        interactive: false
        model: feedSource
        delegate: Column {
            height: 200
            Image {
                width: 100
                height: 100
                source: image
                fillMode: Image.PreserveAspectFit
                clip: false
            }
        }
    }

    ScrollBar {
        scrollArea: list
        width: 8
        anchors.right: window.right
        anchors.top: window.top
        anchors.bottom: window.bottom
    }
}
