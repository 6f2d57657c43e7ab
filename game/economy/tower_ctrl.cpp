#include "game/economy/tower_ctrl.h"

#include "engine/data/component_fields.h"
#include "game/economy/tower_manager.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<TowerCtrl>("TowerCtrl")
      .Field("startColor", &TowerCtrl::startColor, {.min = 0})
      .Field("explosion", &TowerCtrl::explosion)
      .Field("startPos", &TowerCtrl::startPos);
  return true;
}();

}  // namespace

void TowerCtrl::Awake() {
  isEmpty = true;
}

void TowerCtrl::OnDestroy() {}

void TowerCtrl::RayForCircle() {}

int TowerCtrl::TowerIndex() const {
  const TowerManager* manager = gameObject().GetComponentInParent<TowerManager>();
  return manager != nullptr ? manager->IndexOf(this) : -1;
}

PlayerWoodCtrl* TowerCtrl::NowPlayer() const {
  return nullptr;
}

void TowerCtrl::MoveWood() {}
void TowerCtrl::BlockReached(WoodCtrl&, int) {}
void TowerCtrl::Completion(WoodCtrl&) {}
void TowerCtrl::ChangBottomColor(const std::shared_ptr<sw::Material>&) {}
void TowerCtrl::ToEndGameState() {}
void TowerCtrl::EndGame() {}
