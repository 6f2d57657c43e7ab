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
  _cameraTrans = &GameManager::instance()->mainCamera->gameObject();
  _distance = _cameraTrans->transform().position() - transform().position();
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
