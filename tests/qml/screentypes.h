#pragma once

// Registers the QML types of the player's screen under their modules, as the player does.
void registerScreenTypes();
