#include "game/economy/tower_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/data/component_fields.h"
#include "game/economy/tower_ctrl.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  sw::Fields<TowerManager>("TowerManager");
  return true;
}();

}  // namespace

void TowerManager::Awake() {
  towerCtrls.clear();
  for (TowerCtrl* tower : gameObject().GetComponentsInChildren<TowerCtrl>()) {
    if (tower->enabled()) {
      towerCtrls.emplace_back(tower);
    }
  }
}

TowerCtrl* TowerManager::GetTower() {
  const int count = std::min(kTowerCount, static_cast<int>(towerCtrls.size()));
  if (count == 0) {
    return nullptr;
  }
  // A tower nobody has delivered to goes first; once none is left, rivals may share.
  for (int i = 0; i < count; ++i) {
    TowerCtrl* tower = towerCtrls[static_cast<size_t>(i)].Get();
    if (tower != nullptr && tower->isEmpty) {
      tower->isEmpty = false;
      return tower;
    }
  }
  return towerCtrls[static_cast<size_t>(sw::Random::Range(0, count))].Get();
}

int TowerManager::IndexOf(const TowerCtrl* tower) const {
  for (size_t i = 0; i < towerCtrls.size(); ++i) {
    if (towerCtrls[i].Get() == tower) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
