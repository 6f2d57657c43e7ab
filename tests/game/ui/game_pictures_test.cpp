#include "game/ui/game_pictures.h"

#include <gtest/gtest.h>

#include "engine/ui/sprite_library.h"
#include "engine/ui/ui_atlas.h"

namespace {

// Every picture of the game has ink, and not everywhere (a shape drawn inside out would fill
// it); a second run's call keeps the pictures the first one drew.
TEST(GamePicturesTest, EveryPictureIsDrawnOnceForTheProcess) {
  AddGamePictures();
  for (const char* name :
       {"coin", "sight", "sound_on", "sound_off", "vibration_on", "vibration_off"}) {
    const sw::Sprite* found = sw::SpriteLibrary::Find(name);
    ASSERT_NE(found, nullptr) << name;
    const sw::Sprite& s = *found;
    size_t inked = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        inked +=
            sw::UIAtlas::Instance().pixels()[((s.y + y) * sw::UIAtlas::kSize + s.x + x) * 4 + 3] >
            128;
      }
    }
    const float share = static_cast<float>(inked) / (s.width * s.height);
    EXPECT_GT(share, 0.05f) << name;
    EXPECT_LT(share, 0.99f) << name;
    AddGamePictures();
    EXPECT_EQ(sw::SpriteLibrary::Find(name), found) << name;
  }
}

}  // namespace
