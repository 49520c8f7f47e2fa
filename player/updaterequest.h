#pragma once

#include <QString>

// The player update flag of the command file "DATA/COMMAND.txt": when the
// set-up menu request "#110#" is "0" or empty and "#777#" is "2", the flag
// goes back to "0" and the player updates itself. Varnelle reads it on a
// timer and calls UpdateVarnelle when this answers true.
namespace updaterequest {

inline const QString commandFile = QStringLiteral("DATA/COMMAND.txt");

// True when an update was asked for; the flag is then reset. A flag that
// cannot be reset is left for the next read and answers false, so the
// player does not reload at every read.
bool take();

} // namespace updaterequest
