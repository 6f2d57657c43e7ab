/*
 * Remaps the anchors of a panel's children so that they sit in the part of the screen the insets
 * leave free. Apply runs on enable and on each update, and returns early unless the insets or the
 * screen size differ from the last ones used. The children's first anchors are recorded once and
 * stay the source of later mappings, so repeated changes do not add up.
 */
#include "engine/ui/safe_area.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/fields/component_fields.h"
#include "engine/ui/rect_transform.h"

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<SafeArea>("SafeArea");
  return true;
}();

bool FillsParent(const Vec2& anchorMin, const Vec2& anchorMax) {
  return anchorMin == Vec2(0.0f) && anchorMax == Vec2(1.0f);
}

}  // namespace

void SafeArea::OnEnable() {
  Apply();
}

void SafeArea::Update() {
  Apply();
}

void SafeArea::Apply() {
  const SafeAreaInsets* system = scene().FindSystem<SafeAreaInsets>();
  const ScreenInsets insets = system != nullptr ? system->insets : ScreenInsets{};
  const int width = Screen::width();
  const int height = Screen::height();
  if (_recorded && insets == _applied && width == _width && height == _height) {
    return;
  }
  // This has to come before the first write below, since afterwards the children's anchors already
  // hold mapped values.
  if (!_recorded) {
    _recorded = true;
    GameObject& object = gameObject();
    for (int i = 0; i < object.childCount(); ++i) {
      if (auto* rect = object.GetChild(i)->GetComponent<RectTransform>()) {
        if (!FillsParent(rect->anchorMin, rect->anchorMax)) {
          _children.push_back({Ref<RectTransform>(rect), rect->anchorMin, rect->anchorMax});
        }
      }
    }
  }
  _applied = insets;
  _width = width;
  _height = height;

  // The safe area as fractions of the screen; insets that leave nothing are ignored.
  Vec2 low{0.0f};
  Vec2 high{1.0f};
  if (width > 0 && insets.left >= 0 && insets.right >= 0 && insets.left + insets.right < width) {
    low.x = static_cast<float>(insets.left) / width;
    high.x = 1.0f - static_cast<float>(insets.right) / width;
  }
  if (height > 0 && insets.top >= 0 && insets.bottom >= 0 && insets.top + insets.bottom < height) {
    // Anchors run from the bottom up, so the bottom inset raises low.y and the top one lowers
    // high.y.
    low.y = static_cast<float>(insets.bottom) / height;
    high.y = 1.0f - static_cast<float>(insets.top) / height;
  }
  for (const Child& child : _children) {
    if (RectTransform* rect = child.rect.Get()) {
      // With width 1000, left 100 and right 50, x runs from 0.1 to 0.95, and an anchor at 0.5
      // lands at 0.525.
      rect->anchorMin = low + child.anchorMin * (high - low);
      rect->anchorMax = low + child.anchorMax * (high - low);
    }
  }
}

}  // namespace sw
