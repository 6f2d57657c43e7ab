#include "game/ui/label_layout.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

sw::Vec2 LabelSizes::SizeOf(const sw::RectTransform& rect) {
  const sw::RectTransform* parent = rect.parentRect();
  if (parent == nullptr) {
    return rect.size();
  }
  if (parent != _parent) {
    _parent = parent;
    _parentSize = parent->size();
  }
  return rect.SizeIn(_parentSize);
}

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

// A box as the pushes see it: only its centre along the axis moves; its size and the range the
// area's edges leave its centre (worked out once, as ClampAlong does) stay.
struct Pushed {
  float centre;
  float size;
  float lo;
  float hi;
};

float Clamped(const Pushed& box, float middle) {
  return box.lo <= box.hi ? std::clamp(box.centre, box.lo, box.hi) : middle;
}

struct Pair {
  uint32_t a;
  uint32_t b;
};

void PushApart(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
               int axis, float gap) {
  // A few rounds of pair-wise pushes settle a handful of labels; each push splits the overlap,
  // and a box held by the area's edge leaves the whole push to the other. Boxes the edges hold
  // while they still overlap stop moving: once a round moves nothing, the rest would not either.
  constexpr int kRounds = 12;
  // More boxes than that are worked on in lists of their own.
  constexpr size_t kOnStack = 16;
  std::array<Pushed, kOnStack> boxesOnStack;
  std::array<Pair, kOnStack*(kOnStack - 1) / 2> pairsOnStack;
  std::vector<Pushed> moreBoxes;
  std::vector<Pair> morePairs;
  const size_t n = boxes.size();
  if (n > kOnStack) {
    moreBoxes.resize(n);
    morePairs.resize(n * (n - 1) / 2);
  }
  Pushed* const pushed = n > kOnStack ? moreBoxes.data() : boxesOnStack.data();
  Pair* const pairs = n > kOnStack ? morePairs.data() : pairsOnStack.data();
  const int other = 1 - axis;
  const float low = areaMin[axis];
  const float high = areaMax[axis];
  const float middle = 0.5f * (low + high);
  for (size_t i = 0; i < n; ++i) {
    Pushed& p = pushed[i];
    p.centre = boxes[i].centre[axis];
    p.size = boxes[i].size[axis];
    const float half = 0.5f * p.size;
    p.lo = low + half;
    p.hi = high - half;
  }
  // Across the axis nothing moves: the pairs that can ever cover each other are known now, in
  // the order the rounds take them.
  size_t pairCount = 0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const LabelBox& a = boxes[i];
      const LabelBox& b = boxes[j];
      const float across =
          0.5f * (a.size[other] + b.size[other]) - std::abs(a.centre[other] - b.centre[other]);
      if (a.shown && b.shown && across > 0.0f) {
        pairs[pairCount++] = Pair{static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
      }
    }
  }
  for (int round = 0; round < kRounds && pairCount > 0; ++round) {
    bool moved = false;
    for (size_t k = 0; k < pairCount; ++k) {
      Pushed& a = pushed[pairs[k].a];
      Pushed& b = pushed[pairs[k].b];
      const float push = 0.5f * (a.size + b.size) + gap - std::abs(a.centre - b.centre);
      if (!(push > 0.0f)) {
        continue;
      }
      const float aBefore = a.centre;
      const float bBefore = b.centre;
      // The one already further along goes further; a tie goes by order, so it is stable.
      Pushed& lower = a.centre <= b.centre ? a : b;
      Pushed& higher = &lower == &a ? b : a;
      const float lowerBefore = lower.centre;
      const float higherBefore = higher.centre;
      lower.centre -= 0.5f * push;
      higher.centre += 0.5f * push;
      lower.centre = Clamped(lower, middle);
      higher.centre = Clamped(higher, middle);
      // What the edge held back, the other one takes.
      const float short1 = 0.5f * push - (lowerBefore - lower.centre);
      const float short2 = 0.5f * push - (higher.centre - higherBefore);
      higher.centre += short1;
      lower.centre -= short2;
      lower.centre = Clamped(lower, middle);
      higher.centre = Clamped(higher, middle);
      moved = moved || !SameBits(a.centre, aBefore) || !SameBits(b.centre, bBefore);
    }
    if (!moved) {
      break;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    boxes[i].centre[axis] = pushed[i].centre;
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
