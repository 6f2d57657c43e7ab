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
    Screen::SetSize(540, 960);
  }
  Camera& MakeCamera(const char* name, const Vec3& position, const Vec3& lookAt) {
    GameObject* go = scene->CreateGameObject(name);
    go->transform().SetPosition(position);
    go->transform().LookAt(lookAt);
    return *go->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, UnrotatedCameraLooksAlongZWithXOnTheRight) {
  Camera& camera = MakeCamera("Camera", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  const Vec3 centre = camera.WorldToScreenPoint({0.0f, 0.0f, 10.0f});
  EXPECT_NEAR(centre.x, 270.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 480.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
  const Vec3 right = camera.WorldToScreenPoint({1.0f, 0.0f, 10.0f});
  const Vec3 up = camera.WorldToScreenPoint({0.0f, 1.0f, 10.0f});
  EXPECT_GT(right.x, centre.x);
  EXPECT_GT(up.y, centre.y);
  // The top edge of the view is at the vertical half-angle (30 degrees).
  const float top = 10.0f * std::tan(30.0f * math::kDeg2Rad);
  EXPECT_NEAR(camera.WorldToViewportPoint({0.0f, top, 10.0f}).y, 1.0f, 1e-4f);
  EXPECT_NEAR(camera.WorldToViewportPoint({top * camera.aspect(), 0.0f, 10.0f}).x, 1.0f, 1e-4f);
}

TEST_F(CameraTest, ScreenPointsAndRaysInvertTheProjection) {
  Camera& camera = MakeCamera("Camera", {0.0f, 16.0f, -10.0f}, {0.0f, 0.0f, 8.0f});
  const Vec3 points[] = {{0.0f, 0.0f, 8.0f}, {-13.0f, 0.5f, 28.0f}, {6.0f, 3.0f, -2.0f}};
  for (const Vec3& world : points) {
    const Vec3 screen = camera.WorldToScreenPoint(world);
    const Vec3 back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
    const Ray ray = camera.ScreenPointToRay({screen.x, screen.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // The ray passes through the point, starting on the near plane.
    const Vec3 toPoint = world - ray.origin;
    EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
    EXPECT_NEAR(glm::dot(ray.origin - camera.transform().position(), camera.transform().forward()),
                camera.nearClipPlane, 1e-4f);
  }
  const Ray centre = camera.ViewportPointToRay({0.5f, 0.5f});
  EXPECT_NEAR(glm::distance(centre.direction, camera.transform().forward()), 0.0f, 1e-5f);
}

TEST_F(CameraTest, MainCameraPrefersTheTaggedOneAndSkipsDisabledOnes) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera& first = MakeCamera("First", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  Camera& tagged = MakeCamera("Tagged", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(Camera::main(), &first);
  tagged.gameObject().tag = "MainCamera";
  EXPECT_EQ(Camera::main(), &tagged);
  tagged.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  tagged.gameObject().SetActive(true);
  scene->Destroy(&tagged.gameObject());
  RunFrames(1);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace sw
