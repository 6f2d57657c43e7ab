#pragma once

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/framework/panel_base.h"

#include <string>
#include <vector>

// The in-game screen: the level number, the coin total, a name label over every character's
// head (label 0 the player's, 1 to 3 the rivals') and, in the finale, the aiming sight. Each level
// draws three different rival names from the list of twelve.
class GamePanel : public PanelBase {
 public:
  static constexpr int kRivalCount = 3;

  GamePanel();

  void Awake() override;

  // Refreshes the texts and draws the rivals' names; runs as each level is built, before its
  // characters exist.
  void LoadGameData();
  // Label `index` + 1 shows rival `index`'s drawn name and is placed over `pos`.
  void SetName(int index, const sw::Vec3& pos);
  // The player's label shows `name`.
  void SetName(const std::string& name);
  // Places label `id` over the world point `pos`.
  void SetNamePos(int id, const sw::Vec3& pos);
  void ShowSight();
  void CloseSight();

  // The rival name drawn for rival `index` of this level.
  const std::string& RivalName(int index) const;

  std::vector<sw::Ref<sw::Text>> nameTexts;
  sw::Ref<sw::RectTransform> sightRect;
  sw::Ref<sw::Text> levelNumText;
  sw::Ref<sw::Text> coinNumText;

 private:
  std::vector<sw::Ref<sw::RectTransform>> _nameRect;
  std::vector<std::string> _nameList;
  std::vector<int> _nowName;
  int _nameLen = 0;
};
