#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/framework/game_state_manager.h"
#include "support/game_scene_fixture.h"

namespace sw::test {

// A flat arena with the state manager, the match camera and the in-game screen; characters come
// from the shipped templates and stand under "Level", as they do under a level's root.
class CharacterTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    std::string error;
    ASSERT_TRUE(LoadScene(*scene, SW_TEST_DIR "/game/characters/fixtures/arena.json", &error))
        << error;
    level = scene->Find("Level");
    RunFrames(1);
    GameStateManager::GotoState<CreateLevelState>();
  }

  // A character from a template, at `position` facing `yaw` degrees, after its first frame.
  GameObject* Spawn(const char* templatePath, const Vec3& position, float yaw = 0.0f) {
    std::string error;
    GameObject* stored = LoadTemplate(*scene, templatePath, &error);
    EXPECT_NE(stored, nullptr) << error;
    if (stored == nullptr) {
      return nullptr;
    }
    GameObject* character = scene->Instantiate(*stored, position, math::Euler(0, yaw, 0), level);
    RunFrames(1);
    return character;
  }
  GameObject* SpawnPlayer(const Vec3& position, float yaw = 0.0f) {
    return Spawn("templates/player.json", position, yaw);
  }

  static PlayerWoodCtrl* StackOf(GameObject& character) {
    return character.GetComponentInChildren<PlayerWoodCtrl>();
  }

  // Lays `count` free pieces at the character's stack and lets them land on it. Keep other
  // characters more than 3 units away meanwhile.
  void GiveWood(GameObject& character, int count) {
    PlayerWoodCtrl* stack = StackOf(character);
    ASSERT_NE(stack, nullptr);
    const int before = stack->WoodNum();
    for (int i = 0; i < count; ++i) {
      GameObject* piece = scene->CreateGameObject("Wood", level);
      piece->layer = scene->layers().NameToLayer(WoodCtrl::kPickLayerName);
      piece->transform().SetPosition(stack->transform().position());
      piece->AddComponent<MeshRenderer>()->mesh = Primitive::Box;
      piece->AddComponent<SphereCollider>()->isTrigger = true;
      piece->AddComponent<WoodCtrl>();
    }
    RunFor(0.4f);
    ASSERT_EQ(stack->WoodNum(), before + count);
  }

  GameObject* level = nullptr;
};

}  // namespace sw::test
