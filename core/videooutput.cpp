/*
 * Defines the process-wide output selector that the header declares.
 */
#include "videooutput.h"

int activeHdmiOutput = 0;
