#pragma once

// The video output selector: 0 at start; the display-resolution repair sets
// it to 2 once it has moved the picture to the second HDMI connector, and the
// video player then sends omxplayer's picture there ("--display=7").
extern int activeHdmiOutput;
