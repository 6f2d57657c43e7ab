#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "support/game_scene_fixture.h"

namespace economy_test {

// A scene with what the wood economy needs around it: the state manager, the match controller
// with its five colours, a ground, the wood pool with a plank template, and a level object that
// holds the trees and the characters.
class EconomyTest : public sw::test::GameSceneTest {
 protected:
  static constexpr float kHigh = 0.25f;
  static constexpr float kWidth = 0.5f;

  void SetUp() override {
    GameSceneTest::SetUp();
    sw::Random::InitState(11);
    scene->CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();

    sw::GameObject* holder = scene->CreateGameObject("GameManager");
    holder->SetActive(false);
    manager = holder->AddComponent<GameManager>();
    for (const char* name : {"FreeWood", "Blue", "Red", "Green", "Yellow"}) {
      auto material = std::make_shared<sw::Material>();
      material->name = name;
      manager->materials.push_back(material);
    }
    holder->SetActive(true);

    sw::GameObject* ground = scene->CreateGameObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<sw::BoxCollider>()->size = {100, 1, 100};

    woodTemplate = scene->CreateTemplate("Wood");
    woodTemplate->AddComponent<WoodCtrl>();
    woodTemplate->AddComponent<sw::BoxCollider>()->size = {0.26f, 0.72f, 0.36f};
    woodTemplate->AddComponent<sw::Rigidbody>();
    scene->CreateGameObject("Plank", woodTemplate)->AddComponent<sw::MeshRenderer>();

    pool = scene->CreateGameObject("WoodPool")->AddComponent<WoodPool>();
    pool->wood = sw::TemplateRef{"templates/wood.json", woodTemplate};

    level = scene->CreateGameObject("Level");
  }

  const std::shared_ptr<sw::Material>& Colour(int id) const {
    return manager->materials[static_cast<size_t>(id)];
  }

  // A tree of `segments` log segments owned by `owner`, standing at `at` in the level.
  TreeCtrl* MakeTree(int owner, int segments, const sw::Vec3& at, float scale = 1.0f) {
    sw::GameObject* tree = scene->CreateGameObject("Tree", level);
    tree->SetActive(false);
    tree->transform().SetPosition(at);
    tree->transform().SetLocalScale(sw::Vec3(scale));
    tree->AddComponent<sw::BoxCollider>()->size = {0.9f, 2.4f, 0.9f};
    for (int i = 0; i < segments; ++i) {
      sw::GameObject* segment = scene->CreateGameObject("Segment" + std::to_string(i), tree);
      segment->transform().SetLocalPosition({0, 0.3f + 0.6f * static_cast<float>(i), 0});
    }
    TreeCtrl* ctrl = tree->AddComponent<TreeCtrl>();
    ctrl->id = owner;
    tree->SetActive(true);
    return ctrl;
  }

  // A character of the level with its stack on a direct child and the wood anchor under it, as
  // the character templates have them. Its dropped wood goes to the level.
  PlayerWoodCtrl* MakeCarrier(int owner, const sw::Vec3& at) {
    sw::GameObject* character = scene->CreateGameObject("Character" + std::to_string(owner), level);
    character->transform().SetPosition(at);
    sw::GameObject* stackObject = scene->CreateGameObject("Stack", character);
    stackObject->SetActive(false);
    stackObject->transform().SetLocalPosition({0, 1.2f, -0.3f});
    sw::GameObject* anchor = scene->CreateGameObject("WoodAnchor", character);
    anchor->transform().SetLocalPosition({0, 1.0f, -0.4f});
    anchor->transform().SetLocalEulerAngles({0, 90, 90});
    sw::GameObject* glow = scene->CreateGameObject("Glow", stackObject);
    glow->SetActive(false);
    PlayerWoodCtrl* stack = stackObject->AddComponent<PlayerWoodCtrl>();
    stack->woodParent = anchor;
    stack->buff = glow->AddComponent<sw::ParticleSystem>();
    stack->high = kHigh;
    stack->width = kWidth;
    stackObject->SetActive(true);
    stack->Id(owner);
    return stack;
  }

  // A piece lying at `at`, owned by `owner`, that pick-up queries already see.
  WoodCtrl* LooseWood(int owner, const sw::Vec3& at) {
    WoodCtrl* wood = pool->GetWood(level->transform(), at, sw::Vec3(0.0f));
    wood->SetWood(owner);
    wood->gameObject().layer = scene->layers().NameToLayer(WoodCtrl::kPickLayerName);
    return wood;
  }

  // Every active piece lying loose under `parent` (not carried, not in the pool).
  std::vector<WoodCtrl*> LoosePieces(sw::GameObject& parent) const {
    std::vector<WoodCtrl*> found;
    for (int i = 0; i < parent.childCount(); ++i) {
      sw::GameObject* child = parent.GetChild(i);
      if (WoodCtrl* wood = child->GetComponent<WoodCtrl>(); wood && child->activeSelf()) {
        found.push_back(wood);
      }
    }
    return found;
  }

  GameManager* manager = nullptr;
  sw::GameObject* woodTemplate = nullptr;
  WoodPool* pool = nullptr;
  sw::GameObject* level = nullptr;
};

}  // namespace economy_test
