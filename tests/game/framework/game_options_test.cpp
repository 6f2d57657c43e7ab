// The game's own options: the engine hands it what it does not know, shows its usage lines, and
// keeps its part of a run's start in the record, which a replay then refuses from the command line.
#include "game/game_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/command_line.h"
#include "engine/app/run_record.h"
#include "game/game_app.h"
#include "support/data_folder_fixture.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

bool Parse(std::vector<const char*> args, sw::AppOptions& options, std::string& error,
           const sw::GameOptionParser* game) {
  args.insert(args.begin(), "stackwood");
  return sw::ParseCommandLine(static_cast<int>(args.size()), args.data(), game, options, &error);
}

TEST(GameOptionsTest, TheGameReadsItsOwnOptionsBesideTheEngines) {
  const auto parser = MakeGameOptionParser();
  sw::AppOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--autoplay", "--seed", "4", "--autoplay-skill", "novice",
                     "--level-dir", "/tmp/levels", "--matches", "3", "--frame-time", "1/15"},
                    o, error, parser.get()))
      << error;
  const GameOptions* game = GameOptionsOf(o);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->autoplay);
  EXPECT_EQ(game->autoplaySkill, "novice");
  EXPECT_EQ(game->levelDir, "/tmp/levels");
  EXPECT_EQ(game->matches, 3);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.seed, 4u);
  EXPECT_FLOAT_EQ(o.frameTime, 1.0f / 15.0f);

  // None of them given: the game's defaults.
  sw::AppOptions none;
  ASSERT_TRUE(Parse({"--headless"}, none, error, parser.get())) << error;
  ASSERT_NE(GameOptionsOf(none), nullptr);
  EXPECT_FALSE(GameOptionsOf(none)->autoplay);
  EXPECT_EQ(GameOptionsOf(none)->autoplaySkill, "good") << "the default skill";
  EXPECT_TRUE(GameOptionsOf(none)->levelDir.empty());
  EXPECT_FALSE(GameOptionsOf(none)->matches);

  // The engine alone knows none of them.
  sw::AppOptions engineOnly;
  EXPECT_FALSE(Parse({"--headless", "--autoplay"}, engineOnly, error, nullptr));
  EXPECT_EQ(error, "unknown option '--autoplay'");
  EXPECT_EQ(GameOptionsOf(engineOnly), nullptr);
}

TEST(GameOptionsTest, BadGameOptionsGetTheirOneLineMessages) {
  const auto parser = MakeGameOptionParser();
  const struct {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--frames", "5", "--matches", "2"}, "--frames and --matches cannot be given together"},
      {{"--matches", "2", "--frames", "5"}, "--frames and --matches cannot be given together"},
      {{"--matches", "0"}, "--matches needs a whole number of 1 or more"},
      {{"--matches", "+2"}, "--matches needs a whole number of 1 or more"},
      {{"--matches"}, "--matches needs a whole number of 1 or more"},
      {{"--autoplay", "--autoplay-skill", "expert"}, "--autoplay-skill needs good or novice"},
      {{"--autoplay", "--autoplay-skill"}, "--autoplay-skill needs good or novice"},
      {{"--autoplay-skill", "novice"}, "--autoplay-skill needs --autoplay"},
      {{"--level-dir", ""}, "--level-dir needs a folder"},
      {{"--level-dir", "--headless"}, "--level-dir needs a folder"},
  };
  for (const auto& c : cases) {
    sw::AppOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error, parser.get())) << c.args[0];
    EXPECT_EQ(error, c.says) << c.args[0];
  }
  // The skill rule leaves the data check and the help alone.
  sw::AppOptions check;
  std::string error;
  EXPECT_TRUE(Parse({"--check-data", "--autoplay-skill", "novice"}, check, error, parser.get()))
      << error;

  // The game's run says why, then shows the usage with the game's lines; --help shows them too.
  std::string err;
  EXPECT_EQ(sw::RunGameInProcess({"--level-dir", ""}, err), 2);
  EXPECT_THAT(err, HasSubstr("stackwood: --level-dir needs a folder\nusage: stackwood"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(sw::RunGameInProcess({"--help"}, err), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  for (const char* line :
       {"[--autoplay [--autoplay-skill good|novice]] [--level-dir DIR]",
        "  --frames N         stop after N frames\n", "  --matches N        stop after N matches",
        "  --autoplay-skill K the built-in player's skill"}) {
    EXPECT_THAT(help, HasSubstr(line));
  }
}

class GameRecordTest : public sw::DataFolderTest {
 protected:
  GameRecordTest() : DataFolderTest("stackwood-gamerecord-") {}

  // A run of the engine's loop with only the game's options, no scene; the game's options of
  // its last frame in `seen`.
  int Run(std::vector<std::string> args, GameOptions& seen) {
    sw::GameHooks hooks;
    hooks.options = MakeGameOptionParser();
    hooks.afterFrame = [&seen](sw::Scene&, const sw::AppOptions& options) {
      if (GameOptionsOf(options) != nullptr) {
        seen = *GameOptionsOf(options);
      }
    };
    args.insert(args.begin(), "stackwood");
    std::vector<const char*> argv;
    for (const auto& a : args) {
      argv.push_back(a.c_str());
    }
    testing::internal::CaptureStderr();
    const int code = sw::RunApp(static_cast<int>(argv.size()), argv.data(), hooks);
    err = testing::internal::GetCapturedStderr();
    return code;
  }

  std::string err;
};

// The record keeps the game's options that shape a run where they always were in its start, and
// the replay starts with them.
TEST_F(GameRecordTest, AReplayStartsWithTheRecordedGameOptions) {
  const std::string record = (folder / "run.record").string();
  std::ofstream(folder / "quit.jsonl") << "{\"t\": 0.05, \"key\": \"Escape\"}\n";
  GameOptions recorded;
  ASSERT_EQ(Run({"--headless", "--matches", "7", "--level-dir", "/levels of mine", "--data-dir",
                 (folder / "data").string(), "--input", (folder / "quit.jsonl").string(),
                 "--record", record},
                recorded),
            0)
      << err;
  std::ifstream in(record);
  std::string start;
  std::getline(in, start);
  EXPECT_THAT(start,
              HasSubstr(R"("frames":null,"matches":7,"levelDir":"/levels of mine","settings":)"));

  GameOptions replayed;
  ASSERT_EQ(Run({"--headless", "--replay", record}, replayed), 0) << err;
  EXPECT_EQ(replayed.matches, 7);
  EXPECT_EQ(replayed.levelDir, "/levels of mine");
  EXPECT_FALSE(replayed.autoplay);

  // Each of the game's options that would start it otherwise is refused with the replay.
  for (const std::vector<std::string>& more : {std::vector<std::string>{"--autoplay"},
                                               {"--autoplay", "--autoplay-skill", "novice"},
                                               {"--matches", "2"},
                                               {"--level-dir", "/tmp"}}) {
    std::vector<std::string> args{"--headless", "--replay", record};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(Run(args, replayed), 2) << more[0];
    EXPECT_THAT(err, HasSubstr("--replay takes the run's start from its record: " + more[0] +
                               " cannot be given with it"));
  }
}

// Records as they were written before keep loading, and a start whose game fields are bad is
// told as before.
TEST_F(GameRecordTest, TheGamesStartFieldsAreReadBackOrRefused) {
  const auto parser = MakeGameOptionParser();
  const std::string record = (folder / "run.record").string();
  const std::string head = R"({"record":1,"seed":7,"width":540,"height":960,"frames":null,)";
  const std::string tail = R"("settings":null,"safeArea":[0,0,0,0]})";
  const struct {
    std::string fields;
    bool good;
    std::optional<long> matches;
    const char* levelDir;
  } cases[] = {
      {R"("matches":2,"levelDir":"lv",)", true, 2, "lv"},
      {R"("matches":null,"levelDir":"",)", true, std::nullopt, ""},
      {R"("levelDir":"",)", true, std::nullopt, ""},
      {R"("matches":0,"levelDir":"",)", false, std::nullopt, ""},
      {R"("matches":"2","levelDir":"",)", false, std::nullopt, ""},
      {R"("matches":2,)", false, std::nullopt, ""},
      {R"("matches":2,"levelDir":3,)", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(record) << head << c.fields << tail << "\n{\"dt\": 0.016}\n";
    sw::RunReplay replay;
    std::string error;
    ASSERT_EQ(replay.Load(record, parser.get(), &error), c.good) << c.fields << ": " << error;
    if (!c.good) {
      EXPECT_EQ(error, record +
                           ":1: expected the run's start: \"seed\", \"width\", \"height\", "
                           "\"frames\", \"matches\", \"levelDir\" and \"settings\"")
          << c.fields;
      continue;
    }
    const GameOptions* game = std::any_cast<GameOptions>(&replay.start().game);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->matches, c.matches) << c.fields;
    EXPECT_EQ(game->levelDir, c.levelDir) << c.fields;
  }
}

}  // namespace
