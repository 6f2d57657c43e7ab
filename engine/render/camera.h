#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/math/ray.h"

namespace sw {

// A perspective camera at its object's transform. With no rotation it looks along +z, with +x to
// the right of the screen and +y up (the game's left-handed view). The screen's size comes from
// sw::Screen.
class Camera : public Component {
 public:
  enum class ClearFlags { Sky, SolidColor };
  // How fieldOfView meets screens of another shape than referenceAspect (width / height):
  //   - Vertical: fieldOfView is the vertical angle on every screen; a narrower screen sees less
  //     width.
  //   - Horizontal: the horizontal angle that fieldOfView gives at referenceAspect holds on every
  //     screen; a narrower screen sees more height, a wider one less.
  //   - Fit: the view that fieldOfView gives at referenceAspect is always seen whole: a narrower
  //     screen keeps its horizontal angle (and sees more height), a wider one keeps its vertical
  //     angle (and sees more width). A match then frames the same play width on every phone
  //     and still fills a landscape window.
  enum class FovAxis { Vertical, Horizontal, Fit };

  float fieldOfView = 60.0f;  // vertical, degrees (at referenceAspect unless fovAxis is Vertical)
  FovAxis fovAxis = FovAxis::Vertical;
  float referenceAspect = 9.0f / 16.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 500.0f;
  ClearFlags clearFlags = ClearFlags::Sky;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // the background with ClearFlags::SolidColor

  // World to view: the inverse of the camera's pose, scale ignored; the view looks along +z.
  // The matrix is the camera's own, kept until the next query after a change: take a copy to
  // hold it across one.
  const Mat4& viewMatrix() const;
  // View to GL clip space, the left-handed mirror included (+z of the view is into the screen),
  // kept likewise.
  const Mat4& projectionMatrix() const;
  float aspect() const;
  // The vertical angle in degrees on the current screen, from fieldOfView and fovAxis.
  float verticalFieldOfView() const;

  // Pixels from the bottom-left corner; z is the depth along the view in world units.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // 0..1 from the bottom-left corner; z as above.
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  // The world point at pixel (x, y) and depth z along the view.
  Vec3 ScreenToWorldPoint(const Vec3& screenAndDepth) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewportAndDepth) const;
  // From the camera's position through the pixel / the viewport point.
  Ray ScreenPointToRay(const Vec2& pixels) const;
  Ray ViewportPointToRay(const Vec2& viewport) const;

  // The first enabled camera on an active object tagged "MainCamera", else the first enabled
  // camera, of `scene` (or of the running scene, Scene::Running); null when there is none.
  static Camera* main();
  static Camera* main(const Scene& scene);

  ~Camera() override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  // The matrices as last worked out, with what they were worked out from: a query with the same
  // pose, fields and screen reuses them (the same numbers a fresh computation gives), so that
  // labels placed over many scene points a frame build the view once.
  struct ViewKey {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct ProjectionKey {
    float fieldOfView = 0.0f;
    FovAxis fovAxis = FovAxis::Vertical;
    float referenceAspect = 0.0f;
    float nearClipPlane = 0.0f;
    float farClipPlane = 0.0f;
    int width = 0;
    int height = 0;
  };
  mutable ViewKey _viewKey;
  mutable Mat4 _view{1.0f};
  mutable bool _viewKnown = false;
  mutable ProjectionKey _projectionKey;
  mutable Mat4 _projection{1.0f};
  mutable bool _projectionKnown = false;
};

}  // namespace sw
