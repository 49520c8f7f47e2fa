#pragma once

#include <QString>

// The hidden access code that quits the player, and the companion
// service's stop of the outside watchdog before it goes.
namespace accesscode {

// True when `typed` is the access code (setting ACCESS_CODE).
bool matches(const QString &typed);

// When the companion service is installed, asks it to stop the watchdog
// ("sudo killall Gardo" under "#200#" of "DATA/WARDEL.txt"). False when the
// file could not be written.
bool requestWatchdogStop();

} // namespace accesscode
