#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/physics/capsule_box.h"
#include "physics_fixture.h"

namespace sw::test {
namespace {

btScalar DistanceToBox(const btVector3& p, const btVector3& half) {
  btVector3 nearest = p;
  nearest.setMax(-half);
  nearest.setMin(half);
  return (p - nearest).length();
}

// The closest points against a walk along the segment in small steps, over segments of every
// kind: past a face, an edge or a corner, through the box, and points.
TEST(SegmentBoxTest, ClosestPointsAreTheLeastDistanceAlongTheSegment) {
  const btVector3 half(0.7f, 0.3f, 1.1f);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-2.5f, 2.5f);
  int apart = 0;
  int meeting = 0;
  for (int n = 0; n < 400; ++n) {
    const btVector3 from(coordinate(random), coordinate(random), coordinate(random));
    // Every fourth segment is a point; every fifth runs along an axis.
    btVector3 to(coordinate(random), coordinate(random), coordinate(random));
    if (n % 4 == 0) {
      to = from;
    } else if (n % 5 == 0) {
      to = from;
      to[n % 3] = coordinate(random);
    }
    btScalar least = BT_LARGE_FLOAT;
    constexpr int kSteps = 20000;
    for (int k = 0; k <= kSteps; ++k) {
      least = std::min(least, DistanceToBox(from.lerp(to, btScalar(k) / kSteps), half));
    }
    btVector3 onSegment[2];
    btVector3 onBox[2];
    const int found = SegmentBoxClosest(from, to, half, onSegment, onBox);
    if (least > 1e-3f) {
      ASSERT_GE(found, 1) << n;
      ++apart;
      for (int p = 0; p < found; ++p) {
        EXPECT_NEAR((onSegment[p] - onBox[p]).length(), least, 1e-3f) << n;
        EXPECT_NEAR(DistanceToBox(onSegment[p], half), (onSegment[p] - onBox[p]).length(), 1e-5f)
            << n;
        // On the segment, and on the box's surface.
        EXPECT_NEAR((onSegment[p] - from).length() + (to - onSegment[p]).length(),
                    (to - from).length(), 1e-4f)
            << n;
        EXPECT_LE(DistanceToBox(onBox[p], half), 1e-6f) << n;
      }
    } else if (least == 0) {
      EXPECT_EQ(found, 0) << n;
      ++meeting;
    }
  }
  EXPECT_GT(apart, 200);
  EXPECT_GT(meeting, 20);
}

// Where a stretch of the segment is equally close, both its ends are given, so that a capsule
// along a face is held at both; elsewhere the one nearest point.
TEST(SegmentBoxTest, AnEquallyCloseStretchGivesBothItsEnds) {
  struct Case {
    const char* name;
    btVector3 from, to;
    int count;
    btVector3 onSegment[2];
    btVector3 onBox[2];
  };
  const btVector3 half(0.5f, 0.5f, 0.5f);
  const Case cases[] = {
      {"beside a face, longer than it",
       {1, -2, 0},
       {1, 2, 0},
       2,
       {{1, -0.5f, 0}, {1, 0.5f, 0}},
       {{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}},
      {"beside a face, one end past it",
       {1, 0, 0.2f},
       {1, 3, 0.2f},
       2,
       {{1, 0, 0.2f}, {1, 0.5f, 0.2f}},
       {{0.5f, 0, 0.2f}, {0.5f, 0.5f, 0.2f}}},
      {"above a face, across it",
       {-2, 1, 0.1f},
       {2, 1, 0.1f},
       2,
       {{-0.5f, 1, 0.1f}, {0.5f, 1, 0.1f}},
       {{-0.5f, 0.5f, 0.1f}, {0.5f, 0.5f, 0.1f}}},
      {"tilted up from a face",
       {0.2f, 1, 0},
       {0.2f, 2, 0.3f},
       1,
       {{0.2f, 1, 0}},
       {{0.2f, 0.5f, 0}}},
      {"past an edge, tilted",
       {1, 1, -3},
       {1, 2, 3},
       1,
       {{1, 1 + 29.0f / 74, 6 * 29.0f / 74 - 3}},
       {{0.5f, 0.5f, -0.5f}}},
      {"a point off a corner", {1, -1, 2}, {1, -1, 2}, 1, {{1, -1, 2}}, {{0.5f, -0.5f, 0.5f}}},
  };
  for (const Case& c : cases) {
    btVector3 onSegment[2];
    btVector3 onBox[2];
    ASSERT_EQ(SegmentBoxClosest(c.from, c.to, half, onSegment, onBox), c.count) << c.name;
    for (int p = 0; p < c.count; ++p) {
      EXPECT_LT((onSegment[p] - c.onSegment[p]).length(), 1e-5f) << c.name;
      EXPECT_LT((onBox[p] - c.onBox[p]).length(), 1e-5f) << c.name;
    }
  }
}

// A capsule upright or lying comes to rest on a box, and a box on a lying capsule: the pair comes
// one way round for a dynamic capsule on a static box and the other way for a dynamic box.
struct RestCase {
  const char* name;
  int direction;
  bool capsuleMoves;
  float restY;  // of the body that moves
};

class CapsuleOnBox : public PhysicsTest, public testing::WithParamInterface<RestCase> {};

TEST_P(CapsuleOnBox, RestsOnTheOtherWithTheContactFacingIt) {
  const RestCase& c = GetParam();
  GameObject* capsule = nullptr;
  GameObject* box = nullptr;
  {
    capsule = scene.CreateGameObject("Capsule");
    auto* shape = capsule->AddComponent<CapsuleCollider>();
    shape->radius = 0.4f;
    shape->height = 1.8f;
    shape->direction = c.direction;
    const float lowest = c.direction == 1 ? 0.9f : 0.4f;
    capsule->transform().SetPosition({0.0f, lowest + (c.capsuleMoves ? 0.3f : 0.0f), 0.0f});
    if (c.capsuleMoves) {
      capsule->AddComponent<Rigidbody>()->freezeRotation = true;
    }
  }
  if (c.capsuleMoves) {
    box = Ground();
  } else {
    // Off the log's middle along it, turned 30 degrees from it.
    const bool alongX = c.direction == 0;
    box = Piece("Box", {alongX ? 0.1f : 0.0f, 1.3f, alongX ? 0.0f : 0.1f},
                {0.0f, alongX ? 30.0f : 60.0f, 0.0f});
    Ground();
  }
  GameObject* mover = c.capsuleMoves ? capsule : box;
  GameObject* other = c.capsuleMoves ? box : capsule;
  auto* log = mover->AddComponent<ContactLog>();

  Run(2.0f);

  EXPECT_NEAR(mover->transform().position().y, c.restY, 0.02f);
  ASSERT_EQ(log->CollisionsWith(other->name), 1);
  const Collision& first = log->details[0];
  ASSERT_FALSE(first.contacts.empty());
  for (const ContactPoint& p : first.contacts) {
    EXPECT_GT(p.normal.y, 0.99f);            // towards the body that fell onto the other
    EXPECT_NEAR(p.separation, 0.0f, 0.06f);  // a step's fall at most
  }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, CapsuleOnBox,
    testing::Values(RestCase{"Upright", 1, true, 0.9f}, RestCase{"LyingAlongX", 0, true, 0.4f},
                    RestCase{"LyingAlongZ", 2, true, 0.4f},
                    // A piece dropped onto a static log: 0.8 of log and half the piece's 0.16.
                    RestCase{"PieceOntoALog", 0, false, 0.88f},
                    RestCase{"PieceOntoALogAlongZ", 2, false, 0.88f}),
    [](const testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sw::test
