#pragma once

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/framework/panel_base.h"
#include "game/ui/label_layout.h"

#include <string>
#include <vector>

class PosChangeCache;

// The in-game screen: the level number, the coin total, a name label over every character's
// head (label 0 the player's, 1 to 3 the rivals') and, in the finale, the aiming sight. Each level
// draws three different rival names from the list of twelve.
//
// The name labels are laid out together after every frame's moves: each stays inside the screen
// and below the top bar, labels of characters standing close are pushed apart upwards and
// downwards so that none covers another, a label whose character is behind the camera is hidden,
// and so is the player's own once the match is over; in the finale (the camera is the player's
// eye, on the targets) every label is. The labels draw under the top bar and the rest of the
// screen.
class GamePanel final : public PanelBase {
 public:
  static constexpr int kRivalCount = 3;

  GamePanel();

  void Awake() override;
  // Lays the name labels out, after the characters have placed them.
  void LateUpdate() override;

  // Refreshes the texts and draws the rivals' names; runs as each level is built, before its
  // characters exist.
  void LoadGameData();
  // Label `label` shows the name drawn for its rival: label 1 is the first rival's (a character's
  // label is its id - 1, the player's 0).
  void ShowRivalName(int label);
  // The player's label shows `name`.
  void SetName(const std::string& name);
  // Label `id` goes over the world point `pos` (this frame's LateUpdate places it).
  void SetNamePos(int id, const sw::Vec3& pos);
  void ShowSight();
  void CloseSight();

  // The rival name drawn for rival `index` of this level.
  const std::string& RivalName(int index) const;

  std::vector<sw::Ref<sw::Text>> nameTexts;
  sw::Ref<sw::RectTransform> sightRect;
  sw::Ref<sw::Text> levelNumText;
  sw::Ref<sw::Text> coinNumText;
  // The top bar (level and coins): labels stay below it.
  sw::Ref<sw::RectTransform> topBar;

 private:
  // Label `id` at the point (UI units) it was last given, before the layout; hidden when its
  // character is behind the camera.
  void PlaceName(size_t id, const sw::Vec3& pos);

  // The scene's conversions, found once (a scene keeps its systems while it lives).
  PosChangeCache* _conversions = nullptr;
  std::vector<sw::Ref<sw::RectTransform>> _nameRect;
  std::vector<LabelBox> _nameBoxes;
  std::vector<LabelBox> _laidOut;
  std::vector<std::string> _nameList;
  std::vector<int> _nowName;
  int _nameLen = 0;
};
