// One process, two runs of the game: a phone that re-creates the activity starts `main` again in
// the same process, and the second run must play exactly like the first, from nothing the first
// left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "game/game_app.h"
#include "support/data_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

class TwoRunsTest : public sw::DataFolderTest {
 protected:
  TwoRunsTest() : DataFolderTest("stackwood-tworuns-") {}

  // A headless run with the same hooks each time, on a fresh data folder of its own; returns
  // its trace.
  std::string Run(const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = {"stackwood",  "--headless",
                                     "--data-dir", (folder / (name + "-data")).string(),
                                     "--trace",    (folder / (name + ".jsonl")).string()};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<const char*> argv;
    for (const auto& a : args) {
      argv.push_back(a.c_str());
    }
    EXPECT_EQ(sw::RunApp(static_cast<int>(argv.size()), argv.data(), hooks), 0) << name;
    std::ifstream in(folder / (name + ".jsonl"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const sw::GameHooks hooks = GameAppHooks();
};

TEST_F(TwoRunsTest, ASecondRunInTheSameProcessRepeatsTheFirstEventForEvent) {
  // A whole match played by the built-in player, and then a short run started by a key and
  // steered by a stick push, each twice: the second of each is the first's trace, byte for byte.
  const std::vector<std::string> match = {"--autoplay", "--seed", "8", "--matches", "1"};
  const std::string script = (folder / "input.jsonl").string();
  std::ofstream(script) << "{\"t\": 0.5, \"key\": \"Return\"}\n"
                           "{\"t\": 1.0, \"pointer\": \"down\", \"x\": 270, \"y\": 300}\n"
                           "{\"t\": 1.3, \"pointer\": \"move\", \"x\": 200, \"y\": 420}\n"
                           "{\"t\": 3.0, \"pointer\": \"move\", \"x\": 340, \"y\": 380}\n"
                           "{\"t\": 5.0, \"pointer\": \"up\", \"x\": 340, \"y\": 380}\n";
  const std::vector<std::string> touches = {"--seed", "3", "--frames", "360", "--input", script};

  const std::string firstMatch = Run("match1", match);
  const std::string firstTouches = Run("touches1", touches);
  const std::string secondMatch = Run("match2", match);
  const std::string secondTouches = Run("touches2", touches);

  ASSERT_NE(firstMatch.find("\"result\""), std::string::npos) << "the match was played out";
  EXPECT_EQ(secondMatch, firstMatch);
  EXPECT_EQ(secondTouches, firstTouches);
}

}  // namespace
