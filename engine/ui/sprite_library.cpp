/*
 * Draws the engine's stock pictures from signed distance functions, copies them into the UI atlas
 * and keeps a record of each by name. The first Find triggers Generate, which adds the pictures
 * through the same Add the game uses. Add itself does not generate, so a game picture added
 * earlier under a stock name keeps that name and the stock one is refused. Records stay in one
 * process-wide map, from which nothing is removed.
 */
#include "engine/ui/sprite_library.h"

#include "engine/core/log.h"
#include "engine/ui/bitmap.h"
#include "engine/ui/ui_atlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace sw {
namespace {

using shape::Circle;
using shape::RoundBox;

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

Bitmap MakeWhite() {
  Bitmap b(8, 8);
  b.Fill([](Vec2) { return -10.0f; }, kWhite);
  return b;
}

Bitmap MakePanel() {
  Bitmap b(128, 128);
  b.Fill([](Vec2 p) { return RoundBox(p, {0, 0}, {63, 63}, 40); }, kWhite);
  return b;
}

// A body over a lip of the same shape, so that a tinted button reads as a thick, pressable key.
Bitmap MakeButton() {
  Bitmap b(128, 144);
  b.Fill(
      [](Vec2 p) {
        return RoundBox(p, {0, -6}, {63, 65}, 38);
      },
      Color{0.62f, 0.62f, 0.62f, 1.0f});
  b.Fill(
      [](Vec2 p) {
        return RoundBox(p, {0, 6}, {63, 65}, 38);
      },
      [](Vec2 p) {
        // The body spans y from -59 to 71, so t runs from 0 to 1 over those 130 pixels and the
        // grey rises from 0.86 at the bottom to 1 at the top.
        const float t = math::Clamp01((p.y + 59.0f) / 130.0f);
        const float v = 0.86f + 0.14f * t;
        return Color{v, v, v, 1.0f};
      });
  // A soft gloss along the top edge.
  b.Fill([](Vec2 p) { return RoundBox(p, {0, 52}, {48, 10}, 10); }, Color{1.0f, 1.0f, 1.0f, 0.35f});
  return b;
}

Bitmap MakeInput() {
  Bitmap b(128, 128);
  b.Fill([](Vec2 p) { return RoundBox(p, {0, 0}, {63, 63}, 30); }, kWhite);
  b.Fill(
      [](Vec2 p) {
        return std::abs(RoundBox(p, {0, 0}, {60, 60}, 27)) - 2.5f;
      },
      Color{0.75f, 0.77f, 0.82f, 1.0f});
  return b;
}

Bitmap MakeSoftShadow() {
  Bitmap b(128, 128);
  b.Fill(
      [](Vec2 p) {
        return RoundBox(p, {0, 0}, {40, 40}, 40) - 24.0f;
      },
      [](Vec2 p) {
        const float d = RoundBox(p, {0, 0}, {40, 40}, 40);
        // Alpha falls smoothly from 1 at d = -22 through 0.5 at d = 0 to 0 at d = 22, just before
        // the shape itself is cut off at 24.
        const float t = math::Clamp01((d + 22.0f) / 44.0f);  // blur across the edge
        return Color{0.0f, 0.0f, 0.0f, (1.0f - t * t * (3.0f - 2.0f * t))};
      });
  return b;
}

Bitmap MakeCircle() {
  Bitmap b(256, 256);
  b.Fill([](Vec2 p) { return Circle(p, {0, 0}, 126); }, kWhite);
  return b;
}

struct Library {
  std::map<std::string, Sprite, std::less<>> sprites;
  bool generated = false;
};

Library& L() {
  static Library library;
  return library;
}

bool AddBitmap(const std::string& name, const Bitmap& bitmap, const Vec4& border) {
  return SpriteLibrary::Add(name, bitmap, border);
}

void Generate() {
  Library& l = L();
  if (l.generated) {
    return;
  }
  l.generated = true;
  AddBitmap("white", MakeWhite(), Vec4(0.0f));
  AddBitmap("panel", MakePanel(), Vec4(48.0f));
  // The bottom border is the widest, since it holds the lip as well as the body's rounded corners.
  AddBitmap("button", MakeButton(), Vec4(46.0f, 56.0f, 46.0f, 48.0f));
  AddBitmap("input", MakeInput(), Vec4(40.0f));
  AddBitmap("soft_shadow", MakeSoftShadow(), Vec4(64.0f));
  AddBitmap("circle", MakeCircle(), Vec4(0.0f));
}

}  // namespace

const Sprite* SpriteLibrary::Find(std::string_view name) {
  Generate();
  const auto& sprites = L().sprites;
  const auto it = sprites.find(name);
  // Map entries stay put when others are added, so callers can hold on to this pointer.
  return it != sprites.end() ? &it->second : nullptr;
}

const Sprite& SpriteLibrary::White() {
  static const Sprite* white = Find("white");
  return *white;
}

bool SpriteLibrary::Add(const std::string& name, int w, int h, const uint8_t* rgba,
                        const Vec4& border) {
  Library& l = L();
  // Checked before Allocate, as atlas space once taken by a picture is not given back.
  if (l.sprites.count(name) != 0 || w <= 0 || h <= 0) {
    return false;
  }
  UIAtlas& atlas = UIAtlas::Instance();
  Sprite sprite;
  if (!atlas.Allocate(UIAtlas::Region::Sprites, w, h, sprite.x, sprite.y)) {
    Log::Warning("UI: no room left in the picture atlas for \"" + name + "\"");
    return false;
  }
  atlas.Write(sprite.x, sprite.y, w, h, rgba, w * 4);
  sprite.name = name;
  sprite.width = w;
  sprite.height = h;
  sprite.border = border;
  // NOTE: half a texel in from the edges, so that filtering never reaches the clear border
  // around the picture.
  sprite.uvMin = UIAtlas::UV(sprite.x + 0.5f, sprite.y + h - 0.5f);
  sprite.uvMax = UIAtlas::UV(sprite.x + w - 0.5f, sprite.y + 0.5f);
  l.sprites.emplace(name, sprite);
  return true;
}

bool SpriteLibrary::Add(const std::string& name, const Bitmap& bitmap, const Vec4& border) {
  const std::vector<uint8_t> bytes = bitmap.Bytes();
  return Add(name, bitmap.width(), bitmap.height(), bytes.data(), border);
}

}  // namespace sw
