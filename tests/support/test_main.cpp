#include <gtest/gtest.h>

#include <cstdlib>

// Tests never need a display or a sound card: SDL renders through EGL offscreen and plays to its
// dummy driver, unless the environment asks for something else.
int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
