#pragma once

#include <QString>

// The small settings files and top-file values the player reads at start.
namespace playersettings {

// Integer value of a text in base 10, 0 when it is not a number.
int toInt(const QString &text);

// VERSION of the top player file: the part before the first "|", as an
// integer; absent, "0" or not a number give 0.
int versionFromText(const QString &version);

// Tag "#400#" of "DATA/SCREEN.txt"; 0 when the file or the tag is missing.
int soundOutputCode();

// The "LUMEO" brand starts at full luminosity: "Luminosite" = "100" in
// "DATA/LUMEO.txt".
void resetLumeoLuminosity();

// True when "DATA/PIMSOR.txt" exists; *minutes is then its SynchFrequence.
bool synchronisationPeriod(int *minutes);

// TEMPSTRANSITION as given to the screen: "1500" when absent or empty.
QString fadeDuration(const QString &tempsTransition);

// MUTED as the screen's flag: only "OUI" mutes.
bool isMuted(const QString &muted);

} // namespace playersettings
