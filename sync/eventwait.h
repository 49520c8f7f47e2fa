#pragma once

// Returns after `ms` milliseconds. A local event loop runs meanwhile, so
// timers, sockets and signals of the whole program keep going without
// spinning the processor.
void waitProcessingEvents(int ms);
