#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// A picture in the UI atlas: its pixels' place, and the nine-slice border (left, bottom, right,
// top, in pixels) that keeps rounded corners round however the picture is stretched.
struct Sprite {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Vec4 border{0.0f};
  // Atlas coordinates of the picture's bottom-left and top-right corners.
  Vec2 uvMin{0.0f};
  Vec2 uvMax{0.0f};
};

// The UI's pictures by name. The game's built-in pictures are drawn by code the first time any
// picture is asked for, all white or grey where an image's colour should tint them:
//   "white"           a plain square (an image without a picture uses it)
//   "panel"           rounded panel, nine-sliced
//   "button"          rounded button with a darker lower lip, nine-sliced
//   "input"           rounded text field with an inner outline, nine-sliced
//   "soft_shadow"     blurred rounded shadow, nine-sliced (Image draws it under panels)
//   "circle"          a disc
//   "coin"            a gold coin with a star (in its own colours)
//   "sight"           aiming sight: ring, cross hairs and dot, white with a dark outline
//   "sound_on", "sound_off", "vibration_on", "vibration_off"   switch icons, white
class SpriteLibrary {
 public:
  static const Sprite* Find(std::string_view name);
  static const Sprite& White();
  // Adds a picture: w x h RGBA pixels, rows top-down. False when the name is taken or the
  // atlas has no room left.
  static bool Add(const std::string& name, int w, int h, const uint8_t* rgba,
                  const Vec4& border = Vec4(0.0f));
  static std::vector<std::string> Names();
};

}  // namespace sw
