import QtQuick 2.15
import QtMultimedia 5.15
import QtWebView 1.1
import TimerInfo 1.1
import "horloge"
import "countdown"
import "weather"
import "flashQRcode"
import "avalanches"
import "affluence"
import "omxPlayer"

// One screen zone: plays its slides one after the other on its own timers and
// tells the root screen each time it passes the end of its list.
Rectangle {
    id: zone
    width: 960
    height: 540
    color: "black"
    opacity: 0

    // Slide lists, one entry per slide.
    property var playlistEnable: []
    property var playlistType: []
    property var playlistDelay: []
    property var playlistVideo: []
    property var playlistImage: []
    property var playlistOpacity: []
    property var playlistTxt: []
    property var playlistNomAffiche: []
    property var playlistDateDebut: []
    property var playlistDateFin: []
    property var playlistTimeDebut: []
    property var playlistTimeFin: []
    property var playlistDateDebut2: []
    property var playlistDateFin2: []
    property var playlistTimeDebut2: []
    property var playlistTimeFin2: []
    property var playlistDayOfWeek: []
    property var playlistDayOfWeek2: []
    property var playlistWebAdress: []
    property var playlistWebRefresh: []
    property var playlistWebJs: []
    property var playlistRssAdress: []
    property var playlistRssDelay: []
    property var playlistMeteoCity: []
    property var playlistMeteoLangue: []
    property var playlistMeteoZip: []
    property var playlistText: []
    property var playlistTextColor: []
    property var playlistTextBackgroundColor: []
    property var playlistUrlFlashCode: []
    property var playlistUrlAvalanches: []
    property var playlistIdAffluence: []
    property var playlistUrlTransports: []

    // Zone state.
    property int index: 0
    property int indexManual: -1
    property int indexCommand: 1
    property int commandManuel: 1
    property bool boucleTerminee: false
    property bool pasNessaireDeTerminerLaBoucle: false
    property bool mediaEcranPresent: false
    property bool mediaJoue: false
    // Elapsed time of the slide in ms, published every 10 ms while it runs.
    property alias tempsEcoule: tempsEcouleSlide.value
    // The object whose qmlSignalTempsEcoule(int) relays this zone's elapsed time.
    property alias relaisTempsEcoule: tempsEcouleSlide.relayTarget
    property int settempsEcoule: 0
    property int setpositionVideo: 0
    property int positionVideo: 0
    property int videoBoucle: 0
    property int videoStage: 0
    property int useDateTime: 1
    property bool validOpacity: true
    property bool videoSeulement: false
    property bool animVideo: false
    property string saveUrl: ""
    property string scriptJs: ""
    property string nomAfficheEnCours: ""
    property string nomVideoEnCours: ""
    property int siteWebVisible: 0
    property int durationOpacity: 0
    property bool mutedValue: false
    property bool activeRadio: false
    property bool singlePlayer: false
    property int volume: 100
    property bool activeBacheImage: false
    property string currentdayOfWeek: ""
    property string indicePlayer: ""
    property int playlistRssOrientation: 0
    property int screenNumber: 0
    property string orientation: "0"
    property int largeurEcran: 960
    property int hauteurEcran: 540
    property string systemProduct: ""
    property string systemPath: ""
    property int timeRefresh: 0

    // A two-stage start was asked by the current step.
    property bool lectureDemandee: false
    // The slide timer counts; its ticks go on a little after it fires.
    property bool slideEnCours: false
    // Guard against a second restart of a looping built-in video.
    property bool relanceVideo: false

    // The time source of the date and hour windows; tests give a fixed date here.
    function now() {
        return new Date()
    }

    readonly property bool externalPlayer: isOneOf(["raspbian", "raspberry4", "raspberry3", "ubuntu",
                                                   "windows", "osx", "dedevuvuz-stft-hawk"])

    function isOneOf(list) {
        return list.indexOf(zone.systemProduct) !== -1
    }

    function entry(list, i) {
        return list && i >= 0 && i < list.length && list[i] !== undefined && list[i] !== null ? String(list[i]) : ""
    }

    function present(address) {
        return address !== "" && address !== "OFF"
    }

    function delayMs(i) {
        var seconds = parseInt(entry(playlistDelay, i), 10)
        return isNaN(seconds) ? 0 : seconds * 1000
    }

    // ---- commands of the root ----

    function goToNextMedia() {
        if (!timePlayGoNextMedia.running)
            timePlayGoNextMedia.start()
    }

    function initStop() {
        stopSlideTimer()
        timeWebRefresh.stop()
        timePlayGoNextMedia.stop()
        // A start already scheduled would bring the stopped slide back.
        playVideo.stop()
        timePlayVideo.stop()
        videoBoucle = 0
        nomAfficheEnCours = ""
        nomVideoEnCours = ""
        if (externalPlayer)
            myOmxPlayer.init()
        else
            stopBuiltIn()
        rectangleSiteWeb.visible = false
        mediaJoue = false
        boucleTerminee = false
    }

    function setSeekSynchro(position) {
        settempsEcoule = position
        timeSlide.interval = delayMs(index) - position
        timeSlide.start()
        slideEnCours = true
        if (externalPlayer)
            myOmxPlayer.omx_seek = position
        else if (builtIn.item)
            builtIn.item.player.seek(position)
    }

    onCommandManuelChanged: {
        myOmxPlayer.omx_command_manuel = commandManuel
        if ((commandManuel & 2) === 0) {
            stopSlideTimer()
        } else if (index >= 0 && index < playlistType.length) {
            // Taken before the restart: once the slide runs, the time counts from here.
            settempsEcoule = tempsEcoule
            timeSlide.interval = Math.max(0, delayMs(index) - tempsEcoule) + 800
            timeSlide.start()
            slideEnCours = true
        }
    }

    onPlaylistRssAdressChanged: {
        if (index >= 0 && index < playlistRssAdress.length)
            rssLayer.source = entry(playlistRssAdress, index)
    }
    onPlaylistRssDelayChanged: {
        if (index >= 0 && index < playlistRssDelay.length)
            rssLayer.delay = parseInt(entry(playlistRssDelay, index), 10) || 0
    }

    // ---- slide timer ----

    function startSlideTimer(ms) {
        timeSlide.interval = ms
        if (indexCommand !== 0) {
            timeSlide.start()
            slideEnCours = true
        }
        tempsEcoule = settempsEcoule
    }

    function stopSlideTimer() {
        timeSlide.stop()
        slideEnCours = false
    }

    function slideTimerExpired() {
        if (index < 0)
            return
        slideEnCours = false
        index = index + 1
        tempsEcoule = 0
        settempsEcoule = 0
        setpositionVideo = 0
        videoBoucle = 0
        zone.color = "black"
        goToNextMedia()
        if (isOneOf(["raspbian", "raspberry4", "raspberry3", "ubuntu", "windows", "osx"]))
            myOmxPlayer.stop()
    }

    // ---- date and time windows ----

    function parseDay(text, endOfDay) {
        var parts = String(text).split(",")
        if (parts.length !== 3)
            return null
        var y = parseInt(parts[0], 10), m = parseInt(parts[1], 10), d = parseInt(parts[2], 10)
        if (isNaN(y) || isNaN(m) || isNaN(d))
            return null
        return endOfDay ? new Date(y, m - 1, d, 23, 59, 0) : new Date(y, m - 1, d, 0, 0, 0)
    }

    function inDateWindow(start, end, t) {
        var from = parseDay(start, false)
        var to = parseDay(end, true)
        return from !== null && to !== null && from.getTime() <= t.getTime() && t.getTime() <= to.getTime()
    }

    function todayAt(text, t) {
        var parts = String(text).split(",")
        if (parts.length !== 2)
            return null
        var h = parseInt(parts[0], 10), m = parseInt(parts[1], 10)
        if (isNaN(h) || isNaN(m))
            return null
        return new Date(t.getFullYear(), t.getMonth(), t.getDate(), h, m, 0)
    }

    function inTimeWindow(start, end, t) {
        var from = todayAt(start, t)
        var to = todayAt(end, t)
        if (from === null || to === null)
            return false
        // A window across midnight: its evening part ends tomorrow.
        if (from.getTime() > to.getTime() && t.getTime() > to.getTime())
            to = new Date(to.getFullYear(), to.getMonth(), to.getDate() + 1, to.getHours(), to.getMinutes(), 0)
        return (from.getTime() <= t.getTime() || to.getTime() < from.getTime()) && to.getTime() >= t.getTime()
    }

    function dayAllowed(days) {
        var text = days === undefined || days === null ? "" : String(days)
        return text === "" || text === "NULL" || text.indexOf(String(currentdayOfWeek)) !== -1
    }

    function checkDateTime(i) {
        useDateTime = dateTimeAllows(i) ? 1 : 0
        return useDateTime === 1
    }

    function dateTimeAllows(i) {
        if (i >= playlistDateDebut.length)
            return true
        var t = now()
        var dateRule = null
        var timeRule = null
        if (entry(playlistDateDebut, i) !== "NULL") {
            dateRule = inDateWindow(entry(playlistDateDebut, i), entry(playlistDateFin, i), t)
                    || inDateWindow(entry(playlistDateDebut2, i), entry(playlistDateFin2, i), t)
        }
        if (entry(playlistTimeDebut, i) !== "NULL") {
            var first = inTimeWindow(entry(playlistTimeDebut, i), entry(playlistTimeFin, i), t)
            var second = inTimeWindow(entry(playlistTimeDebut2, i), entry(playlistTimeFin2, i), t)
            timeRule = (first && dayAllowed(playlistDayOfWeek[i]))
                    || (second && (dayAllowed(playlistDayOfWeek[i]) || dayAllowed(playlistDayOfWeek2[i])))
        }
        if (dateRule === null && timeRule === null)
            return true
        if (timeRule === null)
            return dateRule
        if (dateRule === null)
            return timeRule
        // A countdown shows within its dates, also outside its hours.
        if (entry(playlistType, i) === "WIDGETCOUNT" && dateRule && !timeRule)
            return true
        return dateRule && timeRule
    }

    // ---- layers ----

    function gotoZeroOpacity() {
        myImageTxt.opacity = 0
        myImage.opacity = 0
        weatherLayer.opacity = 0
        rssLayer.opacity = 0
        rssLayer.running = false
        clockLayer.opacity = 0
        countdownLayer.opacity = 0
        textLayer.opacity = 0
        flashLayer.opacity = 0
        avalanchesLayer.opacity = 0
        affluenceLayer.opacity = 0
        if (!activeBacheImage)
            bacheImage.opacity = 0
        if (isOneOf(["ubuntu", "android", "windows", "dedevuvuz-stft-hawk"])
                && entry(playlistType, index) !== "WIDGETSITEWEB")
            rectangleSiteWeb.visible = false
    }

    function showBackgrounds(shown) {
        var value = shown ? 1 : 0
        weatherLayer.backgroundOpacity = value
        rssLayer.backgroundOpacity = value
        clockLayer.backgroundOpacity = value
        flashLayer.backgroundOpacity = value
        if (!shown)
            countdownLayer.backgroundOpacity = 0
    }

    function showZone() {
        zone.opacity = 1
        validOpacity = true
    }

    function resetExternal() {
        if (externalPlayer)
            myOmxPlayer.init()
    }

    function stopPlayers() {
        if (externalPlayer)
            myOmxPlayer.stop()
        else
            stopBuiltIn()
    }

    function stopBuiltIn() {
        if (builtIn.item)
            builtIn.item.player.stop()
    }

    function hideBuiltInOutput() {
        if (builtIn.item)
            builtIn.item.opacity = 0
    }

    // ---- one step ----

    function hasSomethingToPlay() {
        if (!playlistDelay || playlistDelay.length === 0)
            return false
        for (var i = 0; i < playlistEnable.length; ++i) {
            if (entry(playlistEnable, i) !== "OFF")
                return true
        }
        return false
    }

    function goToNextMediaTime() {
        boucleTerminee = false
        if (indexManual !== -1) {
            index = indexManual
            indexManual = -1
        }
        if (index >= playlistType.length || index < 0) {
            index = 0
            zone.opacity = 1
            if (!pasNessaireDeTerminerLaBoucle)
                boucleTerminee = true
        }
        if (index < playlistNomAffiche.length)
            nomAfficheEnCours = entry(playlistNomAffiche, index)

        if (!hasSomethingToPlay() || zone.opacity !== 1) {
            boucleTerminee = true
            return
        }

        stopSlideTimer()
        timeWebRefresh.stop()
        var previous = index > 0 ? index - 1 : playlistType.length - 1
        if (entry(playlistVideo, previous) !== entry(playlistVideo, index))
            hideBuiltInOutput()
        if (builtIn.item)
            builtIn.item.backgroundVisible = false

        if (!checkDateTime(index)) {
            index = index + 1
            if (index < playlistType.length) {
                resetExternal()
                goToNextMedia()
            } else if (!mediaJoue) {
                initStop()
                boucleTerminee = true
            } else {
                mediaJoue = false
                goToNextMedia()
            }
            return
        }

        var type = entry(playlistType, index)
        var enabled = entry(playlistEnable, index) !== "OFF"
        var video = entry(playlistVideo, index)
        mediaJoue = true
        if (!(present(video) && enabled && isOneOf(["raspberry4", "raspberry3", "raspbian", "ubuntu",
                                                     "windows", "dedevuvuz-stft-hawk"])))
            gotoZeroOpacity()
        showBackgrounds(true)
        if (type !== "WIDGETSITEWEB")
            webviewImageBlack.visible = true
        siteWebVisible = siteWebVisible + 1

        if (!enabled) {
            index = index + 1
            goToNextMedia()
            return
        }

        preloadNextWebPage()
        var visible = showType(type)
        lectureDemandee = false

        var image = entry(playlistImage, index)
        if (present(image)) {
            myImage.sourceSize.width = 1920
            myImage.source = image
            var percent = parseInt(entry(playlistOpacity, index), 10)
            myImage.opacity = isNaN(percent) ? 1 : percent / 100
            zone.opacity = 1
            if (activeBacheImage) {
                bacheImage.playlistDelay = playlistDelay
                bacheImage.playlistImage = playlistImage
                bacheImage.opacity = 1
                bacheImage.startTimer()
            } else {
                bacheImage.opacity = 0
            }
            lectureDemandee = true
            visible = true
        }

        var txt = entry(playlistTxt, index)
        if (present(txt)) {
            myImageTxt.source = txt
            myImageTxt.opacity = 1
            lectureDemandee = true
            visible = true
        }

        if (present(video)) {
            nomVideoEnCours = video
            videoBoucle = 0
            handOverVideo(video)
            videoSeulement = true
            lectureDemandee = true
            if (!isOneOf(["android", "dedevuvuz-stft-hawk"]))
                videoImageBlack.visible = true
            visible = true
        } else {
            nomVideoEnCours = ""
            videoBoucle = 0
            videoSeulement = false
            hideBuiltInOutput()
            videoImageBlack.visible = false
        }

        if (!visible) {
            index = index + 1
            goToNextMedia()
        }

        if (lectureDemandee) {
            videoStage = 0
            playVideo.start()
        } else {
            stopPlayers()
        }

        if (present(image) || present(video))
            showBackgrounds(false)

        if (index < playlistType.length && entry(playlistDelay, index) === "") {
            index = index + 1
            if (index < playlistType.length) {
                goToNextMedia()
            } else {
                timeSlide.interval = 500
                timeSlide.start()
                slideEnCours = true
                tempsEcoule = 0
            }
        }
    }

    // Shows the layer of a widget slide; true when the slide type has one.
    function showType(type) {
        var i = index
        var ms = delayMs(i) - settempsEcoule
        switch (type) {
        case "WIDGETSITEWEB":
            resetExternal()
            showWebPage()
            return true
        case "WIDGETHEURE":
            resetExternal()
            showZone()
            clockLayer.opacity = 1
            startSlideTimer(ms)
            return true
        case "WIDGETCOUNT":
            resetExternal()
            showZone()
            countdownLayer.opacity = 1
            countdownLayer.dateDebut = entry(playlistDateDebut, i)
            countdownLayer.heureDebut = entry(playlistTimeDebut, i)
            countdownLayer.dateFin = entry(playlistDateFin, i)
            countdownLayer.heureFin = entry(playlistTimeFin, i)
            countdownLayer.start()
            startSlideTimer(ms)
            return true
        case "WIDGETMETEO":
            resetExternal()
            showZone()
            rssLayer.running = false
            weatherLayer.ville = entry(playlistMeteoCity, i)
            weatherLayer.codePostal = entry(playlistMeteoZip, i) + "," + entry(playlistMeteoLangue, i)
            weatherLayer.opacity = 1
            startSlideTimer(ms)
            return true
        case "WIDGETRSS":
            resetExternal()
            showZone()
            rssLayer.opacity = 1
            rssLayer.running = true
            if (entry(playlistRssAdress, i) !== "") {
                rssLayer.source = entry(playlistRssAdress, i)
                rssLayer.delay = parseInt(entry(playlistRssDelay, i), 10) || 0
                rssLayer.horizontal = playlistRssOrientation === 1
            }
            if (entry(playlistDelay, i) !== "")
                startSlideTimer(ms)
            return true
        case "WIDGETFLASHCODE":
            resetExternal()
            showZone()
            flashLayer.url = entry(playlistUrlFlashCode, i)
            flashLayer.opacity = 1
            startSlideTimer(ms)
            return true
        case "WIDGETAVALANCHES":
            resetExternal()
            showZone()
            avalanchesLayer.url = entry(playlistUrlAvalanches, i)
            avalanchesLayer.opacity = 1
            startSlideTimer(ms)
            return true
        case "WIDGETAFFLUENCE":
            resetExternal()
            showZone()
            affluenceLayer.idGroup = entry(playlistIdAffluence, i)
            affluenceLayer.opacity = 1
            startSlideTimer(ms)
            return true
        case "WIDGETTEXT":
            resetExternal()
            showZone()
            textLayer.text = entry(playlistText, i)
            textLayer.textColor = entry(playlistTextColor, i)
            textLayer.backgroundColor = entry(playlistTextBackgroundColor, i)
            textLayer.opacity = 1
            startSlideTimer(delayMs(i))
            return true
        }
        return false
    }

    // ---- videos ----

    function nextIndex() {
        return index + 1 < playlistType.length ? index + 1 : 0
    }

    function handOverVideo(video) {
        if (externalPlayer) {
            myOmxPlayer.setIndice(index)
            myOmxPlayer.setTempsAffiche(delayMs(index))
            var videos = []
            var texts = []
            for (var i = 0; i < playlistVideo.length; ++i)
                videos.push(entry(playlistVideo, i))
            for (var j = 0; j < playlistTxt.length; ++j)
                texts.push(entry(playlistTxt, j))
            // The next item is prepared in the player's second slot: none when it will not play.
            var next = nextIndex()
            var save = useDateTime
            if (!checkDateTime(next) || entry(playlistEnable, next) === "OFF") {
                if (next < videos.length)
                    videos[next] = ""
                if (next < texts.length)
                    texts[next] = ""
            }
            useDateTime = save
            myOmxPlayer.omx_playlist = videos
            myOmxPlayer.omx_playlistText = texts
            myOmxPlayer.setSource(videos[index] !== undefined ? videos[index] : video)
            myOmxPlayer.omx_activeRadio = activeRadio
        } else if (builtIn.item) {
            builtIn.item.player.source = video
            animVideo = true
            builtIn.item.player.muted = mutedValue
        }
    }

    function playVideoMedia() {
        if (videoStage === 1) {
            videoStage = 0
            if (videoSeulement && durationOpacity !== 0 && animVideo && builtIn.item)
                builtIn.item.fadeIn(durationOpacity)
            return
        }
        if (!videoSeulement) {
            if (externalPlayer)
                myOmxPlayer.init()
            else {
                stopBuiltIn()
                hideBuiltInOutput()
            }
            startSlideTimer(Math.max(0, delayMs(index) - settempsEcoule) + 800)
            return
        }
        stopPlayers()
        var delay = entry(playlistDelay, index)
        if (delay === "0" || delay === "") {
            var duration = builtIn.item ? builtIn.item.player.duration : 0
            timeSlide.interval = Math.max(0, duration - setpositionVideo) + 100
        } else {
            timeSlide.interval = Math.max(0, delayMs(index) - settempsEcoule) + 100
        }
        videoBoucle = 2
        if (indexCommand !== 0) {
            timeSlide.start()
            slideEnCours = true
        }
        tempsEcoule = settempsEcoule
        if (externalPlayer) {
            if (isOneOf(["ubuntu", "windows", "osx", "dedevuvuz-stft-hawk"]))
                myOmxPlayer.omx_seek = settempsEcoule
            myOmxPlayer.omx_seek = 0
            myOmxPlayer.activeLoop = true
            myOmxPlayer.play()
        } else if (builtIn.item) {
            builtIn.item.player.seek(settempsEcoule)
            builtIn.item.opacity = 1
            builtIn.item.player.play()
        }
        videoStage = 1
        playVideo.start()
    }

    // ---- web pages ----

    function preloadNextWebPage() {
        if (entry(playlistType, index) === "WIDGETSITEWEB")
            return
        var next = index + 1
        if (index + 1 >= playlistWebAdress.length) {
            next = 0
        } else {
            for (var j = index + 1; j < playlistType.length; ++j) {
                if (entry(playlistType, j) === "WIDGETSITEWEB") {
                    next = j
                    break
                }
            }
        }
        var address = entry(playlistWebAdress, next)
        if (entry(playlistType, next) !== "WIDGETSITEWEB"
                || !isOneOf(["raspberry4", "raspberry3", "ubuntu", "android", "windows", "osx",
                             "dedevuvuz-stft-hawk"])
                || address === "" || address === saveUrl || address === "OFF")
            return
        timerReLoad.stop()
        saveUrl = address
        webviewImageBlack.visible = true
        mywebView.url = address
        if (systemProduct === "android") {
            rectangleSiteWeb.visible = true
            timeLoad2.start()
        }
        if (entry(playlistWebJs, next) !== "")
            scriptJs = entry(playlistWebJs, next)
    }

    function showWebPage() {
        var address = entry(playlistWebAdress, index)
        if (address === "") {
            startSlideTimer(1000)
            return
        }
        timerReLoad.stop()
        if (systemProduct === "android") {
            if (address !== saveUrl) {
                saveUrl = address
                mywebView.url = address
            }
            timeLoad.start()
        } else {
            if (address !== saveUrl) {
                saveUrl = address
                mywebView.url = address
            }
            rectangleSiteWeb.visible = true
            showZone()
            webviewImageBlack.visible = false
        }
        startSlideTimer(delayMs(index) - settempsEcoule)
        scriptJs = entry(playlistWebJs, index)
        var refresh = parseInt(entry(playlistWebRefresh, index), 10)
        if (!isNaN(refresh) && refresh > 0) {
            timeWebRefresh.interval = refresh
            timeWebRefresh.start()
        }
    }

    // ---- timers ----

    Timer {
        id: timePlayGoNextMedia
        interval: 10
        onTriggered: zone.goToNextMediaTime()
    }

    Hourlo {
        id: timeSlide
        objectName: "timeSlide"
        visible: false
        onTriggered: zone.slideTimerExpired()
    }

    // Computed in C++ when read; nothing runs per tick unless someone listens.
    SlideElapsedTime {
        id: tempsEcouleSlide
        stopwatch: timeSlide.timerModel
        running: zone.slideEnCours
        resume: zone.settempsEcoule
        relaySignal: "qmlSignalTempsEcoule"
    }

    Timer {
        id: playVideo
        interval: 10
        onTriggered: zone.playVideoMedia()
    }

    Timer {
        id: timePlayVideo
        interval: 500
        onTriggered: {
            if (builtIn.item)
                builtIn.item.player.play()
        }
    }

    Timer {
        id: timetimeout
        interval: 2000
        onTriggered: zone.relanceVideo = false
    }

    Timer {
        id: timeLoad
        interval: 250
        onTriggered: {
            rectangleSiteWeb.visible = true
            mywebView.url = zone.saveUrl
            zone.visible = false
            zone.visible = true
            zone.siteWebVisible = zone.siteWebVisible + 1
        }
    }

    Timer {
        id: timeLoad2
        interval: 10
        onTriggered: rectangleSiteWeb.visible = false
    }

    Timer {
        id: timerReLoad
        interval: 60000
        onTriggered: mywebView.reload()
    }

    Timer {
        id: timeLoadScriptJs
        interval: 5000
        onTriggered: {
            if (zone.scriptJs !== "")
                mywebView.runJavaScript(zone.scriptJs)
        }
    }

    Timer {
        id: timeWebRefresh
        repeat: true
        onTriggered: {
            mywebView.reload()
            mywebView.visible = false
            mywebView.visible = true
        }
    }

    // ---- layers, from back to front ----

    Rectangle {
        id: rectangleSiteWeb
        objectName: "rectangleSiteWeb"
        anchors.fill: parent
        z: 1
        color: "black"
        visible: false
        onVisibleChanged: {
            if (visible)
                zone.siteWebVisible = zone.siteWebVisible + 1
        }

        WebView {
            id: mywebView
            objectName: "mywebView"
            anchors.fill: parent
            onLoadingChanged: {
                if (loadRequest.status === WebView.LoadFailedStatus) {
                    console.log("[" + zone.screenNumber + "] page en erreur: " + loadRequest.url + " "
                                + loadRequest.errorString)
                    timerReLoad.restart()
                } else if (loadRequest.status === WebView.LoadSucceededStatus) {
                    timeLoadScriptJs.restart()
                    if (String(loadRequest.url).indexOf("--appel") !== -1) {
                        chime.active = true
                        chime.item.play()
                    }
                }
            }
        }

        Rectangle {
            id: webviewImageBlack
            objectName: "webviewImageBlack"
            anchors.fill: parent
            color: "black"
        }

        // A sound player is made only for the first page that calls for it.
        Loader {
            id: chime
            active: false
            sourceComponent: Audio {
                source: "qrc:/images/son_pret_au_depart.mp3"
            }
        }
    }

    OmxPlayer {
        id: myOmxPlayer
        objectName: "myOmxPlayer"
        anchors.fill: parent
        z: 2
        color: "transparent"
        opacity: 0
        omx_x: String(zone.x)
        omx_y: String(zone.y)
        omx_largeur: String(zone.width)
        omx_hauteur: String(zone.height)
        omx_orientation: String(zone.orientation)
        omx_largeurEcran: String(zone.largeurEcran)
        omx_hauteurEcran: String(zone.hauteurEcran)
        omx_screen: zone.screenNumber
        omx_volume: zone.volume
        omx_singlePlayeur: zone.singlePlayer

        onStopVideo: zone.color = "black"
        onOmx_positionChanged: {
            zone.positionVideo = omx_position
            if (zone.videoSeulement && omx_position >= 100 && omx_position <= 1000) {
                zone.validOpacity = false
                zone.gotoZeroOpacity()
            }
        }
    }

    // The built-in player, on the platforms without an outside one.
    Loader {
        id: builtIn
        anchors.fill: parent
        z: 2
        active: zone.systemProduct !== "" && !zone.externalPlayer
        sourceComponent: Item {
            id: builtInItem
            opacity: 0
            property alias player: mediaPlayer
            property alias backgroundVisible: videoBackground.visible

            function fadeIn(duration) {
                fade.duration = duration
                fade.restart()
            }

            Image {
                id: videoBackground
                anchors.fill: parent
                source: "qrc:/images/NewBackground.jpg"
                visible: false
            }
            VideoOutput {
                anchors.fill: parent
                source: mediaPlayer
                fillMode: VideoOutput.PreserveAspectFit
            }
            MediaPlayer {
                id: mediaPlayer
                onPositionChanged: zone.positionVideo = position
                onStopped: {
                    if (zone.videoBoucle !== 2 || zone.relanceVideo)
                        return
                    var position = mediaPlayer.position
                    mediaPlayer.source = ""
                    // The video loops while the slide lasts.
                    if (timeSlide.interval - position > 1000) {
                        zone.relanceVideo = true
                        timetimeout.start()
                        mediaPlayer.source = zone.entry(zone.playlistVideo, zone.index)
                        zone.animVideo = false
                        timePlayVideo.start()
                    }
                }
                onError: console.log("[" + zone.screenNumber + "] video: " + errorString)
            }
            NumberAnimation {
                id: fade
                target: builtInItem
                property: "opacity"
                from: 0
                to: 1
                easing.type: Easing.Linear
            }
        }
    }

    Item {
        id: affluenceLayer
        anchors.fill: parent
        z: 3
        opacity: 0
        property string idGroup: ""
        // Loaded at its first showing, kept afterwards (its model polls on its own).
        Loader {
            anchors.fill: parent
            active: affluenceLayer.opacity > 0 || status === Loader.Ready
            sourceComponent: Affluence {
                anchors.fill: parent
                affluence_idgroup: affluenceLayer.idGroup
            }
        }
    }

    Image {
        id: myImage
        objectName: "myImage"
        anchors.fill: parent
        z: 3
        opacity: 0
        fillMode: Image.PreserveAspectFit
        autoTransform: true
        asynchronous: true
        source: "qrc:/images/NewBackground.jpg"
    }

    BacheImage {
        id: bacheImage
        z: 4
        opacity: 0
    }

    Item {
        id: weatherLayer
        anchors.fill: parent
        z: 4
        opacity: 0
        property string ville: ""
        property string codePostal: ""
        property int backgroundOpacity: 1
        Loader {
            anchors.fill: parent
            active: weatherLayer.opacity > 0 || status === Loader.Ready
            sourceComponent: WeatherInfo {
                anchors.fill: parent
                villeMeteo: weatherLayer.ville
                codePostaleMeteo: weatherLayer.codePostal
                intervalTimeRefresh: zone.timeRefresh
                imageBackgroundOpacity: weatherLayer.backgroundOpacity
            }
        }
    }

    Item {
        id: rssLayer
        anchors.fill: parent
        z: 4
        opacity: 0
        property string source: ""
        property int delay: 0
        property bool running: false
        property bool horizontal: false
        property int backgroundOpacity: 1
        Loader {
            anchors.fill: parent
            active: rssLayer.opacity > 0 || status === Loader.Ready
            sourceComponent: RssNews {
                objectName: "myRss"
                anchors.fill: parent
                playSourceRss: rssLayer.source
                playDelayRss: rssLayer.delay
                runningTime: rssLayer.running
                playOrientationHorizontal: rssLayer.horizontal
                imageBackgroundOpacity: rssLayer.backgroundOpacity
            }
        }
    }

    // The analogue clock animates its hands: it exists only while shown in a shown zone.
    Item {
        id: clockLayer
        anchors.fill: parent
        z: 4
        opacity: 0
        property int backgroundOpacity: 1
        Loader {
            anchors.fill: parent
            active: clockLayer.opacity > 0 && zone.opacity > 0
            sourceComponent: Clock {
                imageBackgroundOpacity: clockLayer.backgroundOpacity
                city: "Paris"
            }
        }
    }

    Item {
        id: countdownLayer
        anchors.fill: parent
        z: 4
        opacity: 0
        property string dateDebut: ""
        property string heureDebut: ""
        property string dateFin: ""
        property string heureFin: ""
        property int backgroundOpacity: 1
        function start() {
            if (countdownLoader.item)
                countdownLoader.item.start()
        }
        Loader {
            id: countdownLoader
            anchors.fill: parent
            active: countdownLayer.opacity > 0 || status === Loader.Ready
            sourceComponent: Countdown {
                anchors.fill: parent
                countdown_dateDebut: countdownLayer.dateDebut
                countdown_heureDebut: countdownLayer.heureDebut
                countdown_dateFin: countdownLayer.dateFin
                countdown_heureFin: countdownLayer.heureFin
                imageBackgroundOpacity: countdownLayer.backgroundOpacity
            }
        }
    }

    // The scrolling text runs its animation for ever: it exists only while shown in a shown zone.
    Item {
        id: textLayer
        objectName: "textLayer"
        anchors.fill: parent
        z: 4
        opacity: 0
        property string text: ""
        property string textColor: "#FFFFFF"
        property string backgroundColor: "#000000"
        Loader {
            anchors.fill: parent
            active: textLayer.opacity > 0 && zone.opacity > 0
            sourceComponent: TextDefilement {
                textDefilement: textLayer.text
                textColor: textLayer.textColor
                textBackgroundColor: textLayer.backgroundColor
            }
        }
    }

    Item {
        id: flashLayer
        anchors.fill: parent
        z: 4
        opacity: 0
        property string url: ""
        property int backgroundOpacity: 1
        Loader {
            anchors.fill: parent
            active: flashLayer.opacity > 0 || status === Loader.Ready
            sourceComponent: FlashCode {
                anchors.fill: parent
                urlPath: flashLayer.url
                imageBackgroundOpacity: flashLayer.backgroundOpacity
            }
        }
    }

    Item {
        id: avalanchesLayer
        anchors.fill: parent
        z: 4
        opacity: 0
        property string url: ""
        Loader {
            anchors.fill: parent
            active: avalanchesLayer.opacity > 0 || status === Loader.Ready
            sourceComponent: AvalanchesCode {
                anchors.fill: parent
                urlPath: avalanchesLayer.url
            }
        }
    }

    Image {
        id: myImageTxt
        objectName: "myImageTxt"
        anchors.fill: parent
        z: 4
        opacity: 0
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }

    Rectangle {
        id: videoImageBlack
        objectName: "videoImageBlack"
        anchors.fill: parent
        z: 5
        color: "black"
        visible: false
    }

    // The weather data of the zone, for page scripts; the zone does not feed it.
    WeatherControl {
        id: weatherControl
    }
}
