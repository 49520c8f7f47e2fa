import QtQuick 2.15
import TimerInfo 1.1

// A slide's timer: triggered() once per start(), elapseSlideTime in ms since start().
Rectangle {
    id: hourlo
    width: 192
    height: 128
    color: "transparent"
    antialiasing: false

    property int interval: 1
    // Read straight from the stopwatch: following it costs no script per tick.
    readonly property alias elapseSlideTime: stopwatch.elapsedTimeValue
    readonly property alias timerModel: stopwatch

    signal triggered()

    function start() {
        console.log("@@@@@@@@@@@@@@@@@-->startTimer")
        stopwatch.start()
    }

    function stop() {
        console.log("@@@@@@@@@@@@@@@@@-->stopTimer")
        stopwatch.stop()
    }

    API_TIMER {
        id: stopwatch
        timeInterval: hourlo.interval
        onTimerFinishChanged: {
            console.log("@@@@@@@@@@@@@@@@@-->triggered")
            hourlo.triggered()
        }
    }
}
