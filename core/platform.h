#pragma once

#include <QString>

// The platform name of this device: the product type, refined on a Raspberry
// Pi by its model file into "raspberry4" or "raspberry3". KORVO_PLATFORM,
// when set, is the answer.
QString detectPlatform();
// Same, with the system's product version given (QSysInfo::productVersion()
// otherwise).
QString detectPlatform(const QString &productVersion);

// "raspbian", "raspberry4" or "raspberry3": the kinds that run the Raspberry
// Pi's own tools.
bool isRaspberryKind(const QString &system);

// The Raspberry kinds, "ubuntu" and "dedevuvuz-stft-hawk": the Linux systems
// whose clock and host name the program sets.
bool isLinuxKind(const QString &system);
