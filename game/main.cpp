#include "engine/app/app.h"
#include "game/game_app.h"

#ifdef __ANDROID__
#include <SDL_main.h>  // SDL's activity calls the game's main as SDL_main
#endif

// Stackwood: the game's components register themselves; the app runs the main scene.
int main(int argc, char** argv) {
  return sw::RunApp(argc, argv, GameAppHooks());
}
