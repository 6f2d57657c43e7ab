#include "game/framework/mult_ctrl.h"

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/data/component_fields.h"
#include "engine/physics/collider.h"
#include "game/framework/game_manager.h"
#include "game/framework/match_view.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<MultCtrl>("MultCtrl");
  return true;
}();

}  // namespace

bool IsPlayerCharacter(const sw::GameObject& object) {
  if (!object.CompareTag("Player")) {
    return false;
  }
  // Rivals carry the same tag; the player's character is the one steered by PlayerMove.
  for (const auto& component : object.components()) {
    if (sw::ComponentRegistry::Of(*component).name == "PlayerMove") {
      return true;
    }
  }
  return false;
}

void MultCtrl::Awake() {
  _text = gameObject().GetComponentInChildren<sw::Text>(true);
}

void MultCtrl::OnTriggerEnter(sw::Collider& other) {
  if (IsPlayerCharacter(other.gameObject())) {
    GameManager::instance(scene())->RecycleMult(this);
  }
}

void MultCtrl::Set() {
  gameObject().SetActive(true);
  // The match's list of gates has a gate from its first showing on: one made and woken ahead
  // of play is not in the race yet.
  if (!_listed) {
    _listed = true;
    scene().System<MatchBoard>().gates.Add(*this);
  }
  multiple = sw::Random::Range(2, 4);
  if (_text) {
    _text->text = "X " + std::to_string(multiple);
  }
}
