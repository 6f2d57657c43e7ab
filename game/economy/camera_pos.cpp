#include "game/economy/camera_pos.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/tween/tweens.h"
#include "game/framework/delay_to_invoke.h"
#include "game/framework/level_manager.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/game_panel.h"

const bool CameraPos::kRegistered = [] {
  sw::Fields<CameraPos>("CameraPos")
      .Field("bow", &CameraPos::bow)
      .Field("allRow", &CameraPos::allRow)
      .Field("_cameraParent", &CameraPos::_cameraParent)
      .Field("_trans", &CameraPos::_trans);
  return true;
}();

void CameraPos::Awake() {
  if (!allRow.empty() && allRow[0]) {
    _rowRota = allRow[0]->transform().localEulerAngles();
  }
  _camera = gameObject().GetComponent<sw::Camera>();
  if (allRow.size() < kArrowCount || _trans.size() < 2 || !_cameraParent || !bow) {
    sw::Log::Error("CameraPos on '" + gameObject().name +
                   "' needs a bow, three arrows, the finale rig and two camera mounts; the finale "
                   "stays off");
    _broken = true;
  }
}

void CameraPos::Start() {
  _gamePanel = UIManagerBase::GetPanel<GamePanel>();
}

void CameraPos::Update() {
  if (!isShoot) {
    return;
  }
  if (sw::Input::GetMouseButtonDown(0)) {
    _startPos = sw::Input::mousePosition();
    if (GamePanel* panel = _gamePanel.Get()) {
      panel->ShowSight();
    }
    return;
  }
  if (sw::Input::GetMouseButton(0)) {
    AimStep();
    return;
  }
  if (sw::Input::GetMouseButtonUp(0) && !isWait && num <= 2) {
    if (GamePanel* panel = _gamePanel.Get()) {
      panel->CloseSight();
    }
    ShootRow();
    if (num == kArrowCount) {
      isShoot = false;
      LevelManager::instance()->LevelCompleted();
    }
  }
}

void CameraPos::RecoverPos() {
  if (_broken) {
    return;
  }
  sw::Transform& rig = _cameraParent->transform();
  rig.SetEulerAngles(sw::Vec3(0.0f));

  for (int i = 0; i < kArrowCount; ++i) {
    sw::GameObject& arrow = *allRow[static_cast<size_t>(i)];
    // An arrow still in the air lands on the bow, not where it was aimed.
    sw::Tweens::KillAll(arrow.transform());
    arrow.SetParent(bow.Get(), false);
    arrow.transform().SetLocalPosition(_rowPos);
    arrow.transform().SetLocalEulerAngles(_rowRota);
    arrow.SetActive(false);
  }

  sw::Tweens::KillAll(transform());
  gameObject().SetParent(_trans[0].Get(), false);
  transform().SetLocalPosition(sw::Vec3(0.0f));
  transform().SetLocalEulerAngles(sw::Vec3(0.0f));

  bow->SetActive(false);
  num = 0;
  // NOTE: a finale cut short by a new level must not carry over: its arrow tween is gone, so
  // nothing would clear the wait.
  isWait = false;
  isShoot = false;
}

void CameraPos::SetCameraParentPos(float x) {
  if (!_cameraParent) {
    return;
  }
  sw::Transform& rig = _cameraParent->transform();
  const sw::Vec3 p = rig.position();
  rig.SetPosition(sw::Vec3(x, p.y, p.z));
}

void CameraPos::ChangPosToOne() {
  if (_broken) {
    return;
  }
  ChangPos(1);
  gameObject().SetParent(_cameraParent.Get(), true);
  bow->SetActive(true);
  for (int i = 0; i < kArrowCount; ++i) {
    allRow[static_cast<size_t>(i)]->SetActive(true);
  }
  StartRoutine(DelayToInvoke::DelayToInvokeDo(
      [this] {
        SetEnabled(true);
        isShoot = true;
        _rowPos = allRow[0]->transform().localPosition();
        _rowRota = allRow[0]->transform().localEulerAngles();
      },
      kFlyTime));
}

void CameraPos::ChangPos(int i) {
  if (i < 0 || i >= static_cast<int>(_trans.size()) || !_trans[static_cast<size_t>(i)]) {
    return;
  }
  const sw::Transform& mount = _trans[static_cast<size_t>(i)]->transform();
  sw::Tweens::Move(transform(), mount.position(), kFlyTime);
  sw::Tweens::Rotate(transform(), mount.eulerAngles(), kFlyTime);
}

void CameraPos::AimStep() {
  const sw::Vec2 p = sw::Input::mousePosition();
  const sw::Vec2 d = p - _startPos;
  _startPos += 0.5f * d;
  sw::Transform& rig = _cameraParent->transform();
  const sw::Vec3 e = rig.eulerAngles();
  const float t = sw::Time::deltaTime();
  rig.SetEulerAngles(sw::Vec3(e.x + d.y * t * kTurnRate, e.y + d.x * t * kTurnRate, e.z));
}

void CameraPos::ShootRow() {
  if (!_camera) {
    return;
  }
  const sw::Ray ray = _camera->ViewportPointToRay(sw::Vec2(0.5f, 0.5f));
  sw::RaycastHit hit;
  if (!sw::Physics::Raycast(ray, kShotRange, kShotLayerMask, hit)) {
    sw::Trace::Event("shot", {{"hit", false}, {"what", ""}});
    return;
  }
  sw::Trace::Event("shot", {{"hit", true}, {"what", hit.collider->gameObject().name}});
  isWait = true;
  const int k = num;
  num += 1;
  sw::GameObject& arrow = *allRow[static_cast<size_t>(k)];
  arrow.SetParent(nullptr, true);
  sw::Tweens::Move(arrow.transform(), hit.point, kArrowTime).OnComplete(*this, [this] {
    isWait = false;
  });
}
