#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <vector>

class TowerCtrl;

// Gathers the level's four towers and hands each rival the tower it will deliver to: the first
// tower in list order that nobody has delivered to yet, else one at random.
class TowerManager : public sw::Component {
 public:
  static constexpr int kTowerCount = 4;

  void Awake() override;

  // A rival's tower for the rest of the match.
  TowerCtrl* GetTower();

  // The index of `tower` in the list, -1 when it is not one of ours.
  int IndexOf(const TowerCtrl* tower) const;
  const std::vector<sw::Ref<TowerCtrl>>& Towers() const { return towerCtrls; }

 private:
  std::vector<sw::Ref<TowerCtrl>> towerCtrls;
};
