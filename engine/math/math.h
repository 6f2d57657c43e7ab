#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Our conventions on top of glm. The world is y up, +z forward, +x right. Euler angles are in
// degrees and apply z first, then x, then y; a positive angle about y turns +z towards +x. With
// coordinates taken as they stand these are glm's ordinary rotation matrices; only the view is
// mirrored, by the renderer.
namespace sw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  bool operator==(const Color&) const = default;
  Vec4 ToVec4() const { return {r, g, b, a}; }
};

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// The rotation of Euler angles (degrees) applied z, then x, then y.
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) {
  return Euler(Vec3(x, y, z));
}
// The Euler angles of a rotation, each in [0, 360).
Vec3 ToEuler(const Quat& rotation);
// The rotation whose +z looks along `forward` with +y as close to `up` as it can be. A zero
// forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Normalised linear interpolation of rotations along the shorter arc; t is clamped to [0, 1].
Quat Nlerp(const Quat& a, const Quat& b, float t);
// An angle in degrees wrapped into [0, 360).
float Repeat360(float degrees);

// Spherical interpolation of rotations along the shorter arc; t is not clamped.
Quat Slerp(const Quat& a, const Quat& b, float t);

// The trigonometry whose float versions differ in the last bit between the C libraries of the
// desktop (x86-64) and the phone (arm64): computed in double and rounded, they agree, so a
// replay gives the same trace on both. Use these, not std::atan2 and friends, wherever a result
// reaches the game.
float Atan2(float y, float x);
float Tan(float radians);
float Asin(float v);
float Acos(float v);

// Translation, rotation and scale into one matrix (scale first).
Mat4 Compose(const Vec3& position, const Quat& rotation, const Vec3& scale);
// The inverse of Compose for a matrix without shear.
void Decompose(const Mat4& m, Vec3& position, Quat& rotation, Vec3& scale);

inline float Clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace math
}  // namespace sw
