#pragma once

#include "engine/core/component_registry.h"
#include "game/framework/game_states.h"
#include "game/framework/manager_base.h"
#include "game/framework/state_machine.h"

// The facade of the one state machine of the process. Its scene object only fills the registry,
// first among the scene's components; switching and fetching states are static.
class GameStateManager : public ManagerBase<GameStateManager> {
 public:
  // Runs before every other component of the scene.
  static constexpr int kExecutionOrder = -1000;

  void Initialize();

  template <class T>
  static void GotoState(const StateEvent& inSwitchCtx = StateEvent()) {
    gameState().ChangeState(sw::ComponentRegistry::ClassName(typeid(T)), inSwitchCtx);
  }
  template <class T>
  static IState* GetState() {
    return gameState().GetState(sw::ComponentRegistry::ClassName(typeid(T)));
  }

  // Made before its first use and never replaced: the states and their hooks outlive levels.
  static StateMachine& gameState();

  void Awake() override { Initialize(); }
};
