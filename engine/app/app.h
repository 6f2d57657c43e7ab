#pragma once

#include <functional>
#include <string>

#include "engine/app/command_line.h"

namespace sw {

class Scene;

// What the game gives the main loop.
struct GameHooks {
  // Builds the main scene into `scene`; false with a message in `error` when the data is bad.
  std::function<bool(Scene& scene, const AppOptions& options, std::string* error)> buildScene;
  // Validates the scene data under a folder (--check-data); returns the exit code.
  std::function<int(const std::string& folder)> checkData;
  // Called once a frame after the frame ran (the built-in player, --matches counting).
  std::function<void(Scene& scene, const AppOptions& options)> afterFrame;
};

// The whole program: parses the command line, opens the settings store and the trace, builds
// the scene and runs the main loop until the frame count is reached or the player quits.
// Returns the process exit code: 0, 1 for bad data, 2 for a bad command line.
int RunApp(int argc, const char* const* argv, const GameHooks& hooks);

}  // namespace sw
