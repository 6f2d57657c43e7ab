#include "game/audio/gamepad_rumble.h"

#include <SDL.h>

#include <algorithm>

namespace {

// The first gamepad the window has open. Asked of SDL each time, never kept: a handle kept past
// the window that opened it (the end of a run) would be a closed one.
SDL_GameController* Pad() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
    return nullptr;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_GameController* pad =
            SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i))) {
      return pad;
    }
  }
  return nullptr;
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
  if (SDL_GameController* pad = Pad()) {
    SDL_GameControllerRumble(pad, 0, 0, 0);
  }
}
