#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

// Cancels a body's upward motion: any physics step that finds it rising stops it dead.
// Falling and sliding are left alone.
class CloseBounce : public sw::Component {
 public:
  void Awake() override;
  void FixedUpdate() override;

 private:
  sw::Ref<sw::Rigidbody> _rigidbody;
};
