#include "game/economy/camera_pos.h"

#include "engine/data/component_fields.h"
#include "game/ui/game_panel.h"

const bool CameraPos::kRegistered = [] {
  sw::Fields<CameraPos>("CameraPos")
      .Field("bow", &CameraPos::bow)
      .Field("allRow", &CameraPos::allRow)
      .Field("_cameraParent", &CameraPos::_cameraParent)
      .Field("_trans", &CameraPos::_trans);
  return true;
}();

void CameraPos::Awake() {}
void CameraPos::Start() {}
void CameraPos::Update() {}
void CameraPos::RecoverPos() {}
void CameraPos::SetCameraParentPos(float) {}
void CameraPos::ChangPosToOne() {}
void CameraPos::ChangPos(int) {}
void CameraPos::AimStep() {}
void CameraPos::ShootRow() {}
