#pragma once

#include "engine/core/component_registry.h"
#include "engine/core/scene_system.h"
#include "game/framework/game_states.h"
#include "game/framework/manager_base.h"
#include "game/framework/state_machine.h"

// The facade of the running scene's state machine. Its scene object only fills the registry,
// first among the scene's components; switching and fetching states are static and go to the
// state machine of the scene being run.
class GameStateManager : public ManagerBase<GameStateManager> {
 public:
  // Runs before every other component of the scene.
  static constexpr int kExecutionOrder = -1000;

  void Initialize();

  // Without a scene: the running scene's (sw::Scene::Running). A component names its own scene.
  template <class T>
  static void GotoState(const StateEvent& inSwitchCtx = StateEvent()) {
    gameState().ChangeState(sw::ComponentRegistry::ClassName(typeid(T)), inSwitchCtx);
  }
  template <class T>
  static void GotoState(sw::Scene& scene, const StateEvent& inSwitchCtx = StateEvent()) {
    gameState(scene).ChangeState(sw::ComponentRegistry::ClassName(typeid(T)), inSwitchCtx);
  }
  template <class T>
  static IState* GetState() {
    return gameState().GetState(sw::ComponentRegistry::ClassName(typeid(T)));
  }
  template <class T>
  static IState* GetState(sw::Scene& scene) {
    return gameState(scene).GetState(sw::ComponentRegistry::ClassName(typeid(T)));
  }

  // The scene's state machine (without an argument: the running scene's, sw::Scene::Running),
  // made on its first use and kept for the scene's life: the states and their hooks outlive
  // levels, and a new run's scene starts with a fresh machine.
  static StateMachine& gameState();
  static StateMachine& gameState(sw::Scene& scene);

  void Awake() override { Initialize(); }
};

// The state machine's home: one per scene, so that it goes with the run that made it.
class GameStateSystem : public sw::SceneSystem {
 public:
  explicit GameStateSystem(sw::Scene& scene);

  StateMachine machine;
};
