#pragma once

#include "engine/math/math.h"

#include <array>
#include <cstddef>
#include <span>

namespace sw {
class RectTransform;
}

// Screen labels over scene objects (names over heads, the towers' fill badges) are laid out
// together: each stays inside the free area of the screen (inside its edges and below the top
// bar), and labels that would cover each other are pushed apart along one axis, so that a crowd
// of rivals or a row of towers at the screen's edge still reads label by label.
struct LabelBox {
  sw::Vec2 centre{0.0f};
  sw::Vec2 size{0.0f};
  bool shown = true;  // hidden boxes take no part
};

// A label's size in its parent. Labels laid out together mostly share one parent, and nothing
// while they are placed changes it, so its size is worked out once for a run of them.
class LabelSizes {
 public:
  sw::Vec2 SizeOf(const sw::RectTransform& rect);

 private:
  const sw::RectTransform* _parent = nullptr;
  sw::Vec2 _parentSize{0.0f};
};

// Moves every shown box inside [areaMin, areaMax] and apart from the others along `axis` (0: x,
// 1: y), keeping `gap` between neighbours where the area has room for it.
void LayOutLabels(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
                  int axis, float gap);

// How the last layout of one set of labels began and ended: a layout whose boxes, once inside
// the area, and whose area, axis and gap are bit for bit those of the last one ends the same
// way, so it is not worked out again (labels over things that stand still, a view that does
// not move). Up to kMost boxes; more are laid out every time.
struct LabelLayoutMemo {
  static constexpr size_t kMost = 8;
  std::array<LabelBox, kMost> from{};
  std::array<sw::Vec2, kMost> to{};
  size_t count = 0;
  sw::Vec2 areaMin{0.0f};
  sw::Vec2 areaMax{0.0f};
  int axis = 0;
  float gap = 0.0f;
  bool known = false;
};
void LayOutLabels(std::span<LabelBox> boxes, const sw::Vec2& areaMin, const sw::Vec2& areaMax,
                  int axis, float gap, LabelLayoutMemo& memo);

// The free area of a full-screen panel, in its UI units from its centre: inside its edges by
// `margin`, and below `topBar` (a child of the panel; may be null) by as much.
void FreeArea(const sw::RectTransform& panel, const sw::RectTransform* topBar, float margin,
              sw::Vec2& areaMin, sw::Vec2& areaMax);
