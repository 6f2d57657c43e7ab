#include "game/economy/player_wood_ctrl.h"

#include "engine/data/component_fields.h"
#include "game/economy/wood_ctrl.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<PlayerWoodCtrl>("PlayerWoodCtrl")
      .Field("buff", &PlayerWoodCtrl::buff)
      .Field("woodParent", &PlayerWoodCtrl::woodParent)
      .Field("high", &PlayerWoodCtrl::high)
      .Field("width", &PlayerWoodCtrl::width);
  return true;
}();

}  // namespace

void PlayerWoodCtrl::Awake() {}
void PlayerWoodCtrl::Update() {}
void PlayerWoodCtrl::OnDestroy() {}
const std::vector<sw::Collider*>& PlayerWoodCtrl::RayForCircle(float) {
  return _hits;
}
WoodCtrl* PlayerWoodCtrl::GetWoodCtrl() {
  return nullptr;
}
void PlayerWoodCtrl::ToFall() {}
void PlayerWoodCtrl::MultWood(int) {}
void PlayerWoodCtrl::EndGame() {}
WoodCtrl* PlayerWoodCtrl::PieceAt(int index) const {
  return _woodStack[static_cast<size_t>(index)].Get();
}
void PlayerWoodCtrl::Place(WoodCtrl&) {}
void PlayerWoodCtrl::Land(WoodCtrl&) {}
