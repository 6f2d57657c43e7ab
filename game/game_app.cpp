#include "game/game_app.h"

#include "engine/core/scene.h"

sw::GameHooks GameAppHooks() {
  sw::GameHooks hooks;
  hooks.buildScene = [](sw::Scene&, const sw::AppOptions&, std::string*) { return true; };
  return hooks;
}
