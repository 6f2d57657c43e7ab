#pragma once

#include "engine/math/math.h"
#include "engine/ui/rect.h"

#include <cstdint>
#include <vector>

namespace sw {

// One corner of a UI quad: world position, atlas coordinates and an 8-bit RGBA colour.
struct UIVertex {
  Vec3 position{0.0f};
  Vec2 uv{0.0f};
  uint32_t color = 0xFFFFFFFF;
};

// How a canvas is drawn, for the graphics that fill its mesh.
struct UIDrawContext {
  // Screen pixels covered by one UI unit (the resolution that text is rasterised at).
  float pixelsPerUnit = 1.0f;
  // Whether world units are screen pixels (an overlay), so that text can sit on whole pixels.
  bool pixelSnap = false;
};

// The quads of one frame's UI, four corners each (bottom-left, top-left, top-right,
// bottom-right), in world coordinates. Graphics add to it; the UI system draws it. Its storage is
// kept from frame to frame.
class UIMesh {
 public:
  void Clear() { _vertices.clear(); }
  // A rectangle of an element's frame, through the element's local-to-world matrix. uvMin is the
  // atlas point at the rectangle's bottom-left corner, uvMax at its top-right.
  void AddQuad(const Mat4& toWorld, const Rect& local, const Vec2& uvMin, const Vec2& uvMax,
               const Color& color) {
    const uint32_t c = Pack(color);
    const Vec2 lo = local.min();
    const Vec2 hi = local.max();
    _vertices.push_back({Vec3(toWorld * Vec4(lo.x, lo.y, 0.0f, 1.0f)), {uvMin.x, uvMin.y}, c});
    _vertices.push_back({Vec3(toWorld * Vec4(lo.x, hi.y, 0.0f, 1.0f)), {uvMin.x, uvMax.y}, c});
    _vertices.push_back({Vec3(toWorld * Vec4(hi.x, hi.y, 0.0f, 1.0f)), {uvMax.x, uvMax.y}, c});
    _vertices.push_back({Vec3(toWorld * Vec4(hi.x, lo.y, 0.0f, 1.0f)), {uvMax.x, uvMin.y}, c});
  }
  const std::vector<UIVertex>& vertices() const { return _vertices; }
  size_t quadCount() const { return _vertices.size() / 4; }

  static uint32_t Pack(const Color& color) {
    const auto byte = [](float v) {
      return static_cast<uint32_t>(math::Clamp01(v) * 255.0f + 0.5f);
    };
    return byte(color.r) | (byte(color.g) << 8) | (byte(color.b) << 16) | (byte(color.a) << 24);
  }

 private:
  std::vector<UIVertex> _vertices;
};

}  // namespace sw
