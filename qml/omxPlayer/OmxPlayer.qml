import QtQuick 2.12
import OmxPlayerInfo 1.0

// A zone's outside video player: the zone writes the omx_ values and calls
// the functions below; the player itself runs as a separate program.
Rectangle {
    id: root

    property string omx_source: ""
    property string omx_x: ""
    property string omx_y: ""
    property string omx_largeur: ""
    property string omx_hauteur: ""
    property string omx_largeurEcran: ""
    property string omx_hauteurEcran: ""
    property string omx_orientation: ""
    property int omx_position: 0
    property int omx_duration: 0
    property int omx_screen: 0
    property int omx_command_manuel: 3
    property var omx_playlist: []
    property var omx_playlistText: []
    property int omx_seek: 0
    property bool activeLoop: false
    property bool omx_activeRadio: false
    property int omx_indice: 0
    property bool omx_singlePlayeur: false
    property int omx_volume: 100

    signal stopVideo()
    signal pauseVideo()

    function play() {
        console.log("[" + omx_screen + "]" + "myOmxPlayer.play()")
        omxPlayer.play(activeLoop)
    }
    function pause() { omxPlayer.pause() }
    function stop() { omxPlayer.stop() }
    function init() { omxPlayer.init() }
    function setIndice(id) { omxPlayer.indice = id }
    function setTempsAffiche(id) { omxPlayer.tempsAffiche = id }
    function setSource(source) { omxPlayer.source = source }

    API_OMXPLAYER {
        id: omxPlayer
        window: [root.omx_x, root.omx_y, root.omx_largeur, root.omx_hauteur,
                 root.omx_orientation, root.omx_largeurEcran, root.omx_hauteurEcran].join(",")
        screen: root.omx_screen
        seek: root.omx_seek
        commandPlayeur: root.omx_command_manuel
        playlist: root.omx_playlist
        playlistText: root.omx_playlistText
        activeRadio: root.omx_activeRadio
        activeSinglePlayeur: root.omx_singlePlayeur
        commandVolume: root.omx_volume

        onPositionChanged: root.omx_position = position
        onStopped: root.stopVideo()
        onPaused: root.pauseVideo()
        onDurationChanged: root.omx_duration = Number(duration)
        onReadyChanged: console.log("OmxPlayer Change...")
    }
}
