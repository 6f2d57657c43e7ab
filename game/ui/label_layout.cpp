#include "game/ui/label_layout.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void ClampAlong(LabelBox& box, int a, const sw::Vec2& areaMin, const sw::Vec2& areaMax) {
  const float half = 0.5f * box.size[a];
  const float lo = areaMin[a] + half;
  const float hi = areaMax[a] - half;
  // A box wider than the area is centred in it.
  box.centre[a] = lo <= hi ? std::clamp(box.centre[a], lo, hi) : 0.5f * (areaMin[a] + areaMax[a]);
}

void Clamp(LabelBox& box, const sw::Vec2& areaMin, const sw::Vec2& areaMax) {
  ClampAlong(box, 0, areaMin, areaMax);
  ClampAlong(box, 1, areaMin, areaMax);
}

// Bit for bit: a round that leaves every centre exactly as it was would repeat itself forever.
bool SameCentre(const sw::Vec2& a, const sw::Vec2& b) {
  return std::memcmp(&a, &b, sizeof(sw::Vec2)) == 0;
}

bool Overlap(const LabelBox& a, const LabelBox& b, int axis, float gap, float& push) {
  const int other = 1 - axis;
  const float across =
      0.5f * (a.size[other] + b.size[other]) - std::abs(a.centre[other] - b.centre[other]);
  const float along =
      0.5f * (a.size[axis] + b.size[axis]) + gap - std::abs(a.centre[axis] - b.centre[axis]);
  push = along;
  return across > 0.0f && along > 0.0f;
}

}  // namespace

namespace {

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameBox(const LabelBox& a, const LabelBox& b) {
  return a.shown == b.shown && SameCentre(a.centre, b.centre) && SameCentre(a.size, b.size);
}

void ClampShown(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax) {
  for (LabelBox& box : boxes) {
    if (box.shown) {
      Clamp(box, areaMin, areaMax);
    }
  }
}

void PushApart(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
               int axis, float gap);

}  // namespace

void LayOutLabels(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
                  int axis, float gap) {
  ClampShown(boxes, areaMin, areaMax);
  PushApart(boxes, areaMin, areaMax, axis, gap);
}

void LayOutLabels(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
                  int axis, float gap, LabelLayoutMemo& memo) {
  ClampShown(boxes, areaMin, areaMax);
  if (boxes.size() > LabelLayoutMemo::kMost) {
    PushApart(boxes, areaMin, areaMax, axis, gap);
    return;
  }
  bool same = memo.known && memo.count == boxes.size() && memo.axis == axis &&
              SameBits(memo.gap, gap) && SameCentre(memo.areaMin, areaMin) &&
              SameCentre(memo.areaMax, areaMax);
  for (size_t i = 0; same && i < boxes.size(); ++i) {
    same = SameBox(memo.from[i], boxes[i]);
  }
  if (same) {
    for (size_t i = 0; i < boxes.size(); ++i) {
      boxes[i].centre = memo.to[i];
    }
    return;
  }
  std::copy(boxes.begin(), boxes.end(), memo.from.begin());
  PushApart(boxes, areaMin, areaMax, axis, gap);
  for (size_t i = 0; i < boxes.size(); ++i) {
    memo.to[i] = boxes[i].centre;
  }
  memo.count = boxes.size();
  memo.areaMin = areaMin;
  memo.areaMax = areaMax;
  memo.axis = axis;
  memo.gap = gap;
  memo.known = true;
}

namespace {

void PushApart(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
               int axis, float gap) {
  // A few rounds of pair-wise pushes settle a handful of labels; each push splits the overlap,
  // and a box held by the area's edge leaves the whole push to the other. Boxes the edges hold
  // while they still overlap stop moving: once a round moves nothing, the rest would not either.
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        LabelBox& a = boxes[i];
        LabelBox& b = boxes[j];
        float push = 0.0f;
        if (!a.shown || !b.shown || !Overlap(a, b, axis, gap, push)) {
          continue;
        }
        const sw::Vec2 aBefore = a.centre;
        const sw::Vec2 bBefore = b.centre;
        // The one already further along goes further; a tie goes by order, so it is stable.
        LabelBox& low = a.centre[axis] <= b.centre[axis] ? a : b;
        LabelBox& high = &low == &a ? b : a;
        const float lowBefore = low.centre[axis];
        const float highBefore = high.centre[axis];
        // Only the centres along `axis` move: across it, every box stays as the clamp above
        // left it, which another clamp would not change.
        low.centre[axis] -= 0.5f * push;
        high.centre[axis] += 0.5f * push;
        ClampAlong(low, axis, areaMin, areaMax);
        ClampAlong(high, axis, areaMin, areaMax);
        // What the edge held back, the other one takes.
        const float short1 = 0.5f * push - (lowBefore - low.centre[axis]);
        const float short2 = 0.5f * push - (high.centre[axis] - highBefore);
        high.centre[axis] += short1;
        low.centre[axis] -= short2;
        ClampAlong(low, axis, areaMin, areaMax);
        ClampAlong(high, axis, areaMin, areaMax);
        moved = moved || !SameCentre(a.centre, aBefore) || !SameCentre(b.centre, bBefore);
      }
    }
    if (!moved) {
      break;
    }
  }
}

}  // namespace

void FreeArea(const sw::RectTransform& panel, const sw::RectTransform* topBar, float margin,
              sw::Vec2& areaMin, sw::Vec2& areaMax) {
  const sw::Vec2 size = panel.size();
  areaMin = -0.5f * size + sw::Vec2(margin);
  areaMax = 0.5f * size - sw::Vec2(margin);
  if (topBar != nullptr) {
    // The bar's rect().y, from the panel's size when the panel is its parent.
    const sw::Vec2 barSize = topBar->parentRect() == &panel ? topBar->SizeIn(size) : topBar->size();
    const float bottom =
        topBar->gameObject().transform().localPosition().y + -topBar->pivot.y * barSize.y;
    areaMax.y = std::min(areaMax.y, bottom - margin);
  }
}
