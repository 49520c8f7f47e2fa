#pragma once

// Program-wide values fixed by main at start-up.
struct StartupValues {
    static inline int screenNumber = 0;   // from "ECRAN<n>" on the command line; picks the data folder
    static inline double fontRatio = 1.0; // keypads scale their fonts by it
    static inline int windowX = 0;        // where the outside video player is placed
};
