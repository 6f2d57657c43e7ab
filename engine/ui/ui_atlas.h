#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <vector>

namespace sw {

// The one texture every UI quad samples, so that a canvas draws in one call: generated pictures
// in its top rows, glyphs of the text cache below. Kept on the CPU; the UI system uploads the
// rows that changed.
//
// NOTE: pixels are stored with premultiplied alpha, so that filtering and mipmaps never bleed
// the colour of the clear border into the edges of a picture (no dark fringes).
class UIAtlas {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kSpriteRows = 768;
  enum class Region { Sprites, Glyphs };

  static UIAtlas& Instance();

  // Finds room for w x h pixels (with a clear border around them); false when the region is
  // full.
  bool Allocate(Region region, int w, int h, int& x, int& y);
  // Copies straight-alpha RGBA rows (`pitch` bytes apart) into the atlas, premultiplying them.
  void Write(int x, int y, int w, int h, const uint8_t* rgba, int pitch);
  // Forgets every glyph (the text cache starts over when its region is full).
  void ClearGlyphs();

  const uint8_t* pixels() const { return _pixels.data(); }
  // Rows changed since the last call, as [first, last); false when none.
  bool TakeDirtyRows(int& first, int& last);
  // Marks everything as changed (a new GL texture needs it all).
  void MarkAllDirty();
  static Vec2 UV(float x, float y) { return {x / kSize, y / kSize}; }

 private:
  struct Shelf {
    int top = 0;
    int bottom = 0;
    int x = 0;
    int y = 0;
    int height = 0;
  };
  UIAtlas();

  std::vector<uint8_t> _pixels;
  Shelf _sprites{0, kSpriteRows, 0, 0, 0};
  Shelf _glyphs{kSpriteRows, kSize, 0, kSpriteRows, 0};
  int _dirtyFirst = 0;
  int _dirtyLast = kSize;
};

}  // namespace sw
