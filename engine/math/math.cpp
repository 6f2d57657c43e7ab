#include "engine/math/math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace sw::math {

Quat Euler(const Vec3& degrees) {
  const Vec3 r = degrees * kDeg2Rad;
  // The turns about y, x and z in that order. A turn of zero is the identity, and a product
  // with the identity gives the other factor's very numbers: it is left out, with its sine and
  // cosine (most joints of a walk turn about one or two axes).
  Quat q(1.0f, 0.0f, 0.0f, 0.0f);
  bool any = false;
  if (r.y != 0.0f) {
    q = glm::angleAxis(r.y, Vec3(0, 1, 0));
    any = true;
  }
  if (r.x != 0.0f) {
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    q = any ? q * qx : qx;
    any = true;
  }
  if (r.z != 0.0f) {
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    q = any ? q * qz : qz;
  }
  return q;
}

float Repeat360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) {
    d += 360.0f;
  }
  // fmod of a tiny negative number can round up to exactly 360.
  return d >= 360.0f ? 0.0f : d;
}

Vec3 ToEuler(const Quat& rotation) {
  // For M = Ry * Rx * Rz: m[2][1] (column 2, row 1) is -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  const float sinX = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float x = Asin(sinX);
  float y = 0.0f;
  float z = 0.0f;
  if (std::abs(sinX) < 0.99999f) {
    y = Atan2(m[2][0], m[2][2]);
    z = Atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: y and z turn about the same axis; put it all in y.
    y = Atan2(-m[0][2], m[0][0]);
  }
  return {Repeat360(x * kRad2Deg), Repeat360(y * kRad2Deg), Repeat360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  if (glm::dot(forward, forward) < 1e-12f) {
    return Quat(1, 0, 0, 0);
  }
  const Vec3 z = glm::normalize(forward);
  Vec3 x = glm::cross(up, z);
  // NOTE: relative to up's length, and never an exact zero test: with fused multiply-adds the
  // cross product of parallel vectors is a rounding error, not zero.
  if (glm::dot(x, x) < 1e-12f * glm::dot(up, up)) {
    // Forward parallel to up: any right vector will do; take one that is stable.
    x = glm::cross(std::abs(z.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  Quat to = b;
  float cosAngle = glm::dot(a, b);
  if (cosAngle < 0.0f) {
    to = -b;
    cosAngle = -cosAngle;
  }
  if (cosAngle > 1.0f - 1e-6f) {
    // Nearly the same rotation: the arc is a straight line, and sin(angle) would vanish.
    return glm::normalize(Quat(glm::mix(a.w, to.w, t), glm::mix(a.x, to.x, t),
                               glm::mix(a.y, to.y, t), glm::mix(a.z, to.z, t)));
  }
  const float angle = Acos(cosAngle);
  const float sinAngle = std::sin(angle);
  return (a * std::sin((1.0f - t) * angle) + to * std::sin(t * angle)) / sinAngle;
}

float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Tan(float radians) {
  return static_cast<float>(std::tan(static_cast<double>(radians)));
}

float Asin(float v) {
  return static_cast<float>(std::asin(static_cast<double>(v)));
}

float Acos(float v) {
  return static_cast<float>(std::acos(static_cast<double>(v)));
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  Quat target = b;
  if (glm::dot(a, b) < 0.0f) {
    target = -b;
  }
  return glm::normalize(Quat(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                             a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t));
}

Mat4 Compose(const Vec3& position, const Quat& rotation, const Vec3& scale) {
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

void Decompose(const Mat4& m, Vec3& position, Quat& rotation, Vec3& scale) {
  position = Vec3(m[3]);
  Vec3 c0(m[0]);
  Vec3 c1(m[1]);
  Vec3 c2(m[2]);
  scale = Vec3(glm::length(c0), glm::length(c1), glm::length(c2));
  if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) {
    scale.x = -scale.x;
  }
  c0 = scale.x != 0.0f ? c0 / scale.x : Vec3(1, 0, 0);
  c1 = scale.y != 0.0f ? c1 / scale.y : Vec3(0, 1, 0);
  c2 = scale.z != 0.0f ? c2 / scale.z : Vec3(0, 0, 1);
  rotation = glm::normalize(glm::quat_cast(glm::mat3(c0, c1, c2)));
}

}  // namespace sw::math
