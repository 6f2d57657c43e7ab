#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Bitmap;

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

// The UI's pictures by name, in the UI atlas (one for the process: a picture, once added, stays
// as it is). The engine's own pictures are drawn by code the first time any picture is asked
// for, all white or grey where an image's colour should tint them; the game adds its own:
//   "white"           a plain square (an image without a picture uses it)
//   "panel"           rounded panel, nine-sliced
//   "button"          rounded button with a darker lower lip, nine-sliced
//   "input"           rounded text field with an inner outline, nine-sliced
//   "soft_shadow"     blurred rounded shadow, nine-sliced (Image draws it under panels)
//   "circle"          a disc
class SpriteLibrary {
 public:
  static const Sprite* Find(std::string_view name);
  static const Sprite& White();
  // Adds a picture: w x h RGBA pixels, rows top-down. False when the name is taken or the
  // atlas has no room left.
  static bool Add(const std::string& name, int w, int h, const uint8_t* rgba,
                  const Vec4& border = Vec4(0.0f));
  // The same from a picture drawn in code.
  static bool Add(const std::string& name, const Bitmap& bitmap, const Vec4& border = Vec4(0.0f));
};

}  // namespace sw
