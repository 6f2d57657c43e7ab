#pragma once

#include "engine/math/math.h"
#include "engine/math/ray.h"

namespace sw {

class Camera;
class RectTransform;

// Conversions between world points, screen points (pixels from the bottom-left corner) and
// points of a UI rectangle. `camera` is the camera that sees the canvas; null stands for a
// screen-space overlay, whose world units are screen pixels (see Canvas), so that a screen point
// (x, y) is the world point (x, y, z) on the rectangle's plane.
class RectTransformUtility {
 public:
  // The pixel a world point is seen at: the camera's projection, or (x, y) itself with none.
  static Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world);
  // The ray through a screen point: the camera's, or along +z through (x, y) with none.
  static Ray ScreenPointToRay(const Camera* camera, const Vec2& screen);
  // Where the ray through a screen point meets the rectangle's plane, in world coordinates.
  // False, leaving `world` as it was, when the ray runs along the plane or meets it behind
  // its start.
  static bool ScreenPointToWorldPointInRectangle(RectTransform& rect, const Vec2& screen,
                                                 const Camera* camera, Vec3& world);
  // The same point in the rectangle's own frame (origin at its pivot, before the rectangle's
  // bounds: the point may lie outside them).
  static bool ScreenPointToLocalPointInRectangle(RectTransform& rect, const Vec2& screen,
                                                 const Camera* camera, Vec2& local);
  // Whether the screen point falls inside the rectangle (edges included).
  static bool RectangleContainsScreenPoint(RectTransform& rect, const Vec2& screen,
                                           const Camera* camera);
};

}  // namespace sw
