#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"

namespace sw {

class RectTransform;

// How far in from each edge of the screen the UI keeps clear, in pixels: a display cutout,
// rounded corners, the system's bars.
struct ScreenInsets {
  int top = 0;
  int right = 0;
  int bottom = 0;
  int left = 0;

  bool operator==(const ScreenInsets&) const = default;
};

// The run's screen insets, kept by its scene. The app sets them (from --safe-area on the
// desktop, from the window's insets on a phone) before the scene is built and whenever they
// change; a scene nobody set them on has none.
class SafeAreaInsets : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  ScreenInsets insets;
};

// Keeps a screen clear of the insets. It sits on the object of a screen that covers the whole
// screen (a panel stretched over the canvas) and lays each of the panel's children out in the
// safe area instead: the child's anchors are mapped from the whole panel into the inset part of
// it, so an element pinned to the top edge moves down below a cutout, one stretched across the
// panel narrows between rounded corners, and one at the centre keeps the centre of the safe
// area. A child that fills the whole panel (anchored at its corners: a backdrop, a layer of
// labels that follow characters) keeps filling the screen.
class SafeArea : public Component {
 public:
  void OnEnable() override;
  void Update() override;

 private:
  struct Child {
    Ref<RectTransform> rect;
    Vec2 anchorMin{0.0f};
    Vec2 anchorMax{0.0f};
  };
  // Maps the children's anchors when the insets or the screen changed since the last time.
  void Apply();

  std::vector<Child> _children;
  bool _recorded = false;
  ScreenInsets _applied;
  int _width = 0;
  int _height = 0;
};

}  // namespace sw
