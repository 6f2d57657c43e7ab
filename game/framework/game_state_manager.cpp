#include "game/framework/game_state_manager.h"

#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<GameStateManager>("GameStateManager", GameStateManager::kExecutionOrder);
  return true;
}();

}  // namespace

StateMachine& GameStateManager::gameState() {
  static StateMachine machine;
  return machine;
}

void GameStateManager::Initialize() { gameState().RegisterStateByAttributes<GameStateAttribute>(); }
