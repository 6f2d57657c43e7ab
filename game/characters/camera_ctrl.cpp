#include "game/characters/camera_ctrl.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/data/component_fields.h"
#include "game/framework/game_manager.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  sw::Fields<CameraCtrl>("CameraCtrl");
  return true;
}();

}  // namespace

void CameraCtrl::Start() {
  _cameraTrans = &GameManager::instance(scene())->mainCamera->gameObject();
  // The camera is placed for a player on the field's middle line (x 0): it keeps its height and
  // depth from the player's start, and its side offset from that line wherever the level starts
  // the player, so that the player stands at the same place on screen in every level.
  const sw::Vec3 camera = _cameraTrans->transform().position();
  const sw::Vec3 player = transform().position();
  _distance = sw::Vec3(camera.x, camera.y - player.y, camera.z - player.z);
}

void CameraCtrl::FixedUpdate() {
  if (!_cameraTrans) {
    return;
  }
  sw::Transform& cameraTrans = _cameraTrans->transform();
  const sw::Vec3 camera = cameraTrans.position();
  const sw::Vec3 player = transform().position();
  const sw::Vec3 target(player.x + _distance.x, camera.y, player.z + _distance.z);
  const float k = std::min(1.0f, std::max(0.0f, _smooth * sw::Time::fixedDeltaTime()));
  cameraTrans.SetPosition(camera + (target - camera) * k);
}
