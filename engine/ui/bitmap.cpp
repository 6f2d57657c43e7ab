/*
 * Measures how far a point lies from the edge of a box, disc, thick segment, arc or closed
 * polygon, negative inside. Bitmap turns such distances into coverage at pixel centres, so they
 * must stay in pixels. Star yields only corners, in an order Polygon can take.
 */
#include "engine/ui/bitmap.h"

#include <cmath>

namespace sw::shape {

float RoundBox(Vec2 p, Vec2 center, Vec2 half, float radius) {
  // The box is shrunk by the radius, then grown back: with half 10, 10 and radius 2, the offset
  // 10, 0 gives q = 2, -8 and a distance of 0.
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
float Arc(Vec2 p, Vec2 center, float radius, float width, float halfAngle) {
  const Vec2 d = p - center;
  const float ring = std::abs(glm::length(d) - radius) - width * 0.5f;
  const float angle = std::abs(std::atan2(d.y, d.x)) * math::kRad2Deg;
  if (angle <= halfAngle) {
    return ring;
  }
  // Past the end: round caps at the arc's ends.
  const float end = halfAngle * math::kDeg2Rad;
  // The cap on the point's own side of the x axis is the nearer one.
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
    // An edge crossing the point's height on one side of it flips the sign, so an odd count, a
    // point inside, ends negative.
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

}  // namespace sw::shape
