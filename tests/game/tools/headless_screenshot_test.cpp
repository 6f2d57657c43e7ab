/*
 * Presses P in a headless run and checks that it logs one line and leaves the time scale at 1, so
 * the scene clock goes on advancing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/tools/screenshot.h"
#include "support/scene_fixture.h"

namespace {

// A headless run draws nothing: P says so in one line and the game plays on.
class HeadlessScreenshotTest : public sw::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    sw::Application::SetHeadless(true);
    // The sink captures this and writes into log, so TearDown has to put the previous one back
    // before the fixture is destroyed.
    _previousSink =
        sw::Log::SetSink([this](sw::Log::Level, std::string_view line) { log.emplace_back(line); });
    scene->CreateGameObject("Tools")->AddComponent<Screenshot>();
  }
  void TearDown() override {
    sw::Log::SetSink(_previousSink);
    sw::Application::SetHeadless(false);
    SceneTest::TearDown();
    sw::Time::Reset();
  }

  std::vector<std::string> log;

 private:
  sw::Log::Sink _previousSink;
};

TEST_F(HeadlessScreenshotTest, PLogsOneLineAndDoesNotFreezeTheClock) {
  sw::Input::BeginFrame();
  sw::Input::KeyDown("P");
  scene->RunFrame(1.0f / 60.0f);
  sw::Input::Reset();
  EXPECT_EQ(sw::Time::timeScale(), 1.0f);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "screenshot: a --headless run draws nothing to capture");
  // The time scale alone does not show that the clock moves, so one more frame runs and the two
  // times are compared.
  const float before = sw::Time::time();
  scene->RunFrame(1.0f / 60.0f);
  EXPECT_GT(sw::Time::time(), before);
}

}  // namespace
