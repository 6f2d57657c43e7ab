/*
 * Packs pictures and glyphs into one CPU image, each kind in its own band of rows, and tracks
 * which rows the texture still needs. Allocate fills a band in shelves from left to right, Write
 * stores the pixels there and widens the dirty range, and TakeDirtyRows hands that range over and
 * empties it.
 */
#include "engine/ui/ui_atlas.h"

#include <algorithm>

namespace sw {
namespace {

constexpr int kPadding = 2;

}  // namespace

UIAtlas::UIAtlas() : _pixels(static_cast<size_t>(kSize) * kSize * 4, 0) {}

UIAtlas& UIAtlas::Instance() {
  static UIAtlas atlas;
  return atlas;
}

bool UIAtlas::Allocate(Region region, int w, int h, int& x, int& y) {
  Shelf& shelf = region == Region::Sprites ? _sprites : _glyphs;
  const int pw = w + 2 * kPadding;
  const int ph = h + 2 * kPadding;
  if (pw > kSize) {
    return false;
  }
  // The shelf is full across, so a new one starts under its tallest entry: pictures 128 wide take
  // 132 with padding, 15 fit, and the 16th would end at 2112, past 2048.
  if (shelf.x + pw > kSize) {
    shelf.y += shelf.height;
    shelf.x = 0;
    shelf.height = 0;
  }
  if (shelf.y + ph > shelf.bottom) {
    return false;
  }
  x = shelf.x + kPadding;
  y = shelf.y + kPadding;
  shelf.x += pw;
  shelf.height = std::max(shelf.height, ph);
  return true;
}

void UIAtlas::Write(int x, int y, int w, int h, const uint8_t* rgba, int pitch) {
  for (int row = 0; row < h; ++row) {
    const uint8_t* from = rgba + static_cast<size_t>(row) * pitch;
    uint8_t* to = &_pixels[(static_cast<size_t>(y + row) * kSize + x) * 4];
    for (int i = 0; i < w * 4; i += 4) {
      const unsigned a = from[i + 3];
      // Adding 127 rounds to the nearest value: 200 at alpha 130 is 101.96 and gives 102, where
      // plain division would give 101.
      to[i] = static_cast<uint8_t>((from[i] * a + 127) / 255);
      to[i + 1] = static_cast<uint8_t>((from[i + 1] * a + 127) / 255);
      to[i + 2] = static_cast<uint8_t>((from[i + 2] * a + 127) / 255);
      to[i + 3] = static_cast<uint8_t>(a);
    }
  }
  _dirtyFirst = std::min(_dirtyFirst, y);
  _dirtyLast = std::max(_dirtyLast, y + h);
}

void UIAtlas::ClearGlyphs() {
  // Places handed out in the glyph band before this are void, and the zeroed rows count as dirty
  // so that the texture drops the old glyphs too.
  std::fill(_pixels.begin() + static_cast<ptrdiff_t>(kSpriteRows) * kSize * 4, _pixels.end(), 0);
  _glyphs = Shelf{kSpriteRows, kSize, 0, kSpriteRows, 0};
  _dirtyFirst = std::min(_dirtyFirst, kSpriteRows);
  _dirtyLast = kSize;
}

bool UIAtlas::TakeDirtyRows(int& first, int& last) {
  if (_dirtyFirst >= _dirtyLast) {
    return false;
  }
  first = _dirtyFirst;
  last = _dirtyLast;
  _dirtyFirst = kSize;
  _dirtyLast = 0;
  return true;
}

void UIAtlas::MarkAllDirty() {
  _dirtyFirst = 0;
  _dirtyLast = kSize;
}

}  // namespace sw
