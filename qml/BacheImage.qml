import QtQuick 2.15

// Picture banner: the pictures scroll up one after the other, each for its delay.
Item {
    id: banner
    anchors.fill: parent
    clip: true

    property var playlistImage: []
    property var playlistDelay: []
    property int currentIndex: 0

    readonly property int count: playlistImage ? playlistImage.length : 0

    function startTimer() {
        if (!stepTimer.running)
            stepTimer.start()
    }

    // Seconds of entry `index`; a missing or unreadable delay counts as 0.
    function delayAt(index) {
        var seconds = playlistDelay && index < playlistDelay.length ? parseInt(playlistDelay[index], 10) : 0
        return isNaN(seconds) || seconds < 0 ? 0 : seconds
    }

    Column {
        id: strip
        objectName: "strip"
        width: banner.width
        spacing: 0

        // Twice the list, so that the last picture scrolls into the first without a gap.
        Repeater {
            model: banner.count * 2
            Image {
                width: banner.width
                height: banner.height
                fillMode: Image.PreserveAspectFit
                source: banner.playlistImage[index % banner.count]
            }
        }
    }

    Timer {
        id: stepTimer
        objectName: "stepTimer"
        interval: 1000
        repeat: true
        onTriggered: {
            if (banner.count === 0)
                return
            scroll.restart()
            interval = banner.delayAt(banner.currentIndex) * 1000 + 5000
        }
    }

    SequentialAnimation {
        id: scroll
        NumberAnimation {
            target: strip
            property: "y"
            to: -(banner.currentIndex + 0.7) * banner.height
            duration: 500
        }
        NumberAnimation {
            target: strip
            property: "y"
            to: -(banner.currentIndex + 1) * banner.height
            duration: 1000
        }
        ScriptAction {
            script: {
                banner.currentIndex = (banner.currentIndex + 1) % banner.count
                if (banner.currentIndex === 0)
                    strip.y = 0
            }
        }
    }
}
