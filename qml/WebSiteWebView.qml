import QtQuick 2.15
import QtMultimedia 5.15
import QtWebView 1.1

// The full-screen touch web application: opened by a tap, closed after an
// idle time-out or by the application's exit page.
Item {
    id: view
    visible: false

    property string webSiteTactileUrl: ""
    property string webSiteTimeout: ""
    property string fileMusique: ""
    property string systemProduct: ""
    // The page that closes the application.
    property string urlExitTablette: ""
    property alias url: webView.url
    property int mouseX: 0
    property int mouseY: 0
    property var touchEvent: 0
    property string mouseClick: ""

    signal qmlSignalExit()
    signal qmlSignalStopExecuteMouse()
    signal qmlSignalUrlTactile(string url)

    function permanent() {
        return webSiteTimeout === "OFF"
    }

    function init() {
        if (webSiteTactileUrl !== "") {
            visible = false
            webView.url = webSiteTactileUrl
            if (fileMusique !== "") {
                music.active = true
                music.item.source = fileMusique
                music.item.play()
            }
            showTimer.restart()
        }
        if (!permanent()) {
            var ms = parseInt(webSiteTimeout, 10)
            if (!isNaN(ms) && ms > 0)
                idleTimer.interval = ms
            idleTimer.restart()
        }
    }

    function stopWebTactile() {
        idleTimer.stop()
        showTimer.stop()
        visible = false
        qmlSignalExit()
    }

    function touched() {
        if (!permanent())
            idleTimer.restart()
    }

    function isExitPage(address) {
        return urlExitTablette !== "" && String(address).indexOf(urlExitTablette) === 0
    }

    onMouseXChanged: touched()
    onMouseYChanged: touched()
    onTouchEventChanged: touched()

    Timer {
        id: showTimer
        interval: 500
        onTriggered: {
            view.visible = true
            view.qmlSignalStopExecuteMouse()
        }
    }

    Timer {
        id: idleTimer
        objectName: "idleTimer"
        interval: 10000
        onTriggered: {
            if (view.webSiteTactileUrl !== "") {
                view.visible = false
                view.qmlSignalExit()
            }
        }
    }

    WebView {
        id: webView
        anchors.fill: parent
        onLoadingChanged: {
            view.touched()
            if (view.systemProduct === "android") {
                // Keeps the page from zooming.
                view.visible = false
                view.visible = true
            }
            if (view.isExitPage(webView.url)) {
                idleTimer.stop()
                view.visible = false
                view.qmlSignalExit()
            }
            view.qmlSignalUrlTactile(String(webView.url))
        }
    }

    // Made only when a sound is to be played.
    Loader {
        id: music
        active: false
        sourceComponent: Audio {}
    }
}
