#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"

#include <cstdint>

// The one place that names a character's animation parameters and states. Every character has
// one, on the object that holds its Animator; the rest of the game asks it to run, cut, fall,
// climb, shoot or die.
class AnimatorCtrl : public sw::Component {
 public:
  AnimatorCtrl();

  void Awake() override;

  // "Speed": 0 stands, 1 runs at full pace.
  void Run(float speed);
  void Cut();
  void Fall();
  void Climb();
  void Shoot();
  void Death();

 private:
  sw::Ref<sw::Animator> _animator;
  int32_t _animSpeedHash = 0;
  int32_t _cutHash = 0;
  int32_t _fallHash = 0;
  int32_t _climbHash = 0;
  int32_t _shootHash = 0;
  int32_t _deathHash = 0;
};
