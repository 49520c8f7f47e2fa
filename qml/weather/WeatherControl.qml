import QtQuick 2.12
import WeatherInfo 1.0

// The current weather as plain properties, for scripts of the screen.
Item {
    id: control
    visible: false

    property string codePostaleMeteo: ""
    property string temperatureMeteo: "NULL"
    property string iconMeteo: "NULL"
    property string descriptionMeteo: "NULL"
    property string leverSoleilMeteo: "NULL"
    property string coucherSoleilMeteo: "NULL"
    property string humiditeMeteo: "NULL"
    property string pressionMeteo: "NULL"
    property string ventMeteo: "NULL"
    property int dataReady: 0

    function updateMeteoControl() {
        temperatureMeteo = modelControl.weather.temperature
        iconMeteo = modelControl.weather.weatherIcon
        descriptionMeteo = modelControl.weather.weatherDescription
        leverSoleilMeteo = modelControl.weather.sunrise
        coucherSoleilMeteo = modelControl.weather.sunset
        humiditeMeteo = modelControl.weather.humidite
        pressionMeteo = modelControl.weather.pression
        ventMeteo = modelControl.weather.vent
        console.log("temperatureMeteo=" + temperatureMeteo)
        console.log("iconMeteo=" + iconMeteo)
        console.log("descriptionMeteo=" + descriptionMeteo)
        console.log("leverSoleilMeteo=" + leverSoleilMeteo)
        console.log("coucherSoleilMeteo=" + coucherSoleilMeteo)
        console.log("humiditeMeteo=" + humiditeMeteo)
        console.log("pressionMeteo=" + pressionMeteo)
        console.log("ventMeteo=" + ventMeteo)
        dataReady++
    }

    AppModel {
        id: modelControl
        zip: control.codePostaleMeteo
        onReadyChanged: control.updateMeteoControl()
        onWeatherChanged: control.updateMeteoControl()
    }
}
