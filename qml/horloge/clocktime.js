.pragma library

// Puts `date` into a clock's time properties and its time and date texts.
function show(clock, date, timeText, dateText) {
    clock.hours = date.getHours()
    clock.night = clock.hours < 7 || clock.hours > 19
    clock.minutes = date.getMinutes()
    clock.seconds = date.getSeconds()
    timeText.text = Qt.formatTime(date, "hh:mm:ss")
    dateText.text = Qt.formatDate(date, "dddd dd MMMM yyyy")
}
