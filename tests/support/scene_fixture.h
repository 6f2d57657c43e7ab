#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace sw::test {

// A fresh scene and clock for each test, stepped by hand at a fixed frame time.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Input::Reset();
    Application::ResetQuit();
    scene = std::make_unique<Scene>();
    scene->SetRenderEnabled(false);
    PrepareScene(*scene);
  }
  // Sets up the new scene before the test builds in it (a game test registers the game's
  // content, as the game does).
  virtual void PrepareScene(Scene& /*scene*/) {}
  void TearDown() override { scene.reset(); }

  void RunFrames(int count, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < count; ++i) {
      Input::BeginFrame();
      scene->RunFrame(dt);
    }
  }
  // Runs frames until `seconds` of game time have passed.
  void RunFor(float seconds, float dt = 1.0f / 60.0f) {
    const double end = Time::timeAsDouble() + seconds - 1e-6;
    while (Time::timeAsDouble() < end) {
      RunFrames(1, dt);
    }
  }

  std::unique_ptr<Scene> scene;
};

}  // namespace sw::test
