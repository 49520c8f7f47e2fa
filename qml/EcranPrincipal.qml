import QtQuick 2.15
import "horloge"
import "solvane"
import "ivrel"

// The player's screen: four zones, the clock overlay, the status icon, the
// brand logo, the touch web application, the ticket layer and the camera.
// The player calls the functions below by name and listens to the qml signals.
Rectangle {
    id: rectangleEcran
    width: 960
    height: 540
    color: "black"
    clip: true

    property string systemProduct: ""
    property string systemPath: ""
    property string systemMarque: ""
    property int systemDureeOpacite: 0
    property bool systemMuted: false
    property int intervalTimeRefresh: 0
    property int indexEcran1: 0
    property int indexEcran2: 0
    property int indexEcran3: 0
    property int indexEcran4: 0
    property int positionVideoEcran1: 0
    property int positionVideoEcran2: 0
    property int positionVideoEcran3: 0
    property int positionVideoEcran4: 0
    property int tempsEcouleEcran1: 0
    property int tempsEcouleEcran2: 0
    property int tempsEcouleEcran3: 0
    property int tempsEcouleEcran4: 0
    property string mouseClick: ""
    property int mouseX: 0
    property int mouseY: 0
    property var touchEvent: 0
    property string urlSiteWeb: ""
    property string jsonpath: ""
    property string ticketMode: ""
    property bool ticketVisible: false
    property bool boucleFinish: false
    property int nbreTouch: 0
    property var degre
    property var marque
    property var managerplaying
    property var intouchmanagement
    property var ecranLED
    // Addresses on the maker's link server (built-in host); the player gives its setting here.
    property string urlExitTablette: "https://link.talvo-signage.com/zembo/exitTablette.html"
    property string urlAttente: "https://link.talvo-signage.com/Download/Patientez.jpg"

    signal qmlSignalTimeBoucle()
    signal qmlSignalPassword()
    signal qmlSignalExit()
    signal qmlSignalStopExecuteMouse()
    signal qmlSignalUrlTactile(string url)
    signal qmlSignalSiteWebVisible()
    signal qmlSignalMediaJoue()
    signal qmlSignalNomAfficheEnCours(string affiche)
    signal qmlSignalNomVideoEnCours(string affiche)
    signal qmlIndexEcran1(int index)
    signal qmlSignalTempsEcoule(int tps)
    signal qmlSignalDetectionCamera(string retour)
    signal qmlSignalConnexionCameraOK()
    signal qmlSignalTicketSolvane()
    signal qmlSignalText(string texte, string valeur)
    signal qmlSignalSlideTimeEcran1(int tps)

    readonly property var zones: [ecran1, ecran2, ecran3, ecran4]

    function list(value) {
        return value === undefined || value === null ? [] : value
    }

    // ---- resets ----

    function resetStatusAndColour() {
        myStatus.source = "qrc:/img/Finish.png"
        myStatus.opacity = 0
        if (systemProduct === "ubuntu" || systemProduct === "dedevuvuz-stft-hawk")
            rectangleEcran.color = "transparent"
    }

    function init() {
        resetStatusAndColour()
        statusTimer.start()
        for (var i = 0; i < 4; ++i) {
            zones[i].opacity = 0
            zones[i].mediaEcranPresent = false
        }
        mynumercialClock.opacity = 0
        for (var j = 0; j < 4; ++j) {
            zones[j].systemProduct = systemProduct
            zones[j].systemPath = systemPath
        }
        webtactile.systemProduct = systemProduct
        for (var k = 0; k < 4; ++k)
            zones[k].initStop()
        webtactile.visible = false
        boucleFinish = false
        for (var m = 0; m < 4; ++m)
            zones[m].pasNessaireDeTerminerLaBoucle = false
    }

    function initStop() {
        resetStatusAndColour()
        for (var i = 0; i < 4; ++i)
            zones[i].opacity = 0
        mynumercialClock.opacity = 0
        for (var j = 0; j < 4; ++j)
            zones[j].initStop()
    }

    function playStop() {
        resetStatusAndColour()
        for (var i = 0; i < 4; ++i)
            zones[i].initStop()
    }

    function running(zone) {
        return zone.opacity === 1 || !zone.validOpacity
    }

    function restart() {
        for (var i = 0; i < 4; ++i) {
            if (running(zones[i]))
                zones[i].goToNextMedia()
        }
    }

    function startTactile() {
        touchValidation.start()
    }

    function showTouchEcran() {
        nbreTouch = 0
        myImageTouch.opacity = 0
        touchPicture.restart()
    }

    function statusPlayer() {
        indexEcran1 = ecran1.index; positionVideoEcran1 = ecran1.positionVideo; tempsEcouleEcran1 = ecran1.tempsEcoule
        indexEcran2 = ecran2.index; positionVideoEcran2 = ecran2.positionVideo; tempsEcouleEcran2 = ecran2.tempsEcoule
        indexEcran3 = ecran3.index; positionVideoEcran3 = ecran3.positionVideo; tempsEcouleEcran3 = ecran3.tempsEcoule
        indexEcran4 = ecran4.index; positionVideoEcran4 = ecran4.positionVideo; tempsEcouleEcran4 = ecran4.tempsEcoule
    }

    // ---- layout ----

    // Four numbers from "x-y-width-height", or null.
    function geometry(text) {
        var parts = String(text).split("-")
        if (parts.length !== 4)
            return null
        var numbers = []
        for (var i = 0; i < 4; ++i) {
            var value = Number(parts[i])
            if (parts[i] === "" || isNaN(value))
                return null
            numbers.push(value)
        }
        return numbers
    }

    function showLocalSizeEcran(uridegre, EcranLargeur, EcranHauteur, uriListPourcent, Marque2, ManagerPlaying2,
                                InTouchManagement2, EcranLED) {
        degre = uridegre
        marque = Marque2
        managerplaying = ManagerPlaying2
        intouchmanagement = InTouchManagement2
        ecranLED = EcranLED
        init()
        nbreTouch = 0

        var largeur = String(EcranLargeur)
        var hauteur = String(EcranHauteur)
        rectangleEcran.width = Number(largeur)
        rectangleEcran.height = Number(hauteur)
        rectanglePrincipal.width = Number(largeur)
        rectanglePrincipal.height = Number(hauteur)

        var rotation = String(uridegre)
        if (String(ManagerPlaying2) === "PLAYER")
            rectanglePrincipal.state = String(EcranLED) === "OUI" ? "ECRANLED" : "NORMAL"
        // The system already shows the screen in portrait.
        if ((rotation === "90" || rotation === "-90") && Number(hauteur) > Number(largeur))
            rotation = "0"
        if (rotation !== "NULL") {
            for (var z = 0; z < 4; ++z)
                zones[z].orientation = rotation
            if (rotation === "90" || rotation === "-90") {
                rectanglePrincipal.rotation = Number(rotation)
                var swap = largeur
                largeur = hauteur
                hauteur = swap
            } else {
                rectanglePrincipal.rotation = 0
            }
        }
        if (hauteur !== "-1" && largeur !== "-1") {
            rectanglePrincipal.height = Number(hauteur)
            rectanglePrincipal.width = Number(largeur)
        }

        var innerWidth = rectanglePrincipal.width
        var innerHeight = rectanglePrincipal.height
        for (var h = 0; h < 4; ++h)
            zones[h].opacity = 0
        var entries = list(uriListPourcent)
        for (var i = 0; i < entries.length && i < 4; ++i) {
            var text = String(entries[i])
            if (i === 3 && text === "0-80-20-20") {
                placeItem(mynumercialClock, [0, 80, 20, 20], innerWidth, innerHeight)
                mynumercialClock.opacity = 1
                continue
            }
            var g = geometry(text)
            if (g === null) {
                console.log("EcranPrincipal: zone " + (i + 1) + " sans geometrie valable: " + text)
                continue
            }
            var zone = zones[i]
            zone.screenNumber = i + 1
            zone.opacity = 1
            zone.boucleTerminee = false
            placeItem(zone, g, innerWidth, innerHeight)
            zone.largeurEcran = innerWidth
            zone.hauteurEcran = innerHeight
            if (i === 0) {
                placeItem(mySolvane, g, innerWidth, innerHeight)
                mySolvane.opacity = 1
            }
            if (i < 2)
                zone.playlistRssOrientation = rotation === "0" ? 0 : 1
            else
                zone.playlistRssOrientation = rotation === "0" ? (zone.width > zone.height * 6 ? 1 : 0) : 1
        }
    }

    function placeItem(item, g, innerWidth, innerHeight) {
        item.x = Math.trunc(innerWidth * g[0] / 100)
        item.y = Math.trunc(innerHeight * g[1] / 100)
        item.width = Math.trunc(innerWidth * g[2] / 100)
        item.height = Math.trunc(innerHeight * g[3] / 100)
    }

    // ---- zone lists ----

    function setMedia(zone, enable, type, delay, video, image, opacity, txt, nomAffiche, index, position, elapsed) {
        zone.playlistEnable = list(enable)
        zone.playlistType = list(type)
        zone.playlistDelay = list(delay)
        zone.playlistVideo = list(video)
        zone.playlistImage = list(image)
        zone.playlistOpacity = list(opacity)
        zone.playlistTxt = list(txt)
        zone.playlistNomAffiche = list(nomAffiche)
        zone.index = index
        zone.setpositionVideo = position
        zone.settempsEcoule = elapsed
        zone.durationOpacity = systemDureeOpacite
        zone.mutedValue = systemMuted
        zone.mediaEcranPresent = true
    }

    function setDateTime(zone, dateDebut, dateFin, timeDebut, timeFin, dateDebut2, dateFin2, timeDebut2, timeFin2,
                         dayOfWeek, dayOfWeek2) {
        zone.playlistDateDebut = list(dateDebut)
        zone.playlistDateFin = list(dateFin)
        zone.playlistTimeDebut = list(timeDebut)
        zone.playlistTimeFin = list(timeFin)
        zone.playlistDateDebut2 = list(dateDebut2)
        zone.playlistDateFin2 = list(dateFin2)
        zone.playlistTimeDebut2 = list(timeDebut2)
        zone.playlistTimeFin2 = list(timeFin2)
        zone.playlistDayOfWeek = list(dayOfWeek)
        zone.playlistDayOfWeek2 = list(dayOfWeek2)
    }

    function setMeteo(zone, city, langue, zip) {
        zone.playlistMeteoCity = list(city)
        zone.playlistMeteoLangue = list(langue)
        zone.playlistMeteoZip = list(zip)
    }

    function setFluxRss(zone, adress, delay) {
        zone.playlistRssAdress = list(adress)
        zone.playlistRssDelay = list(delay)
    }

    function setPageWeb(zone, adress, refresh, scripts) {
        zone.playlistWebAdress = list(adress)
        zone.playlistWebRefresh = list(refresh)
        zone.playlistWebJs = list(scripts)
    }

    function setText(zone, text, color, background) {
        zone.playlistText = list(text)
        zone.playlistTextColor = list(color)
        zone.playlistTextBackgroundColor = list(background)
    }

    // Zone 1.
    function showLocalMediaEcran1V2(mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche) { setMedia(ecran1, mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche, indexEcran1, positionVideoEcran1, tempsEcouleEcran1) }
    function showNextMediaEcran1() { ecran1.goToNextMedia() }
    function showDateTimeEcran1(mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) { setDateTime(ecran1, mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) }
    function showLocalMeteoEcran1(mediaType, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) { setMeteo(ecran1, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) }
    function showLocalFluxRssEcran1(mediaType, mediaRssAdress, mediaRssDelay) { setFluxRss(ecran1, mediaRssAdress, mediaRssDelay) }
    function showLocalPageWebEcran1(mediaType, mediaWebAdress, mediaWebRefresh, scriptJs) { setPageWeb(ecran1, mediaWebAdress, mediaWebRefresh, scriptJs) }
    function showLocalTextEcran1(mediaType, mediaText, mediaTextColor, mediaTextBackgroundColor) { setText(ecran1, mediaText, mediaTextColor, mediaTextBackgroundColor) }
    function showLocalFlashCodeEcran1(mediaType, mediaUrl) { ecran1.playlistUrlFlashCode = list(mediaUrl) }
    function showLocalAvalanchesEcran1(mediaType, mediaUrl) { ecran1.playlistUrlAvalanches = list(mediaUrl) }
    function showLocalTransportsEcran1(mediaType, mediaUrl) { ecran1.playlistUrlTransports = list(mediaUrl) }
    function showLocalAffluenceEcran1(mediaType, mediaUrl) { ecran1.playlistIdAffluence = list(mediaUrl) }

    // Zone 2.
    function showLocalMediaEcran2V2(mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche) { setMedia(ecran2, mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche, indexEcran2, positionVideoEcran2, tempsEcouleEcran2) }
    function showNextMediaEcran2() { ecran2.goToNextMedia() }
    function showDateTimeEcran2(mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) { setDateTime(ecran2, mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) }
    function showLocalMeteoEcran2(mediaType, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) { setMeteo(ecran2, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) }
    function showLocalFluxRssEcran2(mediaType, mediaRssAdress, mediaRssDelay) { setFluxRss(ecran2, mediaRssAdress, mediaRssDelay) }
    function showLocalPageWebEcran2(mediaType, mediaWebAdress, mediaWebRefresh, scriptJs) { setPageWeb(ecran2, mediaWebAdress, mediaWebRefresh, scriptJs) }
    function showLocalTextEcran2(mediaType, mediaText, mediaTextColor, mediaTextBackgroundColor) { setText(ecran2, mediaText, mediaTextColor, mediaTextBackgroundColor) }
    function showLocalFlashCodeEcran2(mediaType, mediaUrl) { ecran2.playlistUrlFlashCode = list(mediaUrl) }
    function showLocalAvalanchesEcran2(mediaType, mediaUrl) { ecran2.playlistUrlAvalanches = list(mediaUrl) }
    function showLocalTransportsEcran2(mediaType, mediaUrl) { ecran2.playlistUrlTransports = list(mediaUrl) }
    function showLocalAffluenceEcran2(mediaType, mediaUrl) { ecran2.playlistIdAffluence = list(mediaUrl) }

    // Zone 3.
    function showLocalMediaEcran3V2(mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche) { setMedia(ecran3, mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche, indexEcran3, positionVideoEcran3, tempsEcouleEcran3) }
    function showNextMediaEcran3() { ecran3.goToNextMedia() }
    function showDateTimeEcran3(mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) { setDateTime(ecran3, mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) }
    function showLocalMeteoEcran3(mediaType, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) { setMeteo(ecran3, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) }
    function showLocalFluxRssEcran3(mediaType, mediaRssAdress, mediaRssDelay) { setFluxRss(ecran3, mediaRssAdress, mediaRssDelay) }
    function showLocalPageWebEcran3(mediaType, mediaWebAdress, mediaWebRefresh, scriptJs) { setPageWeb(ecran3, mediaWebAdress, mediaWebRefresh, scriptJs) }
    function showLocalTextEcran3(mediaType, mediaText, mediaTextColor, mediaTextBackgroundColor) { setText(ecran3, mediaText, mediaTextColor, mediaTextBackgroundColor) }
    function showLocalFlashCodeEcran3(mediaType, mediaUrl) { ecran3.playlistUrlFlashCode = list(mediaUrl) }
    function showLocalAvalanchesEcran3(mediaType, mediaUrl) { ecran3.playlistUrlAvalanches = list(mediaUrl) }
    function showLocalTransportsEcran3(mediaType, mediaUrl) { ecran3.playlistUrlTransports = list(mediaUrl) }
    function showLocalAffluenceEcran3(mediaType, mediaUrl) { ecran3.playlistIdAffluence = list(mediaUrl) }

    // Zone 4.
    function showLocalMediaEcran4V2(mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche) { setMedia(ecran4, mediaEnable, mediaType, mediaDelay, mediaListVideo, mediaListImage, mediaOpacity, mediaTxt, nomAffiche, indexEcran4, positionVideoEcran4, tempsEcouleEcran4) }
    function showNextMediaEcran4() { ecran4.goToNextMedia() }
    function showDateTimeEcran4(mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) { setDateTime(ecran4, mediaDateDebut, mediaDateFin, mediaTimeDebut, mediaTimeFin, mediaDateDebut2, mediaDateFin2, mediaTimeDebut2, mediaTimeFin2, mediaDayOfWeek, mediaDayOfWeek2) }
    function showLocalMeteoEcran4(mediaType, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) { setMeteo(ecran4, mediaMeteoCity, mediaMeteoLangue, mediaMeteoZip) }
    function showLocalFluxRssEcran4(mediaType, mediaRssAdress, mediaRssDelay) { setFluxRss(ecran4, mediaRssAdress, mediaRssDelay) }
    function showLocalPageWebEcran4(mediaType, mediaWebAdress, mediaWebRefresh, scriptJs) { setPageWeb(ecran4, mediaWebAdress, mediaWebRefresh, scriptJs) }
    function showLocalTextEcran4(mediaType, mediaText, mediaTextColor, mediaTextBackgroundColor) { setText(ecran4, mediaText, mediaTextColor, mediaTextBackgroundColor) }
    function showLocalFlashCodeEcran4(mediaType, mediaUrl) { ecran4.playlistUrlFlashCode = list(mediaUrl) }
    function showLocalAvalanchesEcran4(mediaType, mediaUrl) { ecran4.playlistUrlAvalanches = list(mediaUrl) }
    function showLocalTransportsEcran4(mediaType, mediaUrl) { ecran4.playlistUrlTransports = list(mediaUrl) }
    function showLocalAffluenceEcran4(mediaType, mediaUrl) { ecran4.playlistIdAffluence = list(mediaUrl) }
    // ---- every zone ----

    function showCurrentDateDayOfWeek(dayofweek) {
        for (var i = 0; i < 4; ++i)
            zones[i].currentdayOfWeek = String(dayofweek)
    }

    function showCurrentIndicePlayer(Indice) {
        for (var i = 0; i < 4; ++i)
            zones[i].indicePlayer = String(Indice)
    }

    function showCommandPlayeur(cmd) {
        for (var i = 0; i < 4; ++i) {
            if (running(zones[i]))
                zones[i].commandManuel = cmd
        }
    }

    function setPlaylistSlide(indexCmd, indexSlide, nextMedia) {
        ecran1.indexCommand = indexCmd
        ecran1.indexManual = indexSlide
        if (nextMedia)
            ecran1.goToNextMedia()
    }

    function setActiveRadio() {
        for (var i = 0; i < 4; ++i)
            zones[i].activeRadio = true
    }

    function setVideoSynchro(position) {
        ecran1.setSeekSynchro(position)
    }

    function setBoucleUnique() {
        for (var i = 0; i < 4; ++i)
            zones[i].pasNessaireDeTerminerLaBoucle = true
    }

    function setBacheImage(active) {
        for (var i = 0; i < 4; ++i)
            zones[i].activeBacheImage = active
    }

    function showSinglePlayeur(cmd) {
        for (var i = 0; i < 4; ++i)
            zones[i].singlePlayer = cmd
    }

    function setVolume(cmd) {
        for (var i = 0; i < 4; ++i)
            zones[i].volume = cmd
    }

    function showMusique(File) {
        webtactile.fileMusique = File
    }

    // ---- status icon and logo ----

    function showCurrentStatus(status) {
        var code = String(status)
        if (code === "1") {
            myStatus.source = "../img/Update.png"
            myStatus.opacity = 0.8
        } else if (code === "2") {
            myStatus.source = "qrc:/img/Finish.png"
            myStatus.opacity = 1
            statusTimer.start()
        } else if (code === "8") {
            init()
        } else if (code === "9") {
            restart()
        } else {
            // The finished icon stays until the next status tick.
            myStatus.opacity = myStatus.opacity === 1 ? 0.99 : 0
        }
    }

    function logoOf(brand) {
        if (brand === "TALVO")
            return "qrc:/img/MarqueLogo/LogoTALVO.png"
        if (brand === "VELTRANO")
            return "qrc:/img/MarqueLogo/LogoVELTRANO.png"
        return ""
    }

    // ---- touch web application ----

    function showLocalSiteWebTactile(siteWebUrl, siteWebTimeout) {
        var address = String(siteWebUrl)
        if (address === urlExitTablette) {
            webtactile.stopWebTactile()
        } else if (address !== "" && address !== "NULL") {
            webtactile.webSiteTactileUrl = address
            webtactile.webSiteTimeout = String(siteWebTimeout)
            if (webtactile.webSiteTimeout === "OFF") {
                webtactile.init()
                initStop()
            }
        } else {
            webtactile.webSiteTactileUrl = ""
            webtactile.webSiteTimeout = ""
        }
    }

    onMouseClickChanged: {
        webtactile.mouseClick = mouseClick
        nbreTouch = nbreTouch + 1
        if (nbreTouch > 30) {
            touchValidation.stop()
            nbreTouch = 0
            qmlSignalPassword()
        } else if (urlSiteWeb !== "") {
            touchValidation.restart()
        }
    }
    onMouseXChanged: webtactile.mouseX = mouseX
    onMouseYChanged: webtactile.mouseY = mouseY
    onTouchEventChanged: webtactile.touchEvent = touchEvent

    // ---- end of the loop ----

    function zoneFinished(zone) {
        if (running(zone))
            return zone.boucleTerminee || !zone.mediaEcranPresent
        return true
    }

    function endLoop() {
        indexEcran1 = 0; indexEcran2 = 0; indexEcran3 = 0; indexEcran4 = 0
        positionVideoEcran1 = 0; positionVideoEcran2 = 0; positionVideoEcran3 = 0; positionVideoEcran4 = 0
        tempsEcouleEcran1 = 0; tempsEcouleEcran2 = 0; tempsEcouleEcran3 = 0; tempsEcouleEcran4 = 0
        for (var i = 0; i < 4; ++i)
            zones[i].boucleTerminee = false
        qmlSignalTimeBoucle()
    }

    function boucleUpdate() {
        for (var i = 0; i < 4; ++i) {
            if (!zoneFinished(zones[i]))
                return
        }
        if (!mySolvane.ready)
            endLoop()
    }

    // ---- timers ----

    Timer {
        id: statusTimer
        objectName: "statusTimer"
        interval: 3000
        repeat: true
        onTriggered: {
            myStatus.opacity = 0
            myMarque.source = rectangleEcran.logoOf(rectangleEcran.systemMarque)
        }
    }

    Timer {
        id: touchValidation
        objectName: "touchValidation"
        interval: 500
        onTriggered: {
            rectangleEcran.nbreTouch = 0
            if (!webtactile.visible) {
                webtactile.init()
                rectangleEcran.playStop()
            }
        }
    }

    Timer {
        id: touchPicture
        interval: 1000
        onTriggered: myImageTouch.opacity = 0
    }

    // ---- the picture ----

    Rectangle {
        id: rectanglePrincipal
        objectName: "rectanglePrincipal"
        x: 0
        y: 0
        width: 960
        height: 540
        z: 0
        color: "transparent"
        clip: true
        transformOrigin: Item.Center

        states: [
            State {
                name: "ECRANLED"
                AnchorChanges {
                    target: rectanglePrincipal
                    anchors.top: rectangleEcran.top
                    anchors.left: rectangleEcran.left
                }
            },
            State {
                name: "NORMAL"
                AnchorChanges {
                    target: rectanglePrincipal
                    anchors.horizontalCenter: rectangleEcran.horizontalCenter
                    anchors.verticalCenter: rectangleEcran.verticalCenter
                }
            }
        ]

        // Zone 1's elapsed slide time goes out as qmlSignalTempsEcoule.
        EcranSimple { id: ecran1; objectName: "ecran1"; z: 1; timeRefresh: rectangleEcran.intervalTimeRefresh; relaisTempsEcoule: rectangleEcran }
        EcranSimple { id: ecran2; objectName: "ecran2"; z: 1; timeRefresh: rectangleEcran.intervalTimeRefresh }
        EcranSimple { id: ecran3; objectName: "ecran3"; z: 1; timeRefresh: rectangleEcran.intervalTimeRefresh }
        EcranSimple { id: ecran4; objectName: "ecran4"; z: 1; timeRefresh: rectangleEcran.intervalTimeRefresh }

        Item {
            id: mynumercialClock
            objectName: "mynumercialClock"
            width: 960
            height: 540
            z: 1
            opacity: 0
            // Its time runs on a one-second timer: created only while shown.
            Loader {
                anchors.fill: parent
                active: mynumercialClock.opacity > 0
                sourceComponent: NumericalClock {
                    // Sized from the inner area, not from the corner it is shown in.
                    objectName: "numericalClock"
                    sizeSource: rectanglePrincipal
                    city: "Paris"
                    colorBackground: "#000000"
                    shift: 0
                }
            }
        }

        Image {
            id: myStatus
            objectName: "myStatus"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 5
            z: 2
            sourceSize.width: 50
            sourceSize.height: 50
            source: "qrc:/images/Link.png"
            opacity: 0
        }

        Rectangle {
            id: rectangleMarque
            objectName: "rectangleMarque"
            width: 100
            height: 70
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.rightMargin: 5
            radius: 20
            color: "transparent"
            opacity: 0
            z: 2
            Image {
                id: myMarque
                objectName: "myMarque"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 70
                sourceSize.height: 70
                source: ""
                onSourceChanged: logoFade.restart()
            }
            NumberAnimation {
                id: logoFade
                target: rectangleMarque
                property: "opacity"
                from: 0
                to: 1
                duration: 1000
            }
        }

        Image {
            id: myImageTouch
            anchors.fill: parent
            source: "qrc:/img/Touch.png"
            fillMode: Image.PreserveAspectCrop
            opacity: 0
        }

        WebSiteWebView {
            id: webtactile
            objectName: "webtactile"
            anchors.fill: parent
            z: 100
            url: rectangleEcran.urlAttente
            urlExitTablette: rectangleEcran.urlExitTablette
            onQmlSignalExit: {
                rectangleEcran.restart()
                rectangleEcran.qmlSignalExit()
            }
            onQmlSignalStopExecuteMouse: rectangleEcran.qmlSignalStopExecuteMouse()
            onQmlSignalUrlTactile: rectangleEcran.qmlSignalUrlTactile(url)
            onVisibleChanged: rectangleEcran.qmlSignalSiteWebVisible()
        }

        Solvane {
            id: mySolvane
            objectName: "mySolvane"
            z: 200
            visible: rectangleEcran.ticketVisible
            jsonPath: rectangleEcran.jsonpath
            ticketTypeMode: rectangleEcran.ticketMode
            onReadyJsonChanged: {
                if (ready)
                    rectangleEcran.qmlSignalTicketSolvane()
                else
                    rectangleEcran.endLoop()
            }
        }

        IvrelControl {
            id: myIvrel
            objectName: "myIvrel"
            portIvrel: "1234"
            onGenderListChanged: {
                var first = genderList && genderList.length > 0 ? String(genderList[0]) : ""
                if (first === "F")
                    rectangleEcran.qmlSignalDetectionCamera("Femme")
                else if (first === "H")
                    rectangleEcran.qmlSignalDetectionCamera("Homme")
            }
            onReadyChanged: {
                if (ready)
                    rectangleEcran.qmlSignalConnexionCameraOK()
            }
        }
    }

    // ---- zone relays ----

    Connections {
        target: ecran1
        function onIndexChanged() { rectangleEcran.qmlIndexEcran1(ecran1.index) }
    }

    Repeater {
        model: 4
        Item {
            Connections {
                target: rectangleEcran.zones[index]
                function onBoucleTermineeChanged() {
                    if (rectangleEcran.zones[index].boucleTerminee)
                        rectangleEcran.boucleUpdate()
                }
                function onMediaJoueChanged() {
                    if (rectangleEcran.zones[index].mediaJoue)
                        rectangleEcran.qmlSignalMediaJoue()
                }
                function onSiteWebVisibleChanged() { rectangleEcran.qmlSignalSiteWebVisible() }
                function onNomAfficheEnCoursChanged() {
                    rectangleEcran.qmlSignalNomAfficheEnCours(rectangleEcran.zones[index].nomAfficheEnCours)
                }
                function onNomVideoEnCoursChanged() {
                    rectangleEcran.qmlSignalNomVideoEnCours(rectangleEcran.zones[index].nomVideoEnCours)
                }
            }
        }
    }
}
