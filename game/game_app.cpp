#include "game/game_app.h"

#include "engine/core/scene.h"
#include "game/framework/game_state_manager.h"

sw::GameHooks GameAppHooks() {
  sw::GameHooks hooks;
  hooks.buildScene = [](sw::Scene& scene, const sw::AppOptions&, std::string*) {
    // The state manager comes first among the scene's components.
    scene.CreateGameObject("GameStateManager")->AddComponent<GameStateManager>();
    return true;
  };
  return hooks;
}
