// A recorded run plays again to the same trace, byte for byte: a windowed run's measured frame
// times, its input and the progress it started from are all in the record.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e/game_run.h"

namespace e2e {
namespace {

using nlohmann::json;

TEST(Replay, AWindowedRunWithInputReplaysHeadlessToTheSameTrace) {
  Folder folder("replay");
  // A player well into the game: the run starts from this progress, not from a fresh folder.
  fs::create_directories(folder / "data");
  const std::string progress = R"({"coinNum": 120, "curLevelNum": 2, "savedLevelNum": 3})";
  std::ofstream(folder / "data/settings.json") << progress;
  // Start, drag the player about, then leave with Escape before the frames run out.
  std::ofstream(folder / "input.jsonl")
      << "{\"t\": 0.5, \"key\": \"Return\"}\n"
         "{\"t\": 1.0, \"pointer\": \"down\", \"x\": 270, \"y\": 300}\n"
         "{\"t\": 1.3, \"pointer\": \"move\", \"x\": 200, \"y\": 420}\n"
         "{\"t\": 2.0, \"pointer\": \"move\", \"x\": 340, \"y\": 380}\n"
         "{\"t\": 2.6, \"pointer\": \"up\", \"x\": 340, \"y\": 380}\n"
         "{\"t\": 2.8, \"text\": \"Ann\"}\n"
         "{\"t\": 3.5, \"key\": \"Escape\"}\n";
  ASSERT_EQ(
      RunGame({"--frames", "900", "--data-dir", folder / "data", "--input", folder / "input.jsonl",
               "--record", folder / "run.record", "--trace", folder / "recorded.jsonl"}),
      0);
  const std::string afterRun = ReadText(folder / "data/settings.json");

  ASSERT_EQ(RunGame({"--headless", "--replay", folder / "run.record", "--trace",
                     folder / "replayed.jsonl"}),
            0);
  const std::string recorded = ReadText(folder / "recorded.jsonl");
  EXPECT_FALSE(recorded.empty());
  EXPECT_EQ(ReadText(folder / "replayed.jsonl"), recorded);

  // The trace's first lines name the seed and the settings the run started from.
  const std::vector<json> trace = ReadTrace(folder / "recorded.jsonl");
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[0]["event"], "seed");
  EXPECT_EQ(trace[1]["event"], "settings");
  EXPECT_EQ(trace[1]["file"], json::parse(progress));
  ASSERT_FALSE(Events(trace, "level").empty());
  EXPECT_EQ(Events(trace, "level").front()["number"], 3);
  // The run was ended by Escape, well before its frames ran out; the replay too.
  EXPECT_LT(trace.back()["t"].get<double>(), 5.0);
  // The replay played in a folder of its own: the player's progress is as the run left it.
  EXPECT_EQ(ReadText(folder / "data/settings.json"), afterRun);
}

// The built-in player's pointer is input like any other: a headless match it played replays in
// a window to the same trace.
TEST(Replay, AnAutoplayedMatchReplaysInAWindowToTheSameTrace) {
  Folder folder("replay-auto");
  ASSERT_EQ(RunGame({"--headless", "--autoplay", "--frames", "300", "--data-dir", folder / "data",
                     "--record", folder / "run.record", "--trace", folder / "recorded.jsonl"}),
            0);
  ASSERT_EQ(RunGame({"--replay", folder / "run.record", "--trace", folder / "replayed.jsonl"}), 0);
  const std::string recorded = ReadText(folder / "recorded.jsonl");
  EXPECT_FALSE(Events(ReadTrace(folder / "recorded.jsonl"), "cut").empty()) << "the player played";
  EXPECT_EQ(ReadText(folder / "replayed.jsonl"), recorded);
}

}  // namespace
}  // namespace e2e
