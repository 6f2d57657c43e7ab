#pragma once

#include <any>
#include <optional>
#include <string>

#include "engine/app/game_options.h"
#include "engine/ui/safe_area.h"

namespace sw {

// The options of one run, as the command line gives them.
struct AppOptions {
  bool headless = false;
  // Game seconds a headless frame counts.
  float frameTime = 1.0f / 60.0f;
  std::optional<unsigned long long> seed;
  std::string dataDir;  // empty: the default folder of the settings store
  std::optional<long> frames;
  std::string inputFile;
  std::string traceFile;
  int width = 540;
  int height = 960;
  std::string screenshotFile;
  std::optional<long> dumpFrame;  // the frame (from 1) whose drawn scene is written out
  std::string dumpFrameFile;
  std::string recordFile;  // --record: what the run depends on, written as it plays
  std::string replayFile;  // --replay: a record to play again
  ScreenInsets safeArea;   // what the UI keeps clear of, in pixels from each edge
  bool checkData = false;
  std::string checkDataDir;  // empty: the game's data folder
  bool help = false;
  // The game's own options, as its parser read them (GameOptionParser); empty without one.
  std::any game;
};

// Parses argv; the options the engine does not know go to `game` (none: they are unknown). On a
// bad option returns false and a one-line message in `error`.
bool ParseCommandLine(int argc, const char* const* argv, const GameOptionParser* game,
                      AppOptions& options, std::string* error);
inline bool ParseCommandLine(int argc, const char* const* argv, AppOptions& options,
                             std::string* error) {
  return ParseCommandLine(argc, argv, nullptr, options, error);
}
// The usage text printed by --help and after a bad option, with the game's part.
std::string Usage(const GameOptionParser* game = nullptr);

}  // namespace sw
