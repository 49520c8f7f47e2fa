#pragma once

#include <QString>

class QWidget;

namespace kiosk {

// The tray's "Time(s)": asks for SYSTEMTRAYTIME on the numeric keypad and
// stores it in the maker file. Cancelling the keypad keeps the old value.
// True when a value was stored.
bool configureTrayTime();

// Renders the whole window (background and children) into a PNG file.
bool saveWindowPicture(QWidget *window, const QString &fileName);

} // namespace kiosk
