#pragma once

#include <QDateTime>

// The one clock of the program. Tests set it; production reads the system time.
namespace korvo {

QDateTime now();

// Makes now() answer `at`; with `running` the clock keeps ticking from there.
void setClock(const QDateTime &at, bool running = false);
void resetClock();

} // namespace korvo
