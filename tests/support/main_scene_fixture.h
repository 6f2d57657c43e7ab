#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/prefs/prefs.h"
#include "game/ui/pos_change.h"
#include "support/game_scene_fixture.h"

namespace sw::test {

// The shipped main scene over a fresh data folder of its own (settings and trace), one frame in:
// the first level is built and the start screen is open. `prefix` names the folder, so that test
// programs running side by side never share one.
class MainSceneTest : public GameSceneTest {
 protected:
  explicit MainSceneTest(std::string prefix) : _prefix(std::move(prefix)) {}

  void SetUp() override {
    GameSceneTest::SetUp();
    folder = std::filesystem::temp_directory_path() / (_prefix + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
    ASSERT_TRUE(Trace::Open((folder / "trace.jsonl").string(), nullptr));
    PosChange::ResetCache();
    std::string error;
    ASSERT_TRUE(LoadScene(*scene, "scenes/main.json", &error)) << error;
    RunFrames(1);
  }
  void TearDown() override {
    Trace::Close();
    Prefs::Close();
    GameSceneTest::TearDown();
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;

 private:
  std::string _prefix;
};

}  // namespace sw::test
