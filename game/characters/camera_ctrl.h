#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

// The follow camera, on the player's object. Every physics step it draws the match camera along
// behind the player on the ground plane, keeping the depth the camera had from the player when
// the player first came into play and the side offset it has from the field's middle line (so a
// player that starts far to one side is still in the middle of the view); it never touches the
// camera's height or rotation. The player switches it off once it has climbed a tower and the
// finale camera takes over.
class CameraCtrl : public sw::Component {
 public:
  void Start() override;
  void FixedUpdate() override;

 private:
  sw::Ref<sw::GameObject> _cameraTrans;  // the match camera's object
  sw::Vec3 _distance{0.0f};
  float _smooth = 5.0f;  // closes this fraction of the gap per second (exponential follow)
};
