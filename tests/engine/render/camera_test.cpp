/*
 * Tests the camera's conversions between world, viewport and screen space, its rays, and the
 * choice of the main camera. Expected values come from plain geometry, from a round trip back to
 * the starting point, or from a second camera built fresh with the same settings, which shows up
 * any result kept from before a change. The screen size is shared state that the projection
 * depends on, so the fixture sets it before each test.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "support/scene_fixture.h"

namespace sw {
namespace {

class CameraTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Portrait, aspect 540 / 960 = 0.5625. One test ends with the screen at another size, so this
    // cannot be set just once.
    Screen::SetSize(540, 960);
  }
  Camera& MakeCamera(const char* name, const Vec3& position, const Vec3& lookAt) {
    GameObject* go = scene->CreateGameObject(name);
    go->transform().SetPosition(position);
    // The position has to be set first, because the direction to the target is taken from where
    // the object stands.
    go->transform().LookAt(lookAt);
    return *go->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, UnrotatedCameraLooksAlongZWithXOnTheRight) {
  Camera& camera = MakeCamera("Camera", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  // A point on the view axis lands in the middle, 540 / 2 = 270 and 960 / 2 = 480, and z carries
  // its distance along the view, 10.
  const Vec3 centre = camera.WorldToScreenPoint({0.0f, 0.0f, 10.0f});
  EXPECT_NEAR(centre.x, 270.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 480.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
  const Vec3 right = camera.WorldToScreenPoint({1.0f, 0.0f, 10.0f});
  const Vec3 up = camera.WorldToScreenPoint({0.0f, 1.0f, 10.0f});
  EXPECT_GT(right.x, centre.x);
  // Screen y grows upwards, so the higher point has the larger y.
  EXPECT_GT(up.y, centre.y);
  // The top edge of the view is at the vertical half-angle (30 degrees).
  const float top = 10.0f * std::tan(30.0f * math::kDeg2Rad);
  // Half the visible height at distance 10 is 10 * tan(30) = 5.77, which is viewport y = 1. Half
  // the width is that times the aspect 0.5625, about 3.25, which is viewport x = 1.
  EXPECT_NEAR(camera.WorldToViewportPoint({0.0f, top, 10.0f}).y, 1.0f, 1e-4f);
  EXPECT_NEAR(camera.WorldToViewportPoint({top * camera.aspect(), 0.0f, 10.0f}).x, 1.0f, 1e-4f);
}

TEST_F(CameraTest, ScreenPointsAndRaysInvertTheProjection) {
  Camera& camera = MakeCamera("Camera", {0.0f, 16.0f, -10.0f}, {0.0f, 0.0f, 8.0f});
  const Vec3 points[] = {{0.0f, 0.0f, 8.0f}, {-13.0f, 0.5f, 28.0f}, {6.0f, 3.0f, -2.0f}};
  for (const Vec3& world : points) {
    const Vec3 screen = camera.WorldToScreenPoint(world);
    // The z of the screen point is its depth; without it a pixel would stand for a whole ray and
    // not for one world point.
    const Vec3 back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
    const Ray ray = camera.ScreenPointToRay({screen.x, screen.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // The ray passes through the point, starting on the near plane.
    const Vec3 toPoint = world - ray.origin;
    // With a direction of length 1, the length of the cross product is the distance of the point
    // from the ray's line. The dot product below then rules out a point behind the origin.
    EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
    // Measured along the camera's forward axis, not along the ray: the near plane is flat, so the
    // origin of a slanted ray is further than nearClipPlane from the camera itself.
    EXPECT_NEAR(glm::dot(ray.origin - camera.transform().position(), camera.transform().forward()),
                camera.nearClipPlane, 1e-4f);
  }
  const Ray centre = camera.ViewportPointToRay({0.5f, 0.5f});
  EXPECT_NEAR(glm::distance(centre.direction, camera.transform().forward()), 0.0f, 1e-5f);
}

TEST_F(CameraTest, EveryChangeOfPoseFieldsOrScreenShowsInTheNextQuery) {
  // Each change, made to a camera that has answered a query before, must give exactly what a
  // camera set up that way from the start gives.
  struct Change {
    const char* what;
    void (*apply)(Camera&);
  };
  const Change changes[] = {
      {"moved",
       [](Camera& c) {
         c.transform().SetPosition({1.0f, 15.0f, -9.0f});
       }},
      {"turned",
       [](Camera& c) {
         c.transform().LookAt({2.0f, 0.0f, 9.0f});
       }},
      {"parent moved",
       [](Camera& c) {
         c.transform().parent()->SetPosition({0.5f, -1.0f, 0.25f});
       }},
      {"field of view", [](Camera& c) { c.fieldOfView = 40.0f; }},
      {"fov axis", [](Camera& c) { c.fovAxis = Camera::FovAxis::Horizontal; }},
      {"reference aspect",
       [](Camera& c) {
         c.fovAxis = Camera::FovAxis::Fit;
         c.referenceAspect = 0.7f;
       }},
      {"near plane", [](Camera& c) { c.nearClipPlane = 1.0f; }},
      {"far plane", [](Camera& c) { c.farClipPlane = 40.0f; }},
      {"screen", [](Camera&) { Screen::SetSize(1080, 1920 - 200); }},
  };
  const Vec3 points[] = {{0.0f, 0.0f, 8.0f}, {-3.0f, 0.5f, 18.0f}, {6.0f, 3.0f, 30.0f}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Puts the size back, so that a case which changes the screen cannot leak into one placed
    // after it.
    Screen::SetSize(540, 960);
    GameObject* rig = scene->CreateGameObject("Rig");
    Camera& used = MakeCamera("Used", {0.0f, 16.0f, -10.0f}, {0.0f, 0.0f, 8.0f});
    // The rig lets one case move the parent alone, with the camera's own local pose left
    // untouched.
    used.gameObject().SetParent(rig);
    for (const Vec3& p : points) {
      // The results are dropped on purpose: the calls only make sure that anything the camera
      // keeps between queries is filled before the change.
      used.WorldToScreenPoint(p);
    }
    change.apply(used);
    // Asked before the fresh camera exists, so that nothing done while building that one can
    // refresh this one first.
    const Vec3 usedFirst = used.WorldToScreenPoint(points[0]);
    // A fresh camera with the same settings and pose, asked for the first time.
    GameObject* freshObject = scene->CreateGameObject("Fresh");
    // The fresh camera has no parent, so it is given the world pose, in which the rig's offset is
    // already included.
    freshObject->transform().SetPositionAndRotation(used.transform().position(),
                                                    used.transform().rotation());
    Camera& fresh = *freshObject->AddComponent<Camera>();
    fresh.fieldOfView = used.fieldOfView;
    fresh.fovAxis = used.fovAxis;
    fresh.referenceAspect = used.referenceAspect;
    fresh.nearClipPlane = used.nearClipPlane;
    fresh.farClipPlane = used.farClipPlane;
    EXPECT_EQ(usedFirst, fresh.WorldToScreenPoint(points[0]));
    for (const Vec3& p : points) {
      EXPECT_EQ(used.WorldToScreenPoint(p), fresh.WorldToScreenPoint(p));
      EXPECT_EQ(used.WorldToViewportPoint(p), fresh.WorldToViewportPoint(p));
    }
    EXPECT_EQ(used.viewMatrix(), fresh.viewMatrix());
    EXPECT_EQ(used.projectionMatrix(), fresh.projectionMatrix());
    scene->Destroy(rig);
    scene->Destroy(freshObject);
    RunFrames(1);
  }
}

TEST_F(CameraTest, MainCameraPrefersTheTaggedOneAndSkipsDisabledOnes) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& first = MakeCamera("First", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  Camera& tagged = MakeCamera("Tagged", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  // With no tag on either camera, the one made first is the answer.
  EXPECT_EQ(Camera::main(), &first);
  tagged.gameObject().tag = "MainCamera";
  EXPECT_EQ(Camera::main(), &tagged);
  tagged.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // The tagged camera is made eligible again while the first stays disabled, so only its
  // destruction can explain the null at the end.
  tagged.gameObject().SetActive(true);
  scene->Destroy(&tagged.gameObject());
  RunFrames(1);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace sw
