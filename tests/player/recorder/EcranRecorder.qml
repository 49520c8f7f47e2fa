// Test root for the player: has every function, property and signal the
// player uses, and writes each call into `journal` as one line
// "name(types)" (s text, i integer, b boolean, ls text list) and its values
// into `values`. A call to anything else fails in the player, which logs it.
import QtQuick 2.12

Rectangle {
    id: root
    color: "black"
    property string journal: ""
    property string values: ""

    signal qmlSignalStopExecuteMouse()
    signal qmlSignalExit()
    signal qmlSignalPassword()
    signal qmlSignalTimeBoucle()
    signal qmlSignalSiteWebVisible()
    signal qmlSignalDetectionCamera(string ret)
    signal qmlSignalConnexionCameraOK()
    signal qmlSignalTicketSolvane()
    signal qmlIndexEcran1(int index)
    signal qmlSignalTempsEcoule(int index)
    signal qmlSignalNomAfficheEnCours(string nom)
    signal qmlSignalNomVideoEnCours(string nom)
    signal qmlSignalUrlTactile(string url)
    signal qmlSignalText(string a, string b)
    signal qmlSignalSlideTimeEcran1(int time)

    function typeOf(v) {
        if (typeof v === "string") return "s";
        if (typeof v === "boolean") return "b";
        if (typeof v === "number") return Number.isInteger(v) ? "i" : "n";
        if (v !== null && typeof v === "object" && v.length !== undefined) {
            for (var i = 0; i < v.length; ++i)
                if (typeof v[i] !== "string") return "l?";
            return "ls";
        }
        return String(typeof v);
    }
    function plain(v) {
        if (v !== null && typeof v === "object" && v.length !== undefined) {
            var a = [];
            for (var i = 0; i < v.length; ++i) a.push(v[i]);
            return a;
        }
        return v;
    }
    function record(name, args) {
        var types = [], vals = [];
        for (var i = 0; i < args.length; ++i) {
            types.push(typeOf(args[i]));
            vals.push(plain(args[i]));
        }
        journal += name + "(" + types.join(",") + ")\n";
        values += name + JSON.stringify(vals) + "\n";
    }
    property var systemProduct
    onSystemProductChanged: record("systemProduct=", [systemProduct])
    property var systemPath
    onSystemPathChanged: record("systemPath=", [systemPath])
    property var systemMarque
    onSystemMarqueChanged: record("systemMarque=", [systemMarque])
    property var systemDureeOpacite
    onSystemDureeOpaciteChanged: record("systemDureeOpacite=", [systemDureeOpacite])
    property var systemMuted
    onSystemMutedChanged: record("systemMuted=", [systemMuted])
    property var urlSiteWeb
    onUrlSiteWebChanged: record("urlSiteWeb=", [urlSiteWeb])
    property var jsonpath
    onJsonpathChanged: record("jsonpath=", [jsonpath])
    property var ticketMode
    onTicketModeChanged: record("ticketMode=", [ticketMode])
    property var ticketVisible
    onTicketVisibleChanged: record("ticketVisible=", [ticketVisible])
    property var mouseX
    onMouseXChanged: record("mouseX=", [mouseX])
    property var mouseY
    onMouseYChanged: record("mouseY=", [mouseY])
    property var mouseClick
    onMouseClickChanged: record("mouseClick=", [mouseClick])
    property var touchEvent
    onTouchEventChanged: record("touchEvent=", [touchEvent])
    property var intervalTimeRefresh
    onIntervalTimeRefreshChanged: record("intervalTimeRefresh=", [intervalTimeRefresh])
    property string urlExitTablette: ""
    property string urlAttente: ""
    property var indexEcran1: 0
    onIndexEcran1Changed: record("indexEcran1=", [indexEcran1])
    property var indexEcran2: 0
    onIndexEcran2Changed: record("indexEcran2=", [indexEcran2])
    property var indexEcran3: 0
    onIndexEcran3Changed: record("indexEcran3=", [indexEcran3])
    property var indexEcran4: 0
    onIndexEcran4Changed: record("indexEcran4=", [indexEcran4])
    property var positionVideoEcran1: 0
    onPositionVideoEcran1Changed: record("positionVideoEcran1=", [positionVideoEcran1])
    property var positionVideoEcran2: 0
    onPositionVideoEcran2Changed: record("positionVideoEcran2=", [positionVideoEcran2])
    property var positionVideoEcran3: 0
    onPositionVideoEcran3Changed: record("positionVideoEcran3=", [positionVideoEcran3])
    property var positionVideoEcran4: 0
    onPositionVideoEcran4Changed: record("positionVideoEcran4=", [positionVideoEcran4])
    property var tempsEcouleEcran1: 0
    onTempsEcouleEcran1Changed: record("tempsEcouleEcran1=", [tempsEcouleEcran1])
    property var tempsEcouleEcran2: 0
    onTempsEcouleEcran2Changed: record("tempsEcouleEcran2=", [tempsEcouleEcran2])
    property var tempsEcouleEcran3: 0
    onTempsEcouleEcran3Changed: record("tempsEcouleEcran3=", [tempsEcouleEcran3])
    property var tempsEcouleEcran4: 0
    onTempsEcouleEcran4Changed: record("tempsEcouleEcran4=", [tempsEcouleEcran4])
    function init() { record("init", arguments) }
    function initStop() { record("initStop", arguments) }
    function restart() { record("restart", arguments) }
    function startTactile() { record("startTactile", arguments) }
    function showTouchEcran() { record("showTouchEcran", arguments) }
    function statusPlayer() { record("statusPlayer", arguments) }
    function setPlaylistSlide(a0, a1, a2) { record("setPlaylistSlide", arguments) }
    function setBacheImage(a0) { record("setBacheImage", arguments) }
    function setBoucleUnique() { record("setBoucleUnique", arguments) }
    function setActiveRadio() { record("setActiveRadio", arguments) }
    function setVideoSynchro(a0) { record("setVideoSynchro", arguments) }
    function setVolume(a0) { record("setVolume", arguments) }
    function showMusique(a0) { record("showMusique", arguments) }
    function showCommandPlayeur(a0) { record("showCommandPlayeur", arguments) }
    function showSinglePlayeur(a0) { record("showSinglePlayeur", arguments) }
    function showCurrentStatus(a0) { record("showCurrentStatus", arguments) }
    function showCurrentIndicePlayer(a0) { record("showCurrentIndicePlayer", arguments) }
    function showCurrentDateDayOfWeek(a0) { record("showCurrentDateDayOfWeek", arguments) }
    function showLocalSizeEcran(a0, a1, a2, a3, a4, a5, a6, a7) { record("showLocalSizeEcran", arguments) }
    function showLocalSiteWebTactile(a0, a1) { record("showLocalSiteWebTactile", arguments) }
    function showLocalMediaEcran1V2(a0, a1, a2, a3, a4, a5, a6, a7) { record("showLocalMediaEcran1V2", arguments) }
    function showLocalMediaEcran2V2(a0, a1, a2, a3, a4, a5, a6, a7) { record("showLocalMediaEcran2V2", arguments) }
    function showLocalMediaEcran3V2(a0, a1, a2, a3, a4, a5, a6, a7) { record("showLocalMediaEcran3V2", arguments) }
    function showLocalMediaEcran4V2(a0, a1, a2, a3, a4, a5, a6, a7) { record("showLocalMediaEcran4V2", arguments) }
    function showNextMediaEcran1() { record("showNextMediaEcran1", arguments) }
    function showNextMediaEcran2() { record("showNextMediaEcran2", arguments) }
    function showNextMediaEcran3() { record("showNextMediaEcran3", arguments) }
    function showNextMediaEcran4() { record("showNextMediaEcran4", arguments) }
    function showDateTimeEcran1(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9) { record("showDateTimeEcran1", arguments) }
    function showDateTimeEcran2(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9) { record("showDateTimeEcran2", arguments) }
    function showDateTimeEcran3(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9) { record("showDateTimeEcran3", arguments) }
    function showDateTimeEcran4(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9) { record("showDateTimeEcran4", arguments) }
    function showLocalMeteoEcran1(a0, a1, a2, a3) { record("showLocalMeteoEcran1", arguments) }
    function showLocalMeteoEcran2(a0, a1, a2, a3) { record("showLocalMeteoEcran2", arguments) }
    function showLocalMeteoEcran3(a0, a1, a2, a3) { record("showLocalMeteoEcran3", arguments) }
    function showLocalMeteoEcran4(a0, a1, a2, a3) { record("showLocalMeteoEcran4", arguments) }
    function showLocalTextEcran1(a0, a1, a2, a3) { record("showLocalTextEcran1", arguments) }
    function showLocalTextEcran2(a0, a1, a2, a3) { record("showLocalTextEcran2", arguments) }
    function showLocalTextEcran3(a0, a1, a2, a3) { record("showLocalTextEcran3", arguments) }
    function showLocalTextEcran4(a0, a1, a2, a3) { record("showLocalTextEcran4", arguments) }
    function showLocalFlashCodeEcran1(a0, a1) { record("showLocalFlashCodeEcran1", arguments) }
    function showLocalFlashCodeEcran2(a0, a1) { record("showLocalFlashCodeEcran2", arguments) }
    function showLocalFlashCodeEcran3(a0, a1) { record("showLocalFlashCodeEcran3", arguments) }
    function showLocalFlashCodeEcran4(a0, a1) { record("showLocalFlashCodeEcran4", arguments) }
    function showLocalAvalanchesEcran1(a0, a1) { record("showLocalAvalanchesEcran1", arguments) }
    function showLocalAvalanchesEcran2(a0, a1) { record("showLocalAvalanchesEcran2", arguments) }
    function showLocalAvalanchesEcran3(a0, a1) { record("showLocalAvalanchesEcran3", arguments) }
    function showLocalAvalanchesEcran4(a0, a1) { record("showLocalAvalanchesEcran4", arguments) }
    function showLocalTransportsEcran1(a0, a1) { record("showLocalTransportsEcran1", arguments) }
    function showLocalTransportsEcran2(a0, a1) { record("showLocalTransportsEcran2", arguments) }
    function showLocalTransportsEcran3(a0, a1) { record("showLocalTransportsEcran3", arguments) }
    function showLocalTransportsEcran4(a0, a1) { record("showLocalTransportsEcran4", arguments) }
    function showLocalAffluenceEcran1(a0, a1) { record("showLocalAffluenceEcran1", arguments) }
    function showLocalAffluenceEcran2(a0, a1) { record("showLocalAffluenceEcran2", arguments) }
    function showLocalAffluenceEcran3(a0, a1) { record("showLocalAffluenceEcran3", arguments) }
    function showLocalAffluenceEcran4(a0, a1) { record("showLocalAffluenceEcran4", arguments) }
    function showLocalPageWebEcran1(a0, a1, a2, a3) { record("showLocalPageWebEcran1", arguments) }
    function showLocalPageWebEcran2(a0, a1, a2, a3) { record("showLocalPageWebEcran2", arguments) }
    function showLocalPageWebEcran3(a0, a1, a2, a3) { record("showLocalPageWebEcran3", arguments) }
    function showLocalPageWebEcran4(a0, a1, a2, a3) { record("showLocalPageWebEcran4", arguments) }
    function showLocalFluxRssEcran1(a0, a1, a2) { record("showLocalFluxRssEcran1", arguments) }
    function showLocalFluxRssEcran2(a0, a1, a2) { record("showLocalFluxRssEcran2", arguments) }
    function showLocalFluxRssEcran3(a0, a1, a2) { record("showLocalFluxRssEcran3", arguments) }
    function showLocalFluxRssEcran4(a0, a1, a2) { record("showLocalFluxRssEcran4", arguments) }
}
