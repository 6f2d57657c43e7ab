#include "game/economy/tree_ctrl.h"

#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<TreeCtrl>("TreeCtrl")
      .Field("id", &TreeCtrl::id)
      .Field("explosionTemplate", &TreeCtrl::explosionTemplate);
  return true;
}();

}  // namespace

void TreeCtrl::Awake() {}
void TreeCtrl::Update() {}
int TreeCtrl::CutTree() {
  return _nowQ;
}
void TreeCtrl::TreeDisappear() {}
void TreeCtrl::CreateWood() {}
void TreeCtrl::RecoverTree() {}
void TreeCtrl::PlaceSegments() {}
