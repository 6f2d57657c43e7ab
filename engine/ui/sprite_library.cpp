#include "engine/ui/sprite_library.h"

#include "engine/core/log.h"
#include "engine/ui/ui_atlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace sw {
namespace {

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

// Signed distances of the shapes the pictures are made of.
float RoundBox(Vec2 p, Vec2 center, Vec2 half, float radius) {
  const Vec2 q = glm::abs(p - center) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float Circle(Vec2 p, Vec2 center, float radius) {
  return glm::length(p - center) - radius;
}
float Segment(Vec2 p, Vec2 a, Vec2 b, float radius) {
  const Vec2 pa = p - a;
  const Vec2 ba = b - a;
  const float h = math::Clamp01(glm::dot(pa, ba) / glm::dot(ba, ba));
  return glm::length(pa - ba * h) - radius;
}
// A ring of `width` around a circle, limited to within `halfAngle` degrees of +x.
float Arc(Vec2 p, Vec2 center, float radius, float width, float halfAngle) {
  const Vec2 d = p - center;
  const float ring = std::abs(glm::length(d) - radius) - width * 0.5f;
  const float angle = std::abs(std::atan2(d.y, d.x)) * math::kRad2Deg;
  if (angle <= halfAngle) {
    return ring;
  }
  // Past the end: round caps at the arc's ends.
  const float end = halfAngle * math::kDeg2Rad;
  const Vec2 cap =
      center + radius * Vec2(std::cos(end), d.y < 0.0f ? -std::sin(end) : std::sin(end));
  return glm::length(p - cap) - width * 0.5f;
}
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i];
    const Vec2 w = p - v[i];
    const Vec2 b = w - e * math::Clamp01(glm::dot(w, e) / glm::dot(e, e));
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y;
    const bool c2 = p.y < v[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
      s = -s;
    }
  }
  return s * std::sqrt(d);
}
std::vector<Vec2> Star(float outer, float inner, Vec2 center) {
  std::vector<Vec2> points;
  for (int i = 0; i < 10; ++i) {
    const float angle = (90.0f + 36.0f * i) * math::kDeg2Rad;
    const float r = i % 2 == 0 ? outer : inner;
    points.push_back(center + r * Vec2(std::cos(angle), std::sin(angle)));
  }
  return points;
}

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

Bitmap MakeCoin() {
  Bitmap b(256, 256);
  b.Fill([](Vec2 p) { return Circle(p, {0, 0}, 126); }, Color{0.78f, 0.47f, 0.04f, 1.0f});
  b.Fill([](Vec2 p) { return Circle(p, {0, 6}, 112); }, Color{1.0f, 0.80f, 0.18f, 1.0f});
  b.Fill(
      [](Vec2 p) {
        return std::abs(Circle(p, {0, 6}, 88)) - 3.5f;
      },
      Color{0.88f, 0.58f, 0.07f, 1.0f});
  const auto star = Star(58, 25, {0, 4});
  b.Fill([&](Vec2 p) { return Polygon(p, star); }, Color{0.90f, 0.60f, 0.08f, 1.0f});
  const auto starLight = Star(50, 21, {0, 8});
  b.Fill([&](Vec2 p) { return Polygon(p, starLight); }, Color{1.0f, 0.86f, 0.35f, 1.0f});
  b.Fill(
      [](Vec2 p) {
        const Vec2 d = (p - Vec2(-40, 62)) / Vec2(26, 12);
        return (glm::length(d) - 1.0f) * 12.0f;
      },
      Color{1.0f, 1.0f, 1.0f, 0.35f});
  return b;
}

Bitmap MakeSight() {
  Bitmap b(256, 256);
  const auto shape = [](Vec2 p, float grow) {
    float d = std::abs(Circle(p, {0, 0}, 84)) - 6.0f - grow;
    const Vec2 ends[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const Vec2& e : ends) {
      d = std::min(d, Segment(p, e * 40.0f, e * 118.0f, 5.0f + grow));
    }
    return std::min(d, Circle(p, {0, 0}, 8.0f + grow));
  };
  b.Fill([&](Vec2 p) { return shape(p, 4.0f); }, Color{0.0f, 0.0f, 0.0f, 0.45f});
  b.Fill([&](Vec2 p) { return shape(p, 0.0f); }, kWhite);
  return b;
}

float Speaker(Vec2 p) {
  const float body = RoundBox(p, {-62, 0}, {24, 30}, 6);
  static const std::vector<Vec2> cone = {{-44, 30}, {-44, -30}, {8, -76}, {8, 76}};
  return std::min(body, Polygon(p, cone) - 4.0f);
}

Bitmap MakeSound(bool on) {
  Bitmap b(256, 256);
  b.Fill(Speaker, kWhite);
  if (on) {
    b.Fill([](Vec2 p) { return Arc(p, {8, 0}, 48, 16, 48); }, kWhite);
    b.Fill([](Vec2 p) { return Arc(p, {8, 0}, 88, 16, 48); }, kWhite);
  } else {
    b.Fill(
        [](Vec2 p) {
          return std::min(Segment(p, {42, -34}, {106, 30}, 9), Segment(p, {42, 30}, {106, -34}, 9));
        },
        kWhite);
  }
  return b;
}

float Phone(Vec2 p) {
  const float outline = std::abs(RoundBox(p, {0, 0}, {40, 72}, 18)) - 9.0f;
  return std::min(outline, Segment(p, {-12, 50}, {12, 50}, 6));
}

float Shakes(Vec2 p) {
  float d = 1e9f;
  for (float side : {1.0f, -1.0f}) {
    const Vec2 points[5] = {{78, 52}, {102, 26}, {78, 0}, {102, -26}, {78, -52}};
    for (int i = 0; i < 4; ++i) {
      d = std::min(d, Segment(p, points[i] * Vec2(side, 1), points[i + 1] * Vec2(side, 1), 9));
    }
  }
  return d;
}

Bitmap MakeVibration(bool on) {
  Bitmap b(256, 256);
  b.Fill(Phone, kWhite);
  b.Fill(Shakes, kWhite);
  if (!on) {
    b.Erase([](Vec2 p) { return Segment(p, {-96, -96}, {96, 96}, 24); });
    b.Fill([](Vec2 p) { return Segment(p, {-96, -96}, {96, 96}, 11); }, kWhite);
  }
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
  const std::vector<uint8_t> bytes = bitmap.Bytes();
  return SpriteLibrary::Add(name, bitmap.width(), bitmap.height(), bytes.data(), border);
}

void Generate() {
  Library& l = L();
  if (l.generated) {
    return;
  }
  l.generated = true;
  AddBitmap("white", MakeWhite(), Vec4(0.0f));
  AddBitmap("panel", MakePanel(), Vec4(48.0f));
  AddBitmap("button", MakeButton(), Vec4(46.0f, 56.0f, 46.0f, 48.0f));
  AddBitmap("input", MakeInput(), Vec4(40.0f));
  AddBitmap("soft_shadow", MakeSoftShadow(), Vec4(64.0f));
  AddBitmap("circle", MakeCircle(), Vec4(0.0f));
  AddBitmap("coin", MakeCoin(), Vec4(0.0f));
  AddBitmap("sight", MakeSight(), Vec4(0.0f));
  AddBitmap("sound_on", MakeSound(true), Vec4(0.0f));
  AddBitmap("sound_off", MakeSound(false), Vec4(0.0f));
  AddBitmap("vibration_on", MakeVibration(true), Vec4(0.0f));
  AddBitmap("vibration_off", MakeVibration(false), Vec4(0.0f));
}

}  // namespace

const Sprite* SpriteLibrary::Find(std::string_view name) {
  Generate();
  const auto& sprites = L().sprites;
  const auto it = sprites.find(name);
  return it != sprites.end() ? &it->second : nullptr;
}

const Sprite& SpriteLibrary::White() {
  static const Sprite* white = Find("white");
  return *white;
}

bool SpriteLibrary::Add(const std::string& name, int w, int h, const uint8_t* rgba,
                        const Vec4& border) {
  Library& l = L();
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

std::vector<std::string> SpriteLibrary::Names() {
  Generate();
  std::vector<std::string> names;
  for (const auto& [name, sprite] : L().sprites) {
    names.push_back(name);
  }
  return names;
}

}  // namespace sw
