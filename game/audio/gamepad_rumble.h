#pragma once

#include <cstdint>

// The desktop's stand-in for the phone's vibrator: the rumble of the first gamepad the window has
// open, through SDL. Without a window (tests, headless runs) or a gamepad it does nothing.
class GamepadRumble {
 public:
  // Rumbles for `milliseconds` at `strength` (0 to 1).
  static void Play(int64_t milliseconds, float strength);
  static void Stop();
};
