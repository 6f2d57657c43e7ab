/*
 * Goes from a screen point to a ray, from the ray to a point on a rectangle's plane, and from
 * there to the rectangle's own frame, where the hit test compares it with the bounds. The later
 * conversions call the earlier ones, and a failed plane hit comes back up as false. Nothing is
 * stored between calls.
 */
#include "engine/ui/rect_transform_utility.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace sw {
namespace {

// How far in front of an overlay the rays through screen points start.
constexpr float kOverlayRayStart = 10000.0f;

}  // namespace

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vec3& world) {
  if (camera == nullptr) {
    return Vec2(world);
  }
  return Vec2(camera->WorldToScreenPoint(world));
}

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, const Vec2& screen) {
  if (camera == nullptr) {
    return Ray{Vec3(screen, -kOverlayRayStart), Vec3(0.0f, 0.0f, 1.0f)};
  }
  return camera->ScreenPointToRay(screen);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform& rect,
                                                              const Vec2& screen,
                                                              const Camera* camera, Vec3& world) {
  const Ray ray = ScreenPointToRay(camera, screen);
  const Vec3 point = rect.position();
  const Vec3 normal = rect.transform().forward();
  const float along = glm::dot(ray.direction, normal);
  // A ray almost parallel to the plane gives a dot product near zero, and dividing by it would
  // throw the hit point off to a huge distance.
  if (std::abs(along) < 1e-6f) {
    return false;
  }
  // An overlay point (300, 200) and an unrotated rectangle at z = 0 give a distance of 10000, so
  // the hit is (300, 200, 0).
  const float distance = glm::dot(point - ray.origin, normal) / along;
  if (distance < 0.0f) {
    return false;
  }
  world = ray.GetPoint(distance);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform& rect,
                                                              const Vec2& screen,
                                                              const Camera* camera, Vec2& local) {
  Vec3 world(0.0f);
  if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) {
    return false;
  }
  local = Vec2(rect.transform().InverseTransformPoint(world));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform& rect, const Vec2& screen,
                                                        const Camera* camera) {
  Vec2 local(0.0f);
  // The order matters: after a miss `local` is still (0, 0), which may well lie inside the bounds.
  return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) &&
         rect.rect().Contains(local);
}

}  // namespace sw
