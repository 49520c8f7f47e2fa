import QtQuick 2.15

// The clocks' white, bold, raised text; `size` in pixels.
Text {
    property real size
    color: "white"
    font.bold: true
    font.pixelSize: Math.max(1, size)
    style: Text.Raised
    styleColor: "white"
}
