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

RectTransform* RectTransform::FindParentRect() const {
  GameObject* parent = gameObject().parent();
  RectTransform* found = parent != nullptr ? parent->GetComponent<RectTransform>() : nullptr;
  _parentRect = found;
  return found;
}

Vec2 RectTransform::size() const {
  // The chain up to the root, then each size from its parent's, from the top down.
  constexpr int kDeepest = 32;
  std::array<const RectTransform*, kDeepest> chain;  // the first n are set
  int n = 0;
  const RectTransform* above = this;
  for (; above != nullptr && n < kDeepest; above = above->parentRect()) {
    chain[static_cast<size_t>(n++)] = above;
  }
  Vec2 s = above != nullptr ? above->size() : Vec2(0.0f);  // deeper than the chain holds
  for (int i = n - 1; i >= 0; --i) {
    s = chain[static_cast<size_t>(i)]->SizeIn(s);
  }
  return s;
}

Vec2 RectTransform::SizeUnder(const RectTransform& ancestor, const Vec2& ancestorSize) const {
  constexpr int kDeepest = 32;
  std::array<const RectTransform*, kDeepest> chain;  // this up to the ancestor's child
  int n = 0;
  const RectTransform* above = this;
  for (; above != nullptr && above != &ancestor && n < kDeepest; above = above->parentRect()) {
    chain[static_cast<size_t>(n++)] = above;
  }
  if (above != &ancestor) {
    return size();
  }
  Vec2 s = ancestorSize;
  for (int i = n - 1; i >= 0; --i) {
    s = chain[static_cast<size_t>(i)]->SizeIn(s);
  }
  return s;
}

Rect RectTransform::rect() const {
  const Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::AnchorReference(const Vec2& parentPivot, const Vec2& parentSize) const {
  // The parent's rect(), from its pivot and size.
  const Vec2 parentMin(-parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y);
  const Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  return parentMin + parentSize * anchor;
}

void RectTransform::ApplyLayout() {
  const RectTransform* parent = parentRect();
  ApplyLayoutIn(parent, parent != nullptr ? parent->size() : Vec2(0.0f));
}

void RectTransform::ApplyLayoutIn(const RectTransform* parent, const Vec2& parentSize) {
  Transform& t = gameObject().transform();
  const Vec3 local = t.localPosition();
  const Vec2 at(local);
  Vec2 applied = at;  // where the Transform is when done
  if (parent == nullptr) {
    anchoredPosition = at;
    _settled = true;
  } else {
    const Vec2 reference = AnchorReference(parent->pivot, parentSize);
    const bool fieldWritten = !_applied || anchoredPosition != _appliedAnchored;
    if (!fieldWritten && at != _appliedLocal) {
      anchoredPosition = at - reference;  // the Transform was moved: follow it
      // Laid out again, the element goes where its new anchored position says, which may be a
      // rounding away from where the Transform was put.
      _settled = reference + anchoredPosition == at;
    } else {
      const Vec2 wanted = reference + anchoredPosition;
      if (wanted != at) {
        t.SetLocalPosition(Vec3(wanted, local.z));
        applied = Vec2(t.localPosition());
        _settled = wanted == applied;  // not so only for a NaN
      } else {
        _settled = true;
      }
    }
  }
  _applied = true;
  _appliedAnchored = anchoredPosition;
  _appliedLocal = applied;
}

void RectTransform::UpdateLayout() {
  Vec2 parentSize;
  LayOutChain(parentSize);
}

bool RectTransform::LayOutChain(Vec2& parentSizeOut) {
  // The chain up to the root, then laid out from the top down, each size worked out once.
  constexpr int kDeepest = 32;
  std::array<RectTransform*, kDeepest> chain;  // the first n are set
  int n = 0;
  RectTransform* above = this;
  for (; above != nullptr && n < kDeepest; above = above->parentRect()) {
    chain[static_cast<size_t>(n++)] = above;
  }
  const RectTransform* parent = above;
  bool settled = true;
  if (parent != nullptr) {
    Vec2 unused;  // deeper than the chain holds
    settled = const_cast<RectTransform*>(parent)->LayOutChain(unused) && parent->_settled;
  }
  Vec2 parentSize = parent != nullptr ? parent->size() : Vec2(0.0f);
  for (int i = n - 1; i >= 0; --i) {
    RectTransform& r = *chain[static_cast<size_t>(i)];
    if (i == 0) {
      parentSizeOut = parentSize;
    }
    r.ApplyLayoutIn(parent, parentSize);
    settled = settled && (i == 0 || r._settled);
    parentSize = r.SizeIn(parentSize);
    parent = &r;
  }
  return settled;
}

void RectLayoutBatch::SetAnchoredPosition(RectTransform& rect, const Vec2& position) {
  rect.anchoredPosition = position;
  const RectTransform* parent = rect.parentRect();
  if (parent != nullptr && parent == _parent) {
    rect.ApplyLayoutIn(parent, _parentSize);
    return;
  }
  const bool settled = rect.LayOutChain(_parentSize);
  _parent = settled ? parent : nullptr;
}

void RectTransform::SetAnchoredPosition(const Vec2& position) {
  anchoredPosition = position;
  UpdateLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float newSize) {
  const RectTransform* parent = parentRect();
  SetSizeWithCurrentAnchors(axis, newSize, parent != nullptr ? parent->size() : Vec2(0.0f));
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
