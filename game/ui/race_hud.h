#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/ui/label_layout.h"

#include <array>
#include <vector>

class MoveCtrl;
class PlayerWoodCtrl;
class TowerCtrl;

// The state of the race on the in-game screen, while the match is played: the count of the
// player's stack over it, and over each tower's top a badge with the blocks it holds for its
// owner, in the owner's colour, with a bar of how full it is. The player's tower carries a "YOU"
// mark. A tower whose top is out of the view keeps its badge at the screen's edge, below the top
// bar, so a tall tower never runs off unseen; badges never cover each other.
//
// A badge is a rectangle with a "Plate" holding "Count" (a text) and "Bar", whose "Fill" image
// is as wide as the filled share of the bar, and a "Mark" above the plate (shown for the
// player's tower).
class RaceHud : public sw::Component {
 public:
  static constexpr int kMaxTowers = 4;
  static constexpr float kEdgeMargin = 16.0f;  // UI units kept free along the screen's edges

  void LateUpdate() override;

  // Editor-set.
  sw::Ref<sw::Text> carriedText;
  std::vector<sw::Ref<sw::RectTransform>> towerBadges;
  sw::Ref<sw::RectTransform> topBar;

  // The free area of the screen, in the panel's UI units from its centre: inside the edges and
  // below the top bar.
  void FreeArea(sw::Vec2& areaMin, sw::Vec2& areaMax) const;

 private:
  // The level's player and towers, looked up again when a new level is built.
  void FindLevel();
  void HideAll();
  // Both inside the free area (see FreeArea).
  void PlaceCarried(bool playing, const sw::Vec2& areaMin, const sw::Vec2& areaMax);
  void PlaceBadges(const sw::Vec2& areaMin, const sw::Vec2& areaMax);

  sw::Ref<sw::GameObject> _level;
  sw::Ref<MoveCtrl> _player;
  sw::Ref<PlayerWoodCtrl> _playerWood;
  std::vector<sw::Ref<TowerCtrl>> _towers;
  std::array<LabelBox, kMaxTowers> _boxes{};
  LabelLayoutMemo _badgeLayout;
  // The parts of each badge, found once under it (and again for another badge object), and
  // what its count shows, so that a frame looks nothing up and writes the label only anew.
  struct BadgeParts {
    sw::Ref<sw::GameObject> of;
    sw::Ref<sw::Text> count;
    sw::Ref<sw::GameObject> fill;
    sw::Ref<sw::RectTransform> fillRect;
    sw::Ref<sw::RectTransform> bar;
    sw::Ref<sw::Image> fillImage;
    sw::Ref<sw::GameObject> mark;
    int filled = -1;
    int blocks = -1;
  };
  BadgeParts& PartsOf(size_t index, sw::GameObject& badge);
  std::array<BadgeParts, kMaxTowers> _parts{};
};
