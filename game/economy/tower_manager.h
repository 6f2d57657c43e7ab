#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <cstdint>
#include <vector>

class TowerCtrl;

// Gathers the level's four towers and decides which tower each rival races for, by rules a player
// can read on the towers' fill:
//
// - The player's tower is the one the player has filled most, or, before the player's first
//   delivery, the one nearest the player's spawn.
// - A rival first claims the free tower nearest to it other than the player's (free: nobody has
//   delivered to it or claimed it); with none free, any but the player's, at random.
// - Only the leading rival (the one with the most blocks of its colour in a tower) ever comes for
//   the player's tower, and only once the player leads it by `leadMargin` blocks or more; it
//   decides at the start of each of its runs, so it goes home again once the lead is gone.
class TowerManager : public sw::Component {
 public:
  static constexpr int kTowerCount = 4;
  static constexpr int32_t kFirstRivalId = 2;
  static constexpr int32_t kLastRivalId = 4;

  void Awake() override;

  // A rival's own tower for the rest of the match, claimed from where it stands.
  TowerCtrl* GetTower(const sw::Vec3& from);
  TowerCtrl* GetTower() { return GetTower(sw::Vec3(0.0f)); }

  // The tower the player races for (none in a level without towers).
  TowerCtrl* PlayerTower() const;
  // The most blocks of character `id`'s colour in any one tower.
  int Lead(int32_t id) const;
  // The player's tower, when the rule sends `rival` there for its next run; else none.
  TowerCtrl* ContestFor(int32_t rivalId) const;

  // Editor-set: how many blocks the player must lead the leading rival by before it comes for
  // the player's tower.
  int32_t leadMargin = 10;

  // The index of `tower` in the list, -1 when it is not one of ours.
  int IndexOf(const TowerCtrl* tower) const;
  const std::vector<sw::Ref<TowerCtrl>>& Towers() const { return towerCtrls; }

 private:
  std::vector<sw::Ref<TowerCtrl>> towerCtrls;
  // The tower in front of the player's spawn, found when the level is built.
  sw::Ref<TowerCtrl> _spawnTower;
};
