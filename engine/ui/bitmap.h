#pragma once

#include "engine/math/math.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace sw {

// A picture being drawn: straight-alpha RGBA floats, shapes given by signed distances in pixels
// (negative inside) with the origin at the picture's centre and y up.
class Bitmap {
 public:
  Bitmap(int w, int h) : _w(w), _h(h), _rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}

  using Shape = std::function<float(Vec2)>;
  using Paint = std::function<Color(Vec2)>;

  void Fill(const Shape& shape, const Paint& paint) {
    ForEach(shape, [&](float* px, float coverage, Vec2 p) {
      const Color c = paint(p);
      const float a = c.a * coverage;
      const float outA = a + px[3] * (1.0f - a);
      if (outA <= 0.0f) {
        return;
      }
      const float src[3] = {c.r, c.g, c.b};
      for (int i = 0; i < 3; ++i) {
        px[i] = (src[i] * a + px[i] * px[3] * (1.0f - a)) / outA;
      }
      px[3] = outA;
    });
  }
  void Fill(const Shape& shape, const Color& c) {
    Fill(shape, [c](Vec2) { return c; });
  }
  // Cuts the shape out of what is drawn.
  void Erase(const Shape& shape) {
    ForEach(shape, [](float* px, float coverage, Vec2) { px[3] *= 1.0f - coverage; });
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(_rgba.size());
    for (size_t i = 0; i < _rgba.size(); ++i) {
      out[i] = static_cast<uint8_t>(std::clamp(_rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return out;
  }
  int width() const { return _w; }
  int height() const { return _h; }

 private:
  template <class F>
  void ForEach(const Shape& shape, F&& apply) {
    for (int y = 0; y < _h; ++y) {
      for (int x = 0; x < _w; ++x) {
        const Vec2 p(x + 0.5f - _w * 0.5f, _h * 0.5f - (y + 0.5f));
        const float coverage = math::Clamp01(0.5f - shape(p));
        if (coverage > 0.0f) {
          apply(&_rgba[(static_cast<size_t>(y) * _w + x) * 4], coverage, p);
        }
      }
    }
  }

  int _w = 0;
  int _h = 0;
  std::vector<float> _rgba;
};

// Signed distances (negative inside) of the shapes pictures are made of, in pixels.
namespace shape {

float RoundBox(Vec2 p, Vec2 center, Vec2 half, float radius);
float Circle(Vec2 p, Vec2 center, float radius);
float Segment(Vec2 p, Vec2 a, Vec2 b, float radius);
// A ring of `width` around a circle, limited to within `halfAngle` degrees of +x.
float Arc(Vec2 p, Vec2 center, float radius, float width, float halfAngle);
float Polygon(Vec2 p, const std::vector<Vec2>& v);
// The corners of a five-pointed star, pointing up.
std::vector<Vec2> Star(float outer, float inner, Vec2 center);

}  // namespace shape
}  // namespace sw
