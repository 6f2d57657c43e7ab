// Whole matches of the shipped game, headless, played by the built-in player or by an input
// script; only the trace and the settings file are looked at.

#include <gtest/gtest.h>

#include "e2e/game_run.h"

#include <algorithm>

namespace e2e {
namespace {

using nlohmann::json;

// A seed under which the built-in player wins its first match of level 1.
constexpr const char* kWinSeed = "1";

std::vector<std::string> Headless(const Folder& folder, std::vector<std::string> more) {
  std::vector<std::string> args{"--headless", "--data-dir", folder / "data", "--trace",
                                folder / "trace.jsonl"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The (index, number) of every level built, in order.
std::vector<std::pair<int, int>> Levels(const std::vector<json>& trace) {
  std::vector<std::pair<int, int>> levels;
  for (const auto& e : Events(trace, "level")) {
    levels.emplace_back(e["index"].get<int>(), e["number"].get<int>());
  }
  return levels;
}

std::vector<bool> Results(const std::vector<json>& trace) {
  std::vector<bool> results;
  for (const auto& e : Events(trace, "result")) {
    results.push_back(e["won"].get<bool>());
  }
  return results;
}

TEST(MatchEndToEnd, AWonMatchFromAFreshDataFolderStoresTheNextLevelAndTheReward) {
  Folder folder("won");
  ASSERT_EQ(RunGame(Headless(folder, {"--autoplay", "--seed", kWinSeed, "--matches", "1"})), 0);
  const auto trace = ReadTrace(folder / "trace.jsonl");

  ASSERT_EQ(Results(trace), std::vector<bool>{true});
  // The tower filled by the player, then three hits in the finale.
  const auto full = Events(trace, "full");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0]["winner"], 1);
  int hits = 0;
  for (const auto& shot : Events(trace, "shot")) {
    hits += shot["hit"].get<bool>() ? 1 : 0;
  }
  EXPECT_EQ(hits, 3);
  const auto rewards = Events(trace, "reward");
  ASSERT_EQ(rewards.size(), 1u);
  const int reward = rewards[0]["amount"].get<int>();
  EXPECT_GE(reward, 50);
  EXPECT_LT(reward, 150);
  // The next button built the next level, shown one higher.
  EXPECT_EQ(Levels(trace), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));

  const json settings = ReadSettings(folder / "data");
  EXPECT_EQ(settings, SettingsFromTrace(trace));
  EXPECT_EQ(settings.value("savedLevelNum", 0), 2);
  EXPECT_EQ(settings.value("curLevelNum", 0), 1);
  EXPECT_EQ(settings.value("coinNum", 0), reward);
}

TEST(MatchEndToEnd, AFreshDataFolderTeachesEachHintOnceAndARestartShowsNoneAgain) {
  Folder folder("hints");
  ASSERT_EQ(RunGame(Headless(folder, {"--autoplay", "--seed", kWinSeed, "--matches", "1"})), 0);
  const auto trace = ReadTrace(folder / "trace.jsonl");
  std::vector<std::string> shown;
  for (const auto& e : Events(trace, "hint")) {
    shown.push_back(e["id"].get<std::string>());
  }
  // The first steps in the order they come, each once; the finale's at its start.
  const std::vector<std::string> taught = {"move", "trees", "tower", "aim"};
  size_t next = 0;
  for (const std::string& id : shown) {
    EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 1) << id;
    if (next < taught.size() && id == taught[next]) {
      ++next;
    }
  }
  EXPECT_EQ(next, taught.size()) << "taught in order: move, trees, tower, aim";
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(ReadSettings(folder / "data").value("hintsSeen", 0), 0);

  // The next run on the same folder shows none of them again (only a hint whose moment did not
  // come in the first match may still show, once).
  ASSERT_EQ(RunGame({"--headless", "--autoplay", "--seed", kWinSeed, "--matches", "1", "--data-dir",
                     folder / "data", "--trace", folder / "again.jsonl"}),
            0);
  for (const auto& e : Events(ReadTrace(folder / "again.jsonl"), "hint")) {
    const std::string id = e["id"].get<std::string>();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), id), 0) << id << " shown again";
    shown.push_back(id);
  }
}

TEST(MatchEndToEnd, ALostMatchFromAFreshDataFolderIsRetriedOnTheSameLevel) {
  Folder folder("lost");
  // A player who presses Enter now and then and never moves: Enter starts the match, the rivals
  // fill their towers, and a later Enter presses the fail screen's retry.
  {
    std::ofstream script(folder / "idle.jsonl");
    for (int t = 1; t < 900; t += 7) {
      script << "{\"t\": " << t << ", \"key\": \"Return\"}\n";
    }
  }
  ASSERT_EQ(RunGame(Headless(folder,
                             {"--seed", "5", "--matches", "1", "--input", folder / "idle.jsonl"})),
            0);
  const auto trace = ReadTrace(folder / "trace.jsonl");

  ASSERT_EQ(Results(trace), std::vector<bool>{false});
  const auto full = Events(trace, "full");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_NE(full[0]["winner"], 1);
  EXPECT_TRUE(Events(trace, "reward").empty());
  // The retry builds the same level with the same number.
  EXPECT_EQ(Levels(trace), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}}));

  const json settings = ReadSettings(folder / "data");
  EXPECT_EQ(settings, SettingsFromTrace(trace));
  EXPECT_EQ(settings.value("savedLevelNum", 0), 1);
  EXPECT_EQ(settings.value("curLevelNum", 0), 0);
  EXPECT_EQ(settings.value("coinNum", 0), 0);
}

TEST(MatchEndToEnd, WinningTheLastLevelWrapsTheListWhileTheShownNumberCountsOn) {
  Folder folder("wrap");
  // A list of two levels, both the shipped level 1, with the progress standing on the second.
  fs::create_directories(folder / "levels");
  for (const char* name : {"a.json", "b.json"}) {
    fs::copy_file(SW_TEST_DIR "/../data/levels/level1.json", folder / "levels" + "/" + name);
  }
  fs::create_directories(folder / "data");
  std::ofstream(folder / "data/settings.json")
      << R"({"curLevelNum": 1, "savedLevelNum": 7, "coinNum": 40})";

  ASSERT_EQ(RunGame(Headless(folder, {"--autoplay", "--seed", kWinSeed, "--matches", "1",
                                      "--level-dir", folder / "levels"})),
            0);
  const auto trace = ReadTrace(folder / "trace.jsonl");

  ASSERT_EQ(Results(trace), std::vector<bool>{true});
  EXPECT_EQ(Levels(trace), (std::vector<std::pair<int, int>>{{1, 7}, {0, 8}}));
  const json settings = ReadSettings(folder / "data");
  EXPECT_EQ(settings.value("curLevelNum", -1), 0);
  EXPECT_EQ(settings.value("savedLevelNum", 0), 8);
  const auto rewards = Events(trace, "reward");
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(settings.value("coinNum", 0), 40 + rewards[0]["amount"].get<int>());
}

TEST(MatchEndToEnd, AKillInTheMiddleOfAMatchLosesNothingStoredBeforeIt) {
  Folder folder("kill");
  const std::string tracePath = folder / "trace.jsonl";
  int heldBeforeKill = -1;
  {
    GameProcess game(Headless(folder, {"--autoplay", "--seed", kWinSeed, "--matches", "3"}));
    ASSERT_TRUE(game.started());
    // Wait for the second match to start and for the file to hold what the first match stored
    // (a change reaches the disk from a writer thread, a moment after the trace tells it), then
    // kill the game without warning.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!game.finished() && std::chrono::steady_clock::now() < until) {
      const auto trace = ReadTrace(tracePath);
      int starts = 0;
      size_t firstMatchSettings = 0;
      for (const auto& e : trace) {
        if (e.value("event", "") == "state" && e["state"] == "StartGameState") {
          ++starts;
        } else if (e.value("event", "") == "setting" && starts < 2) {
          ++firstMatchSettings;
        }
      }
      const int held = SettingsHeld(trace, ReadSettings(folder / "data"));
      if (starts >= 2 && held >= static_cast<int>(firstMatchSettings)) {
        heldBeforeKill = held;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(heldBeforeKill, 0) << "the second match never started with the first one stored";
    game.Kill();
    EXPECT_EQ(game.Wait(), -SIGKILL);
  }
  const auto trace = ReadTrace(tracePath);
  ASSERT_FALSE(Events(trace, "result").empty());

  // The file is whole, a state the run went through, and holds at least what it held before the
  // kill: a write in flight may be missing, never a value that was on disk.
  const json settings = ReadSettings(folder / "data");
  EXPECT_GE(SettingsHeld(trace, settings), heldBeforeKill) << settings.dump();

  // And the next run starts from it.
  ASSERT_EQ(RunGame({"--headless", "--frames", "3", "--data-dir", folder / "data", "--trace",
                     folder / "again.jsonl"}),
            0);
  const auto again = ReadTrace(folder / "again.jsonl");
  ASSERT_EQ(Levels(again).size(), 1u);
  EXPECT_EQ(Levels(again)[0],
            std::make_pair(settings.value("curLevelNum", 0), settings.value("savedLevelNum", 0)));
}

// Two games on one data folder would each write their own progress over the other's: while the
// first plays, a second is refused (exit 1) before it stores anything, and the first's progress
// is whole at its end.
TEST(MatchEndToEnd, ASecondGameOnTheSameDataFolderIsRefusedWhileTheFirstPlays) {
  Folder folder("twice");
  // The first plays on for far longer than the second needs, however busy the machine is.
  GameProcess first(Headless(folder, {"--autoplay", "--seed", kWinSeed, "--matches", "1000"}));
  ASSERT_TRUE(first.started());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Levels(ReadTrace(folder / "trace.jsonl")).empty() && !first.finished() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(first.finished()) << "the first game ended before the second could start";
  EXPECT_EQ(RunGame({"--headless", "--frames", "3", "--data-dir", folder / "data", "--trace",
                     folder / "second.jsonl"}),
            1);
  EXPECT_TRUE(Events(ReadTrace(folder / "second.jsonl"), "setting").empty());
  // Refused, it leaves the first's trace whole even when given the same file.
  const size_t linesBefore = ReadTrace(folder / "trace.jsonl").size();
  EXPECT_EQ(RunGame({"--headless", "--frames", "3", "--data-dir", folder / "data", "--trace",
                     folder / "trace.jsonl"}),
            1);
  const auto kept = ReadTrace(folder / "trace.jsonl");
  ASSERT_GE(kept.size(), linesBefore);
  EXPECT_EQ(kept.front()["event"], "seed");

  first.Terminate();
  ASSERT_EQ(first.Wait(), 0);
  const auto trace = ReadTrace(folder / "trace.jsonl");
  EXPECT_EQ(ReadSettings(folder / "data"), SettingsFromTrace(trace));
}

TEST(Determinism, ARunIsSeededFromEntropyAndItsTraceNamesTheSeedThatReplaysIt) {
  Folder folder("seed");
  // Two runs without a seed draw different seeds, each recorded first in its trace.
  std::vector<unsigned long long> seeds;
  for (const char* name : {"a", "b"}) {
    ASSERT_EQ(RunGame({"--headless", "--frames", "2", "--data-dir", folder / name, "--trace",
                       folder / (std::string(name) + ".jsonl")}),
              0);
    const auto trace = ReadTrace(folder / (std::string(name) + ".jsonl"));
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(trace[0]["event"], "seed");
    seeds.push_back(trace[0]["seed"].get<unsigned long long>());
  }
  EXPECT_NE(seeds[0], seeds[1]);

  // A whole autoplayed match without a seed, then again with the seed its trace names: the two
  // traces are the same, byte for byte.
  ASSERT_EQ(RunGame({"--headless", "--autoplay", "--matches", "1", "--data-dir", folder / "c",
                     "--trace", folder / "c.jsonl"}),
            0);
  const std::string first = ReadText(folder / "c.jsonl");
  const auto trace = ReadTrace(folder / "c.jsonl");
  ASSERT_FALSE(trace.empty());
  ASSERT_EQ(trace[0]["event"], "seed");
  ASSERT_FALSE(Events(trace, "result").empty());
  const std::string seed = std::to_string(trace[0]["seed"].get<unsigned long long>());
  ASSERT_EQ(RunGame({"--headless", "--autoplay", "--matches", "1", "--seed", seed, "--data-dir",
                     folder / "d", "--trace", folder / "d.jsonl"}),
            0);
  EXPECT_EQ(ReadText(folder / "d.jsonl"), first);
}

TEST(Determinism, TheNoviceOnASlowPhonePlaysAWholeMatchAndRepeatsWithItsSeed) {
  // A novice at 15 frames a second: it finishes its match, and the same seed gives the same run;
  // the good player with that seed plays another match.
  Folder folder("novice");
  std::vector<std::string> traces;
  for (const char* run : {"a", "b", "good"}) {
    const std::string skill = std::string(run) == "good" ? "good" : "novice";
    ASSERT_EQ(RunGame({"--headless", "--frame-time", "1/15", "--autoplay", "--autoplay-skill",
                       skill, "--seed", "5", "--matches", "1", "--data-dir", folder / run,
                       "--trace", folder / (std::string(run) + ".jsonl")}),
              0)
        << run;
    const auto trace = ReadTrace(folder / (std::string(run) + ".jsonl"));
    ASSERT_EQ(Events(trace, "result").size(), 1u) << run;
    EXPECT_FALSE(Events(trace, "deliver").empty()) << run;
    traces.push_back(ReadText(folder / (std::string(run) + ".jsonl")));
  }
  EXPECT_EQ(traces[1], traces[0]);
  EXPECT_NE(traces[2], traces[0]);
}

}  // namespace
}  // namespace e2e
