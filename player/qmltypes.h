#pragma once

// Registers the ten QML content types the screen imports, under their
// modules and versions, and WeatherData as a meta type. Once per process.
void registerPlayerQmlTypes();
