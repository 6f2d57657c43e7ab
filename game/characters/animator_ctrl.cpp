/*
 * Turns calls such as Run or Cut into parameter changes and state plays on the Animator of the
 * same object, using name hashes computed once in the constructor.
 */
#include "game/characters/animator_ctrl.h"

#include "engine/core/game_object.h"
#include "engine/data/component_fields.h"

namespace {

const bool kRegistered = [] {
  sw::Fields<AnimatorCtrl>("AnimatorCtrl");
  return true;
}();

}  // namespace

AnimatorCtrl::AnimatorCtrl()
    : _animSpeedHash(sw::Animator::StringToHash("Speed")),
      _cutHash(sw::Animator::StringToHash("Cut")),
      _fallHash(sw::Animator::StringToHash("Fall")),
      _climbHash(sw::Animator::StringToHash("Climb")),
      _shootHash(sw::Animator::StringToHash("Shoot")),
      _deathHash(sw::Animator::StringToHash("Death")) {}

void AnimatorCtrl::Awake() {
  // Must come before the calls below, which use _animator without a check.
  _animator = gameObject().GetComponent<sw::Animator>();
}

void AnimatorCtrl::Run(float speed) {
  _animator->SetFloat(_animSpeedHash, speed);
}

void AnimatorCtrl::Cut() {
  _animator->Play(_cutHash);
}

void AnimatorCtrl::Fall() {
  // Fall sets a trigger parameter, while Cut, Climb, Shoot and Death play a state by its hash.
  _animator->SetTrigger(_fallHash);
}

void AnimatorCtrl::Climb() {
  _animator->Play(_climbHash);
}

void AnimatorCtrl::Shoot() {
  _animator->Play(_shootHash);
}

void AnimatorCtrl::Death() {
  _animator->Play(_deathHash);
}
