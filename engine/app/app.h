#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/app/command_line.h"
#include "engine/app/game_options.h"

namespace sw {

class Scene;

// What the game gives the main loop.
struct GameHooks {
  // The game's own options: the command line's options the engine does not know, their usage
  // lines and their part of the run record. What it reads is in AppOptions::game.
  std::shared_ptr<const GameOptionParser> options;
  // Builds the main scene into `scene`; false with a message in `error` when the data is bad.
  std::function<bool(Scene& scene, const AppOptions& options, std::string* error)> buildScene;
  // Validates the scene data under a folder (--check-data); returns the exit code.
  std::function<int(const std::string& folder)> checkData;
  // Called once a frame after the window's and the script's input arrived and before the frame
  // runs: a further input source feeds Input here, as a person would.
  std::function<void(Scene& scene, const AppOptions& options)> beforeFrame;
  // Called once a frame after the frame ran.
  std::function<void(Scene& scene, const AppOptions& options)> afterFrame;
};

// The whole program: parses the command line, opens the settings store and the trace, builds
// the scene and runs the main loop until the frame count is reached or the player quits.
// Every run is seeded: by --seed, else from the system's entropy. The seed in use is the
// trace's first line, {"t": 0.0, "event": "seed", "seed": N}, and the hooks see it in
// options.seed; the second line names the settings file the run started from. --record writes
// what else the run depends on (each frame's input and time step) and --replay plays such a
// record again in place of every input source, to the same trace.
// Returns the process exit code: 0, 1 for bad data, 2 for a bad command line.
int RunApp(int argc, const char* const* argv, const GameHooks& hooks);

}  // namespace sw
