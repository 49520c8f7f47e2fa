import QtQuick 2.15

// A thin bar showing where the visible part of a list view lies.
Item {
    id: scrollBar
    opacity: 0

    property Flickable scrollArea
    property int orientation: Qt.Vertical

    readonly property bool vertical: orientation === Qt.Vertical
    readonly property real length: vertical ? height : width

    function position() {
        if (!scrollArea)
            return 2
        var ny = (vertical ? scrollArea.visibleArea.yPosition : scrollArea.visibleArea.xPosition) * length
        return ny > 2 ? ny : 2
    }

    function size() {
        if (!scrollArea)
            return 0
        var ratio = vertical ? scrollArea.visibleArea.heightRatio : scrollArea.visibleArea.widthRatio
        var nh = ratio * length
        var ny = (vertical ? scrollArea.visibleArea.yPosition : scrollArea.visibleArea.xPosition) * length
        if (ny > 3) {
            var t = Math.ceil(length - 3 - ny)
            return nh > t ? t : nh
        }
        return nh + ny
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.3
    }

    BorderImage {
        source: "images/scrollbar.png"
        border { left: 1; right: 1; top: 1; bottom: 1 }
        x: scrollBar.vertical ? 2 : scrollBar.position()
        width: scrollBar.vertical ? scrollBar.width - 4 : scrollBar.size()
        y: scrollBar.vertical ? scrollBar.position() : 2
        height: scrollBar.vertical ? scrollBar.size() : scrollBar.height - 4
    }

    states: State {
        name: "visible"
        when: scrollBar.scrollArea && (scrollBar.vertical ? scrollBar.scrollArea.movingVertically
                                                          : scrollBar.scrollArea.movingHorizontally)
        PropertyChanges { target: scrollBar; opacity: 1.0 }
    }

    transitions: Transition {
        from: "visible"
        to: ""
        NumberAnimation { properties: "opacity"; duration: 600 }
    }
}
