#pragma once

#include "engine/core/component.h"
#include "engine/ui/text.h"

// A multiplier gate: a trigger volume labelled "X 2" or "X 3". When the player runs through it,
// the player's stack is multiplied by `multiple` and the gate goes, to come back later at a new
// place with a new factor. Rivals pass through without effect.
class MultCtrl : public sw::Component {
 public:
  void Awake() override;
  void OnTriggerEnter(sw::Collider& other) override;
  // Shows the gate with a new factor, 2 or 3.
  void Set();

  int id = 0;        // the gate's lane, an index into the controller's lanes
  int multiple = 2;  // stays readable after the gate is hidden
  int maxStack = 0;  // the most pieces it leaves a stack with, from the level's lanes; 0: no limit

 private:
  sw::Ref<sw::Text> _text;
  bool _listed = false;
};

// Whether `object` is the player's character: a character (tag "Player") steered by the player.
bool IsPlayerCharacter(const sw::GameObject& object);
