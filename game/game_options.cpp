/*
 * Parses, checks and records the game's own command-line options for the engine. Defaults supplies
 * a GameOptions inside a std::any, TakeOption fills it one argument at a time, and Check judges
 * the combination. WriteStart and ReadStart carry the match count and the level folder to and from
 * a run's start fields. The parser keeps no state of its own, so one const object serves all these
 * calls.
 */
#include "game/game_options.h"

#include <algorithm>

namespace {

using nlohmann::json;

class GameCommandLine final : public sw::GameOptionParser {
 public:
  std::any Defaults() const override { return GameOptions(); }

  Take TakeOption(sw::OptionArgs& args, std::any& options, std::string& error) const override {
    // The reference form of any_cast throws std::bad_any_cast unless options holds a GameOptions,
    // as Defaults() provides.
    GameOptions& game = std::any_cast<GameOptions&>(options);
    const std::string& arg = args.name();
    if (arg == "--autoplay") {
      game.autoplay = true;
    } else if (arg == "--autoplay-skill") {
      std::string skill;
      if (!args.Value(skill) || (skill != "good" && skill != "novice")) {
        error = "--autoplay-skill needs good or novice";
        return Take::kBad;
      }
      game.autoplaySkill = skill;
    } else if (arg == "--level-dir") {
      if (!args.Value(game.levelDir)) {
        error = "--level-dir needs a folder";
        return Take::kBad;
      }
    } else if (arg == "--matches") {
      std::string text;
      long long n = 0;
      if (!args.Value(text) || !sw::ParseWholeNumber(text, n) || n < 1) {
        error = "--matches needs a whole number of 1 or more";
        return Take::kBad;
      }
      game.matches = static_cast<long>(n);
    } else {
      // A name not listed above is handed back with the options and the error text untouched.
      return Take::kNotMine;
    }
    return Take::kTaken;
  }

  bool Check(const sw::AppOptions& options, const std::vector<std::string>& given,
             std::string& error) const override {
    const GameOptions& game = std::any_cast<const GameOptions&>(options.game);
    if (options.frames && game.matches) {
      error = "--frames and --matches cannot be given together";
      return false;
    }
    // The skill's value can't tell whether it was typed, because good is also the default, so the
    // given names are searched.
    const bool skillGiven =
        std::find(given.begin(), given.end(), "--autoplay-skill") != given.end();
    if (skillGiven && !game.autoplay && !options.checkData && !options.help) {
      error = "--autoplay-skill needs --autoplay";
      return false;
    }
    return true;
  }

  std::string UsageSynopsis() const override {
    return "[--autoplay [--autoplay-skill good|novice]] [--level-dir DIR] [--matches N]\n";
  }

  std::string UsageOptions() const override {
    return "  --autoplay         let the built-in player play through the pointer\n"
           "  --autoplay-skill K the built-in player's skill: good (default) or novice\n"
           "  --level-dir DIR    read the level files from DIR\n"
           "  --matches N        stop after N matches (not with --frames)\n";
  }

  // A replay plays the recorded input in place of every source, the built-in player's too.
  std::vector<std::string> FixedByRecord() const override {
    return {"--autoplay", "--autoplay-skill", "--matches", "--level-dir"};
  }

  std::vector<std::string> StartFields() const override { return {"matches", "levelDir"}; }

  void WriteStart(const std::any& options, nlohmann::ordered_json& start) const override {
    const GameOptions& game = std::any_cast<const GameOptions&>(options);
    // No match limit is written as null, which ReadStart accepts just like a missing field.
    start["matches"] = game.matches ? json(*game.matches) : json(nullptr);
    start["levelDir"] = game.levelDir;
  }

  bool ReadStart(const json& start, std::any& options) const override {
    GameOptions& game = std::any_cast<GameOptions&>(options);
    if (start.contains("matches") && !start["matches"].is_null()) {
      // Refuses 0, 2.5 or a 3 written as text; the type is tested first because get would throw on
      // a text.
      if (!start["matches"].is_number_integer() || start["matches"].get<long long>() < 1) {
        return false;
      }
      game.matches = start["matches"].get<long>();
    }
    // Unlike matches, the folder field must be present, though its text may be empty. When this
    // refuses, a match count read above is already in options.
    if (!start.contains("levelDir") || !start["levelDir"].is_string()) {
      return false;
    }
    game.levelDir = start["levelDir"].get<std::string>();
    return true;
  }
};

}  // namespace

const GameOptions* GameOptionsOf(const sw::AppOptions& options) {
  // The pointer form of any_cast returns nullptr instead of throwing when the std::any is empty or
  // holds another type.
  return std::any_cast<GameOptions>(&options.game);
}

std::shared_ptr<const sw::GameOptionParser> MakeGameOptionParser() {
  return std::make_shared<const GameCommandLine>();
}
