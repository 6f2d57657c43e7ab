#include "engine/app/app.h"
#include "game/game_app.h"

// Stackwood: the game's components register themselves; the app runs the main scene.
int main(int argc, char** argv) {
  return sw::RunApp(argc, argv, GameAppHooks());
}
