/*
 * Draws each icon on a 256 by 256 bitmap from signed distances and adds it to the sprite library
 * under its name. A shape function takes a point measured from the picture's centre and returns
 * its distance to the edge, negative inside. The smaller of two distances joins two shapes, and
 * the absolute distance less half a width leaves only a band along an edge. Fills stack in call
 * order, so later ones cover earlier ones.
 */
#include "game/ui/game_pictures.h"

#include "engine/ui/bitmap.h"
#include "engine/ui/sprite_library.h"

#include <cmath>
#include <vector>

namespace {

using sw::Bitmap;
using sw::Color;
using sw::Vec2;
using sw::Vec4;
using sw::shape::Arc;
using sw::shape::Circle;
using sw::shape::Polygon;
using sw::shape::RoundBox;
using sw::shape::Segment;
using sw::shape::Star;

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

Bitmap MakeCoin() {
  Bitmap b(256, 256);
  b.Fill([](Vec2 p) { return Circle(p, {0, 0}, 126); }, Color{0.78f, 0.47f, 0.04f, 1.0f});
  // The face sits 6 off the rim's centre, so the rim shows 8 wide on one side (126 - 118) and 20
  // on the other (126 - 106).
  b.Fill([](Vec2 p) { return Circle(p, {0, 6}, 112); }, Color{1.0f, 0.80f, 0.18f, 1.0f});
  b.Fill(
      [](Vec2 p) {
        // A groove 7 wide, from radius 84.5 to 91.5.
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
        // Dividing by the half axes made the ellipse a unit circle; multiplying by the shorter one
        // brings the distance back to about picture units.
        return (glm::length(d) - 1.0f) * 12.0f;
      },
      Color{1.0f, 1.0f, 1.0f, 0.35f});
  return b;
}

Bitmap MakeSight() {
  Bitmap b(256, 256);
  // `grow` widens every part alike: the ring spans 78 to 90 with 0 and 74 to 94 with 4.
  const auto shape = [](Vec2 p, float grow) {
    float d = std::abs(Circle(p, {0, 0}, 84)) - 6.0f - grow;
    const Vec2 ends[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const Vec2& e : ends) {
      d = std::min(d, Segment(p, e * 40.0f, e * 118.0f, 5.0f + grow));
    }
    return std::min(d, Circle(p, {0, 0}, 8.0f + grow));
  };
  // The wider dark shape must go first: the white one then covers all but a 4 unit outline.
  b.Fill([&](Vec2 p) { return shape(p, 4.0f); }, Color{0.0f, 0.0f, 0.0f, 0.45f});
  b.Fill([&](Vec2 p) { return shape(p, 0.0f); }, kWhite);
  return b;
}

float Speaker(Vec2 p) {
  const float body = RoundBox(p, {-62, 0}, {24, 30}, 6);
  static const std::vector<Vec2> cone = {{-44, 30}, {-44, -30}, {8, -76}, {8, 76}};
  // Taking 4 off the distance grows the cone by 4 and rounds its corners.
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
    // One zigzag, written for the right side; a `side` of -1 mirrors it to the left.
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
    // The erased band is wider than the bar drawn next, which keeps a clear gap between the bar
    // and the phone.
    b.Erase([](Vec2 p) { return Segment(p, {-96, -96}, {96, 96}, 24); });
    b.Fill([](Vec2 p) { return Segment(p, {-96, -96}, {96, 96}, 11); }, kWhite);
  }
  return b;
}

}  // namespace

void AddGamePictures() {
  // The lambdas drop the flag so that pictures without an on and off form fit the same function
  // pointer.
  const struct {
    const char* name;
    Bitmap (*draw)(bool);
    bool on;
  } pictures[] = {
      {"coin", [](bool) { return MakeCoin(); }, true},
      {"sight", [](bool) { return MakeSight(); }, true},
      {"sound_on", MakeSound, true},
      {"sound_off", MakeSound, false},
      {"vibration_on", MakeVibration, true},
      {"vibration_off", MakeVibration, false},
  };
  for (const auto& picture : pictures) {
    // The atlas outlives the run: a picture drawn by an earlier run is already there.
    if (sw::SpriteLibrary::Find(picture.name) == nullptr) {
      sw::SpriteLibrary::Add(picture.name, picture.draw(picture.on), Vec4(0.0f));
    }
  }
}
