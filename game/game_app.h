#pragma once

#include "engine/app/app.h"

// How the game plugs into the engine's main loop: its options, building the main scene, checking
// the data.
sw::GameHooks GameAppHooks();
