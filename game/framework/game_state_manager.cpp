#include "game/framework/game_state_manager.h"

#include "engine/core/scene.h"
#include "engine/data/component_fields.h"

#include <cassert>

namespace {

const bool kRegistered = [] {
  sw::Fields<GameStateManager>("GameStateManager", GameStateManager::kExecutionOrder);
  return true;
}();

}  // namespace

GameStateSystem::GameStateSystem(sw::Scene& scene) : SceneSystem(scene) {
  // Registration is idempotent: doing it on first use as well means a component that reaches
  // for a state before the manager's object wakes still finds it.
  machine.RegisterStateByAttributes<GameStateAttribute>();
}

StateMachine& GameStateManager::gameState() {
  sw::Scene* scene = sw::Scene::Running();
  assert(scene != nullptr && "the game's states belong to a scene: run one, or name it");
  return gameState(*scene);
}

StateMachine& GameStateManager::gameState(sw::Scene& scene) {
  return scene.System<GameStateSystem>().machine;
}

void GameStateManager::Initialize() {
  gameState(scene()).RegisterStateByAttributes<GameStateAttribute>();
}
