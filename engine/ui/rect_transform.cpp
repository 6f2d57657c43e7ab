#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/fields/component_fields.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
  return true;
}();

}  // namespace

RectTransform* RectTransform::parentRect() const {
  GameObject* parent = gameObject().parent();
  if (parent == nullptr) {
    return nullptr;
  }
  if (RectTransform* known = _parentRect.Get();
      known != nullptr && &known->gameObject() == parent) {
    return known;
  }
  RectTransform* found = parent->GetComponent<RectTransform>();
  _parentRect = found;
  return found;
}

Vec2 RectTransform::size() const {
  const RectTransform* parent = parentRect();
  const Vec2 parentSize = parent != nullptr ? parent->size() : Vec2(0.0f);
  return (anchorMax - anchorMin) * parentSize + sizeDelta;
}

Rect RectTransform::rect() const {
  const Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::AnchorReference(const RectTransform& parent) const {
  const Rect parentRect = parent.rect();
  const Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  return parentRect.min() + parentRect.size() * anchor;
}

void RectTransform::ApplyLayout() {
  Transform& t = transform();
  const Vec3 local = t.localPosition();
  const RectTransform* parent = parentRect();
  if (parent == nullptr) {
    anchoredPosition = Vec2(local);
  } else {
    const Vec2 reference = AnchorReference(*parent);
    const bool fieldWritten = !_applied || anchoredPosition != _appliedAnchored;
    if (!fieldWritten && Vec2(local) != _appliedLocal) {
      anchoredPosition = Vec2(local) - reference;  // the Transform was moved: follow it
    } else {
      const Vec2 wanted = reference + anchoredPosition;
      if (wanted != Vec2(local)) {
        t.SetLocalPosition(Vec3(wanted, local.z));
      }
    }
  }
  _applied = true;
  _appliedAnchored = anchoredPosition;
  _appliedLocal = Vec2(t.localPosition());
}

void RectTransform::UpdateLayout() {
  if (RectTransform* parent = parentRect()) {
    parent->UpdateLayout();
  }
  ApplyLayout();
}

void RectTransform::SetAnchoredPosition(const Vec2& position) {
  anchoredPosition = position;
  UpdateLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float newSize) {
  const RectTransform* parent = parentRect();
  const Vec2 parentSize = parent != nullptr ? parent->size() : Vec2(0.0f);
  sizeDelta[axis] = newSize - (anchorMax[axis] - anchorMin[axis]) * parentSize[axis];
}

Vec3 RectTransform::position() {
  UpdateLayout();
  return transform().position();
}

void RectTransform::GetWorldCorners(std::array<Vec3, 4>& corners) {
  UpdateLayout();
  const Rect r = rect();
  const Transform& t = transform();
  corners[0] = t.TransformPoint({r.x, r.y, 0.0f});
  corners[1] = t.TransformPoint({r.x, r.y + r.height, 0.0f});
  corners[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0.0f});
  corners[3] = t.TransformPoint({r.x + r.width, r.y, 0.0f});
}

}  // namespace sw
