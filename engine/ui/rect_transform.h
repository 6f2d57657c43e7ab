#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/ui/rect.h"

#include <array>

namespace sw {

// The rectangle of a UI element, laid out in its parent's rectangle as in the common engines.
//
// Units are UI units of the canvas (see Canvas). Each element has its own frame: origin at its
// pivot, +x right, +y up, scaled and turned by its Transform.
//   - anchorMin / anchorMax: fractions (0..1) of the parent's rectangle; equal anchors pin the
//     element to one point of the parent, different ones stretch it with the parent.
//   - pivot: the fraction of the element's own rectangle that sits at its position (the point
//     it turns and scales about).
//   - anchoredPosition: where the pivot sits, relative to the anchor point (the anchors'
//     rectangle at the pivot's fractions).
//   - sizeDelta: the size, less the anchors' span of the parent: size = (anchorMax - anchorMin)
//     * parentSize + sizeDelta. With equal anchors sizeDelta is the size.
//   - rect(): the element's rectangle in its own frame: x = -pivot.x * width, y likewise.
//
// The object's Transform holds the pose: its local position is the pivot's place in the
// parent's frame (parent's pivot as origin): parentRect.min + parentSize * lerp(anchorMin,
// anchorMax, pivot) + anchoredPosition, its local z kept. World positions are those of the
// Transform; on a screen-space overlay canvas they are screen pixels from the bottom-left
// corner (see Canvas), so a UI element's world position is where it is seen.
//
// anchoredPosition and the Transform's local position are kept in step both ways: a write to
// the field (or a change of anchors, pivot or the parent's size) moves the Transform, and a
// move of the Transform (a tween, a flight by world position) shows in the field. Each
// accessor below brings the element and its ancestors up to date first, and the UI brings all
// elements up to date once a frame, before input and drawing. SetAnchoredPosition applies at
// once. An element whose parent has no rectangle (a canvas root) keeps its Transform's pose.
class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  // The size in UI units (from the anchors, the parent's size and sizeDelta).
  Vec2 size() const;
  // The rectangle in the element's own frame (origin at the pivot).
  Rect rect() const;
  // The nearest rectangle above (the parent object's first), or null for a root.
  RectTransform* parentRect() const {
    const GameObject* parentObject = gameObject().parent();
    if (parentObject == nullptr) {
      return nullptr;
    }
    // The one found last, while it is still on the parent object: components are only ever
    // added after it, so it is still the first.
    RectTransform* known = _parentRect.Get();
    if (known != nullptr && &known->gameObject() == parentObject) {
      return known;
    }
    return FindParentRect();
  }

  void SetAnchoredPosition(const Vec2& position);
  // Changes sizeDelta so that the size along x (axis 0) or y (axis 1) becomes `size`.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // The same, for a parent of the given size (its size(); zero without a parent).
  void SetSizeWithCurrentAnchors(int axis, float size, const Vec2& parentSize) {
    sizeDelta[axis] = size - (anchorMax[axis] - anchorMin[axis]) * parentSize[axis];
  }
  // The world position of the pivot.
  Vec3 position();
  // The world corners: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(std::array<Vec3, 4>& corners);

  // Brings this element and its ancestors in step with their fields and Transforms.
  void UpdateLayout();
  // Brings this element alone in step, its parent being up to date (the per-frame pass).
  void ApplyLayout();
  // The same, for a pass that walks down the tree: `parent` is parentRect() and `parentSize`
  // its size (zero without a parent), so that no size is worked out again up the tree.
  void ApplyLayoutIn(const RectTransform* parent, const Vec2& parentSize);
  // size(), with the size of one of its ancestors at hand: only the sizes between are worked
  // out. Without that ancestor on its way to the root, size().
  Vec2 SizeUnder(const RectTransform& ancestor, const Vec2& ancestorSize) const;
  // The size for a parent of the given size.
  Vec2 SizeIn(const Vec2& parentSize) const {
    return (anchorMax - anchorMin) * parentSize + sizeDelta;
  }

  void Awake() override { UpdateLayout(); }

 private:
  friend class RectLayoutBatch;
  // UpdateLayout, which also gives the parent's size (zero without one) and tells whether every
  // ancestor is settled (see _settled).
  bool LayOutChain(Vec2& parentSize);
  RectTransform* FindParentRect() const;
  // Where the pivot sits in the parent's frame with a zero anchored position, for a parent of
  // the given pivot and size.
  Vec2 AnchorReference(const Vec2& parentPivot, const Vec2& parentSize) const;

  mutable Ref<RectTransform> _parentRect;  // as last found (see parentRect)
  bool _applied = false;
  // Whether laying the element out again, with nothing changed, would leave it as it is: not so
  // after it followed a moved Transform, whose new anchored position may not give back the
  // Transform's place exactly.
  bool _settled = false;
  Vec2 _appliedAnchored{0.0f, 0.0f};
  Vec2 _appliedLocal{0.0f, 0.0f};
};

// Brings several elements in step one after another, as SetAnchoredPosition on each of them
// does: their ancestors, once brought in step and settled, are not brought in step again for a
// sibling after them. Between its calls nothing else may change a rectangle or a Transform.
class RectLayoutBatch {
 public:
  void SetAnchoredPosition(RectTransform& rect, const Vec2& position);

 private:
  const RectTransform* _parent = nullptr;  // the parent the last call brought in step, settled
  Vec2 _parentSize{0.0f};
};

}  // namespace sw
