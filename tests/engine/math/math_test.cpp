#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math.h"

namespace sw {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, PositiveYawTurnsForwardTowardsRight) {
  ExpectNear(math::Euler(0, 90, 0) * Vec3(0, 0, 1), Vec3(1, 0, 0));
  // Positive pitch tips forward down, positive roll turns right towards up.
  ExpectNear(math::Euler(90, 0, 0) * Vec3(0, 0, 1), Vec3(0, -1, 0));
  ExpectNear(math::Euler(0, 0, 90) * Vec3(1, 0, 0), Vec3(0, 1, 0));
  // z first, then x, then y.
  const Quat q = math::Euler(30, 40, 50);
  const Quat composed = math::Euler(0, 40, 0) * math::Euler(30, 0, 0) * math::Euler(0, 0, 50);
  ExpectNear(q * Vec3(1, 2, 3), composed * Vec3(1, 2, 3));
}

// Turns of zero are left out of the product; what is left gives the full product's very
// numbers, with every axis and pair of axes at zero, so that a pose does not drift by a bit.
TEST(Math, EulerWithAxesAtZeroIsTheFullProductExactly) {
  const Vec3 cases[] = {{0, 0, 0},    {35, 0, 0}, {0, -72, 0},  {0, 0, 18},    {14, -14, 0},
                        {50, 0, -10}, {0, 8, 6},  {-40, 25, 3}, {-0.0f, 0, 0}, {720, 0, 0}};
  for (const Vec3& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    const Vec3 r = c * math::kDeg2Rad;
    const Quat full = glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
                      glm::angleAxis(r.z, Vec3(0, 0, 1));
    const Quat q = math::Euler(c);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q[k], full[k]) << k;
    }
  }
}

TEST(Math, EulerAnglesRoundTripIntoZeroTo360) {
  struct Case {
    Vec3 in;
    Vec3 out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},           {{10, 20, 30}, {10, 20, 30}},
      {{0, -90, 0}, {0, 270, 0}},       {{-30, 0, 0}, {330, 0, 0}},
      {{0, 450, 0}, {0, 90, 0}},        {{45, 180, 10}, {45, 180, 10}},
      {{0, 359.5f, 0}, {0, 359.5f, 0}}, {{80, 300, 200}, {80, 300, 200}},
  };
  for (const Case& c : cases) {
    const Vec3 back = math::ToEuler(math::Euler(c.in));
    ExpectNear(back, c.out, 2e-3f);
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
  }
  // Straight down: the two turning axes coincide; the rotation must still come back.
  const Quat down = math::Euler(90, 30, 0);
  ExpectNear(math::Euler(math::ToEuler(down)) * Vec3(1, 0, 0), down * Vec3(1, 0, 0));
}

TEST(Math, LookRotationAndNlerp) {
  ExpectNear(math::LookRotation({1, 0, 0}) * Vec3(0, 0, 1), {1, 0, 0});
  ExpectNear(math::LookRotation({1, 0, 0}) * Vec3(0, 1, 0), {0, 1, 0});
  ExpectNear(math::ToEuler(math::LookRotation({-1, 0, 0})), {0, 270, 0}, 1e-3f);
  // Straight up has no unique roll but must still look up.
  ExpectNear(math::LookRotation({0, 1, 0}) * Vec3(0, 0, 1), {0, 1, 0});
  EXPECT_EQ(math::LookRotation({0, 0, 0}), Quat(1, 0, 0, 0));

  const Quat a = math::Euler(0, 0, 0);
  const Quat b = math::Euler(0, 90, 0);
  ExpectNear(math::ToEuler(math::Nlerp(a, b, 0.5f)), {0, 45, 0}, 1e-3f);
  EXPECT_NEAR(glm::length(math::Nlerp(a, b, 0.3f)), 1.0f, 1e-5f);
  // The shorter arc: -b is the same rotation as b.
  ExpectNear(math::Nlerp(a, -b, 1.0f) * Vec3(0, 0, 1), {1, 0, 0});
}

TEST(Math, SlerpTurnsAtAnEvenRateAlongTheShorterArc) {
  const Quat a = math::Euler(0, 0, 0);
  const Quat b = math::Euler(0, 120, 0);
  // Even angular rate: a third of the way is 40 degrees, where a normalised lerp would be off.
  ExpectNear(math::ToEuler(math::Slerp(a, b, 1.0f / 3.0f)), {0, 40, 0}, 1e-3f);
  ExpectNear(math::Slerp(a, b, 1.0f) * Vec3(0, 0, 1), b * Vec3(0, 0, 1));
  ExpectNear(math::Slerp(a, -b, 0.5f) * Vec3(0, 0, 1), math::Euler(0, 60, 0) * Vec3(0, 0, 1));
  // Two rotations a hair apart give a unit rotation between them, not a division by zero.
  const Quat c = math::Euler(0, 1e-4f, 0);
  EXPECT_NEAR(glm::length(math::Slerp(a, c, 0.5f)), 1.0f, 1e-6f);
}

TEST(Math, TrigonometryMatchesTheStandardLibraryToTheLastBitOrSo) {
  // The double-rounded versions exist for agreement between targets; they must still be right.
  for (float v : {-0.9f, -0.25f, 0.0f, 0.3f, 0.75f, 1.0f}) {
    EXPECT_NEAR(math::Asin(v), std::asin(v), 1e-6f) << v;
    EXPECT_NEAR(math::Acos(v), std::acos(v), 1e-6f) << v;
    EXPECT_NEAR(math::Tan(v), std::tan(v), 1e-6f) << v;
    EXPECT_NEAR(math::Atan2(v, 0.5f), std::atan2(v, 0.5f), 1e-6f) << v;
  }
  EXPECT_FLOAT_EQ(math::Atan2(0.0f, -1.0f), math::kPi);
}

}  // namespace
}  // namespace sw
