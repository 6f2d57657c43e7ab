#include "game/framework/game_state_manager.h"

#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<GameStateManager>("GameStateManager", GameStateManager::kExecutionOrder);
  return true;
}();

}  // namespace

StateMachine& GameStateManager::gameState() {
  // Registration is idempotent: doing it on first use as well means a component that reaches
  // for a state before the manager's object wakes still finds it.
  static StateMachine& machine = []() -> StateMachine& {
    static StateMachine m;
    m.RegisterStateByAttributes<GameStateAttribute>();
    return m;
  }();
  return machine;
}

void GameStateManager::Initialize() {
  gameState().RegisterStateByAttributes<GameStateAttribute>();
}
