#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/app/command_line.h"
#include "engine/app/game_options.h"

// The game's own options on the command line: the built-in player, the level folder and the
// number of matches to play.
struct GameOptions {
  bool autoplay = false;
  // The built-in player's skill: "good" (sure and quick) or "novice" (a first-time player).
  std::string autoplaySkill = "good";
  std::string levelDir;  // empty: the game's own data folder
  std::optional<long> matches;
};

// The game's options of a run; none when the run's command line was read without the game's
// parser.
const GameOptions* GameOptionsOf(const sw::AppOptions& options);

// Reads the game's options from the command line and keeps those that shape a run in its record.
std::shared_ptr<const sw::GameOptionParser> MakeGameOptionParser();
