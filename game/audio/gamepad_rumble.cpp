#include "game/audio/gamepad_rumble.h"

#include <SDL.h>

#include <algorithm>

namespace {

SDL_GameController* gPad = nullptr;

// The first connected gamepad, opened on first need and again after it is unplugged.
SDL_GameController* Pad() {
  if (gPad != nullptr && SDL_GameControllerGetAttached(gPad) == SDL_TRUE) {
    return gPad;
  }
  if (gPad != nullptr) {
    SDL_GameControllerClose(gPad);
    gPad = nullptr;
  }
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 &&
      SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    return nullptr;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) == SDL_TRUE) {
      gPad = SDL_GameControllerOpen(i);
      break;
    }
  }
  return gPad;
}

}  // namespace

void GamepadRumble::Play(int64_t milliseconds, float strength) {
  // Gamepads are found through the window's event loop; without one there is none to find.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || milliseconds <= 0 || strength <= 0.0f) {
    return;
  }
  SDL_GameController* pad = Pad();
  if (pad == nullptr) {
    return;
  }
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
  SDL_GameControllerRumble(pad, level, level, static_cast<Uint32>(milliseconds));
}

void GamepadRumble::Stop() {
  if (gPad != nullptr) {
    SDL_GameControllerRumble(gPad, 0, 0, 0);
  }
}
