#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input_script.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/render/window.h"
#include "game/framework/level_manager_base.h"
#include "game/ui/pos_change.h"
#include "support/game_scene_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = SW_TEST_DIR "/game/characters/fixtures/knockdown_run";

// The shipped game with a level of its own: the player, steered by a script of drags, cuts its
// trees, picks up the wood, runs through the first gate and into a still character that has
// gathered more. With STACKWOOD_SHOTS set to a folder (and a display, or SDL's offscreen
// driver) it also saves a 540x960 picture of each of those moments there, to be looked at.
class KnockdownRunTest : public sw::test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    folder = fs::temp_directory_path() / ("stackwood-run-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(sw::Prefs::Open(folder.string(), nullptr));
    ASSERT_TRUE(sw::Trace::Open((folder / "trace.jsonl").string(), nullptr));
    sw::Random::InitState(7);
    sw::Screen::SetSize(540, 960);
    PosChange::ResetCache();
    if (const char* shots = std::getenv("STACKWOOD_SHOTS"); shots != nullptr && *shots != '\0') {
      std::string error;
      static sw::Window* window = sw::Window::Open(540, 960, "run", &error).release();
      if (window != nullptr) {
        shotFolder = shots;
        scene->SetRenderEnabled(true);
        scene->System<sw::Renderer>();
      }
    }
    std::string error;
    const std::string level = kFolder + "/level1.json";
    sw::GameObject* stored = sw::LoadTemplate(*scene, level, &error);
    ASSERT_NE(stored, nullptr) << error;
    LevelManagerBase::OverrideLevelList(*scene, {sw::TemplateRef{level, stored}});
    ASSERT_TRUE(sw::LoadScene(*scene, "scenes/main.json", &error)) << error;
    ASSERT_TRUE(script.LoadFile(kFolder + "/drags.jsonl", &error)) << error;
  }
  void TearDown() override {
    sw::Trace::Close();
    sw::Prefs::Close();
    GameSceneTest::TearDown();
    fs::remove_all(folder);
  }

  // One frame of the scripted run (at 60 frames a second, as a headless run plays it).
  void Frame() {
    sw::Input::BeginFrame();
    script.FeedUpTo(sw::Time::unscaledTime());
    scene->RunFrame(1.0f / 60.0f);
  }
  void Shot(const std::string& name) {
    if (shotFolder.empty()) {
      return;
    }
    std::string error;
    EXPECT_TRUE(sw::ScreenCapture::CaptureToPNG(shotFolder + "/" + name + ".png", &error)) << error;
  }
  std::vector<nlohmann::json> Trace() {
    sw::Trace::Close();
    std::vector<nlohmann::json> lines;
    std::ifstream in(folder / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
      lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
  }

  fs::path folder;
  std::string shotFolder;
  sw::InputScript script;
};

TEST_F(KnockdownRunTest, ThePlayerCutsCarriesMultipliesAndIsKnockedDownByMore) {
  // Game times of the moments worth a picture, once the story below has shown them.
  const std::map<double, std::string> moments = {
      {2.05, "1_cut"}, {3.3, "2_carry"}, {3.62, "3_gate"}, {9.1, "4_knockdown"}};
  auto next = moments.begin();
  while (sw::Time::timeAsDouble() < 10.0) {
    Frame();
    if (next != moments.end() && sw::Time::timeAsDouble() >= next->first) {
      Shot(next->second);
      ++next;
    }
  }

  int cuts = 0;
  int carried = 0;
  int afterGate = -1;
  int dropped = -1;
  int fixtureCarried = 0;
  int gates = 0;
  for (const auto& line : Trace()) {
    const std::string event = line["event"];
    if (event == "cut" && line["owner"] == 1) {
      ++cuts;
    } else if (event == "pickup" && line["carrier"] == 1 && afterGate < 0) {
      carried = line["count"];
    } else if (event == "pickup" && line["carrier"] == 2 && dropped < 0) {
      fixtureCarried = line["count"];
    } else if (event == "mult") {
      EXPECT_EQ(line["count"], carried * line["factor"].get<int>());
      afterGate = line["count"];
      ++gates;
    } else if (event == "knockdown") {
      EXPECT_EQ(line["id"], 1) << "only the one carrying fewer falls";
      EXPECT_EQ(dropped, -1) << "once";
      dropped = line["dropped"];
    }
  }
  EXPECT_GE(cuts, 2);
  EXPECT_GE(carried, 8);
  ASSERT_GT(afterGate, carried) << "the gate multiplied the stack";
  EXPECT_EQ(gates, 1) << "once per gate";
  EXPECT_EQ(dropped, afterGate) << "the whole stack fell";
  EXPECT_GT(fixtureCarried, dropped);
}

}  // namespace
