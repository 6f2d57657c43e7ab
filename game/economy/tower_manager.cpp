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
  return nullptr;
}

int TowerManager::IndexOf(const TowerCtrl* tower) const {
  for (size_t i = 0; i < towerCtrls.size(); ++i) {
    if (towerCtrls[i].Get() == tower) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
