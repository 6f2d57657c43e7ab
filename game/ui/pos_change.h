#pragma once

#include "engine/core/object.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

// Conversions between the 3D world, the screen (pixels, origin bottom-left) and the UI canvas
// (UI units from the centre of the "UI" root), so that screen elements can sit over scene
// objects. The UI size and the scene camera are looked up once per scene and kept by it; the
// conversions work in the running scene (sw::Scene::Running).
class PosChangeCache;

class PosChange {
 public:
  PosChange() = delete;

  // A world point as UI units from the UI root's centre, through the scene camera.
  static sw::Vec2 WorldToUguiInRect(const sw::Vec3& position);
  // A screen point (its third component ignored) as UI units from the UI root's centre.
  static sw::Vec2 ScreenToUguiInRect(const sw::Vec3& screenpos);
  // The same for a UI root of the given size (UISize()), for callers that convert many points.
  static sw::Vec2 ScreenToUguiInRect(const sw::Vec3& screenpos, const sw::Vec2& uiSize);
  // The size of the UI root in UI units (zero when there is none).
  static sw::Vec2 UISize();
  // The world position of a UI element to pixels and depth, through the UI camera.
  static sw::Vec3 UguiToScreen(const sw::Vec3& position);
  static sw::Vec2 WorldToScreenPoint(const sw::Vec3& worldPoint);
  static sw::Vec2 WorldToScreenPoint(sw::Camera* cam, const sw::Vec3& worldPoint);
  static bool ScreenPointToWorldPointInRectangle(sw::RectTransform& rect,
                                                 const sw::Vec2& screenPoint, sw::Vec3& worldPoint);
  static bool ScreenPointToWorldPointInRectangle(sw::RectTransform& rect,
                                                 const sw::Vec2& screenPoint, sw::Camera* cam,
                                                 sw::Vec3& worldPoint);
  static bool ScreenPointToLocalPointInRectangle(sw::RectTransform& rect,
                                                 const sw::Vec2& screenPoint, sw::Vec2& localPoint);
  static bool ScreenPointToLocalPointInRectangle(sw::RectTransform& rect,
                                                 const sw::Vec2& screenPoint, sw::Camera* cam,
                                                 sw::Vec2& localPoint);

  // The camera that renders the 3D scene: the match controller's main camera.
  static sw::Camera* ScenceCamera();
  // What the running scene keeps for the conversions (null without a running scene), and the
  // camera and UI size from it, for callers that use both.
  static PosChangeCache* Cache();
  static sw::Camera* ScenceCamera(PosChangeCache& cache);
  static sw::Vec2 UISize(PosChangeCache& cache);
  // The camera of the UI canvas, handed over by the panel registry (empty for an overlay).
  static sw::Camera* UGUICamera();
  static void SetUGUICamera(sw::Camera* camera);

  // Forgets the running scene's cached UI size and cameras.
  static void ResetCache();
};

// What PosChange keeps of a scene: its UI size and its two cameras.
class PosChangeCache : public sw::SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  sw::Vec2 uisize{0.0f, 0.0f};
  sw::Ref<sw::Camera> scenceCamera;
  sw::Ref<sw::Camera> uGUICamera;
};
