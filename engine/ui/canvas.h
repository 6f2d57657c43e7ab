#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace sw {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
// How the scaler meets a screen of another shape than its reference resolution.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// The root of a tree of UI elements: where they are drawn, and how big a UI unit is.
//
// Render modes and what a world position means under each:
//   - ScreenSpaceOverlay: drawn over everything. The root stands at the screen's centre with a
//     scale of scaleFactor(), so that world positions of elements are screen pixels from the
//     bottom-left corner, z 0.
//   - ScreenSpaceCamera: stands on a plane `planeDistance` in front of `worldCamera`, turned
//     with it and scaled to fill its view; world positions are points on that plane. Drawn
//     through that camera, over the 3D scene. Without a camera it behaves as an overlay.
//   - WorldSpace: the root keeps the pose and size its data gives (labels standing on scene
//     objects); drawn by the main camera after the 3D scene, hidden by what stands before it.
//
// In the two screen modes the scaler sizes the canvas: with scaleWithScreenSize, one UI unit is
// scaleFactor() pixels, from the screen's width / referenceResolution.x and height /
// referenceResolution.y by screenMatchMode:
//   - MatchWidthOrHeight: their geometric blend weighted by matchWidthOrHeight (0 width, 1
//     height);
//   - Expand: the smaller of the two, so that the canvas is never smaller than the reference in
//     either direction (a layout that holds at the reference holds on every shape, the extra
//     room going between elements pinned to different anchors);
//   - Shrink: the larger, so that the canvas never exceeds the reference.
// Without scaleWithScreenSize a unit is constantScaleFactor pixels. The root's rectangle is then
// the screen's size in UI units (1080 x 1920 on a 540 x 960 screen with the default reference and
// match 0.5), anchored at nothing, its pivot at its centre.
//
// The canvas needs a RectTransform on its object; Awake adds one when there is none yet.
class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100.0f;
  // Canvases of one mode draw in this order, lower first (and so below).
  int sortingOrder = 0;
  bool scaleWithScreenSize = true;
  Vec2 referenceResolution{1080.0f, 1920.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1.0f;

  // Screen pixels per UI unit in the screen modes.
  float scaleFactor() const;
  bool screenSpace() const;
  // The camera that sees the canvas for drawing and input: null for an overlay.
  Camera* eventCamera() const;
  // World to GL clip space for drawing the canvas.
  Mat4 viewProjection() const;
  RectTransform* rectTransform() const;

  // In the screen modes, sets the root's size and pose from the screen (and the camera).
  void UpdateRootRect();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

}  // namespace sw
