/*
 * Turns a camera's pose, lens fields and the screen size into view and projection matrices, and
 * converts points and rays between world, viewport and pixels. The pixel methods only scale by the
 * screen size and hand over to or from the viewport methods. Both matrices are kept with the
 * inputs they came from and compared on each query, so fields can be assigned freely with no call
 * to mark a change. The const queries write these caches, so one camera must not be queried from
 * two threads at once. Enabled cameras sit in the scene's RenderLists, where main() looks for
 * them.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/fields/component_fields.h"
#include "engine/render/render_lists.h"

namespace sw {
namespace {

// Runs during static initialisation, for its side effects. The upper limit of 179 given for
// fieldOfView keeps the half angle at 89.5 degrees, short of the 90 where the tangent has no
// value.
const bool kRegistered = [] {
  EnumNames<Camera::FovAxis>::Register({{"Vertical", Camera::FovAxis::Vertical},
                                        {"Horizontal", Camera::FovAxis::Horizontal},
                                        {"Fit", Camera::FovAxis::Fit}});
  Fields<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView, {.min = 0.01, .max = 179})
      .Field("fovAxis", &Camera::fovAxis)
      .Field("referenceAspect", &Camera::referenceAspect, {.min = 0.01, .max = 100})
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
  return true;
}();

// Bit for bit, so that -0 and NaN count as changes too: a kept matrix is then exactly the one a
// fresh computation would give.
template <class T>
bool SameBits(const T& a, const T& b) {
  // Padding bytes would make equal values differ, so callers compare the keys member by member and
  // not as whole structs.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

const Mat4& Camera::viewMatrix() const {
  const Transform& t = transform();
  const ViewKey key{t.position(), t.rotation()};
  if (!_viewKnown || !SameBits(key.position, _viewKey.position) ||
      !SameBits(key.rotation, _viewKey.rotation)) {
    // Rotates first and then moves, so the inverse takes the camera's position to the origin and
    // its forward direction to +z.
    const Mat4 pose = glm::translate(Mat4(1.0f), key.position) * glm::mat4_cast(key.rotation);
    _view = glm::inverse(pose);
    _viewKey = key;
    _viewKnown = true;
  }
  return _view;
}

// The screen size is part of the key, so a resize rebuilds the matrix on the next query.
const Mat4& Camera::projectionMatrix() const {
  const ProjectionKey key{fieldOfView,  fovAxis,         referenceAspect, nearClipPlane,
                          farClipPlane, Screen::width(), Screen::height()};
  if (_projectionKnown && SameBits(key.fieldOfView, _projectionKey.fieldOfView) &&
      key.fovAxis == _projectionKey.fovAxis &&
      SameBits(key.referenceAspect, _projectionKey.referenceAspect) &&
      SameBits(key.nearClipPlane, _projectionKey.nearClipPlane) &&
      SameBits(key.farClipPlane, _projectionKey.farClipPlane) &&
      key.width == _projectionKey.width && key.height == _projectionKey.height) {
    return _projection;
  }
  // glm's perspectiveLH_NO, with the tangent taken the same way on every target.
  const float tanHalf = math::Tan(verticalFieldOfView() * math::kDeg2Rad * 0.5f);
  // Indices are column first. m[2][3] = 1 copies the view depth into clip w, and the two depth
  // terms then map the near plane to -1 and the far plane to +1 after the division. The planes
  // must differ, as their difference is the divisor.
  Mat4 m(0.0f);
  m[0][0] = 1.0f / (aspect() * tanHalf);
  m[1][1] = 1.0f / tanHalf;
  m[2][2] = (farClipPlane + nearClipPlane) / (farClipPlane - nearClipPlane);
  m[2][3] = 1.0f;
  m[3][2] = -(2.0f * farClipPlane * nearClipPlane) / (farClipPlane - nearClipPlane);
  _projection = m;
  _projectionKey = key;
  _projectionKnown = true;
  return _projection;
}

float Camera::verticalFieldOfView() const {
  const float screenAspect = aspect();
  const bool keepWidth =
      fovAxis == FovAxis::Horizontal || (fovAxis == FovAxis::Fit && screenAspect < referenceAspect);
  // A ratio of zero or less has no usable width to keep, so the plain angle is returned before the
  // division below.
  if (!keepWidth || referenceAspect <= 0.0f || screenAspect <= 0.0f) {
    return fieldOfView;
  }
  // The same horizontal half-angle: tan(h/2) = tan(v/2) * aspect.
  const float tanHalfWidth = math::Tan(fieldOfView * 0.5f * math::kDeg2Rad) * referenceAspect;
  return 2.0f * math::Atan2(tanHalfWidth / screenAspect, 1.0f) * math::kRad2Deg;
}

float Camera::aspect() const {
  return Screen::height() > 0 ? static_cast<float>(Screen::width()) / Screen::height() : 1.0f;
}

// The returned z is the view depth, not the clip depth. It is negative behind the camera, where x
// and y come out mirrored, so callers should check z before placing anything on screen.
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 view = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix() * view;
  // Clip w equals the view depth, which is zero for a point level with the camera; the floor
  // avoids dividing by it.
  const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 v = WorldToViewportPoint(world);
  return {v.x * Screen::width(), v.y * Screen::height(), v.z};
}

// Undoes WorldToViewportPoint without inverting the projection, so depth stays in world units.
// With a 60 degree vertical angle, viewport (0.5, 1) at depth 10 lies 0.577 * 10 = 5.77 units
// above the view axis.
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewportAndDepth) const {
  const float halfHeight = math::Tan(verticalFieldOfView() * math::kDeg2Rad * 0.5f);
  const float depth = viewportAndDepth.z;
  const Vec3 view{(viewportAndDepth.x * 2.0f - 1.0f) * halfHeight * aspect() * depth,
                  (viewportAndDepth.y * 2.0f - 1.0f) * halfHeight * depth, depth};
  return Vec3(glm::inverse(viewMatrix()) * Vec4(view, 1.0f));
}

// A screen of zero size counts as one pixel, to avoid dividing by zero.
Vec3 Camera::ScreenToWorldPoint(const Vec3& screenAndDepth) const {
  const float w = static_cast<float>(std::max(Screen::width(), 1));
  const float h = static_cast<float>(std::max(Screen::height(), 1));
  return ViewportToWorldPoint({screenAndDepth.x / w, screenAndDepth.y / h, screenAndDepth.z});
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
  // The ray starts on the near plane, as the common engines do, so that nothing behind the
  // near plane is hit.
  const Vec3 nearPoint = ViewportToWorldPoint({viewport, nearClipPlane});
  // nearClipPlane must be above 0, or both points coincide and the direction has no length to
  // normalise.
  const Vec3 direction = glm::normalize(nearPoint - transform().position());
  return Ray{nearPoint, direction};
}

Ray Camera::ScreenPointToRay(const Vec2& pixels) const {
  const float w = static_cast<float>(std::max(Screen::width(), 1));
  const float h = static_cast<float>(std::max(Screen::height(), 1));
  return ViewportPointToRay({pixels.x / w, pixels.y / h});
}

Camera* Camera::main() {
  const Scene* running = Scene::Running();
  return running != nullptr ? main(*running) : nullptr;
}

Camera* Camera::main(const Scene& scene) {
  const RenderLists* lists = scene.FindSystem<RenderLists>();
  if (lists == nullptr) {
    return nullptr;
  }
  Camera* first = nullptr;
  // A tagged camera ends the search at once; the first one seen is kept only as the fallback.
  for (Camera* camera : lists->cameras) {
    if (camera->gameObject().CompareTag("MainCamera")) {
      return camera;
    }
    if (first == nullptr) {
      first = camera;
    }
  }
  return first;
}

// Calling OnDisable a second time is harmless, as erasing a pointer that is no longer listed does
// nothing.
Camera::~Camera() {
  // NOTE: a scene torn down mid-frame may skip OnDisable.
  OnDisable();
}

// Adds at the end, so a camera that is disabled and enabled again goes behind the others when
// main() picks the first.
void Camera::OnEnable() {
  scene().System<RenderLists>().cameras.push_back(this);
}

void Camera::OnDisable() {
  if (RenderLists* lists = scene().FindSystem<RenderLists>()) {
    std::erase(lists->cameras, this);
  }
}

}  // namespace sw
