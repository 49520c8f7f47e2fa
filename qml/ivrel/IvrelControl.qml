import QtQuick 2.5
import IvrelInfo 1.0

// The audience camera for the player's screen: the screen reads genderList
// and ready.
Item {
    id: root
    width: 960
    height: 540

    property var genderList
    property var ageList
    property string portIvrel
    property bool ready: false

    API_IVREL {
        id: ivrel
        port: root.portIvrel

        onGenderChanged: {
            console.log("genderList Change ready")
            root.genderList = gender
        }
        onAgeChanged: {
            console.log("ageList Change ready")
            root.ageList = age
        }
        onReadyChanged: root.ready = ready
    }
}
