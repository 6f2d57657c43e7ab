#pragma once

#include "game/framework/game_content.h"
#include "support/scene_fixture.h"

namespace sw::test {

// A scene set up as the game sets up its own: the game's layers, sounds and pictures are known.
class GameSceneTest : public SceneTest {
 protected:
  void PrepareScene(Scene& scene) override { RegisterGameContent(scene); }
};

}  // namespace sw::test
