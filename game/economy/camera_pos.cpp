#include "game/economy/camera_pos.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/component_fields.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/tween/tweens.h"
#include "game/framework/delay_to_invoke.h"
#include "game/framework/level_manager.h"
#include "game/framework/match_view.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/game_panel.h"

#include <algorithm>
#include <cmath>

const bool CameraPos::kRegistered = [] {
  sw::Fields<CameraPos>("CameraPos")
      .Field("bow", &CameraPos::bow)
      .Field("allRow", &CameraPos::allRow)
      .Field("targets", &CameraPos::targets)
      .Field("_cameraParent", &CameraPos::_cameraParent)
      .Field("_trans", &CameraPos::_trans);
  return true;
}();

void CameraPos::Awake() {
  scene().System<MatchBoard>().finales.Add(*this);
  if (!allRow.empty() && allRow[0]) {
    _rowRota = allRow[0]->transform().localEulerAngles();
  }
  _camera = gameObject().GetComponent<sw::Camera>();
  _targetLayer = scene().layers().NameToLayer("Target");
  _shotMask = scene().layers().GetMask("Character", "Target");
  if (allRow.size() < kArrowCount || _trans.size() < 2 || !_cameraParent || !bow) {
    sw::Log::Error("CameraPos on '" + gameObject().name +
                   "' needs a bow, three arrows, the finale rig and two camera mounts; the finale "
                   "stays off");
    _broken = true;
    return;
  }
  // Room for what the finale moves under these (the view, the arrows), so that it allocates
  // nothing in play.
  _cameraParent->ReserveChildren(static_cast<size_t>(_cameraParent->childCount()) + 1);
  for (const sw::Ref<sw::GameObject>& mount : _trans) {
    if (mount) {
      mount->ReserveChildren(static_cast<size_t>(mount->childCount()) + 1);
    }
  }
  bow->ReserveChildren(static_cast<size_t>(bow->childCount()) + kArrowCount);
}

void CameraPos::Start() {
  _gamePanel = UIManagerBase::GetPanel<GamePanel>(scene());
}

void CameraPos::Update() {
  if (!isShoot) {
    return;
  }
  if (sw::Input::GetMouseButtonDown(0)) {
    _startPos = sw::Input::mousePosition();
    _pressed = true;
    return;
  }
  if (!_pressed) {
    // A finger held since before aiming started: nothing until it is lifted and pressed again.
    return;
  }
  if (sw::Input::GetMouseButton(0)) {
    AimStep();
    return;
  }
  _pressed = false;
  if (sw::Input::GetMouseButtonUp(0) && !isWait && num <= 2) {
    ShootRow();
    if (num == kArrowCount) {
      isShoot = false;
      if (GamePanel* panel = _gamePanel.Get()) {
        panel->CloseSight();
      }
      LevelManager::instance(scene())->LevelCompleted();
    }
  }
}

void CameraPos::RecoverPos() {
  if (_broken) {
    return;
  }
  sw::Transform& rig = _cameraParent->transform();
  rig.SetEulerAngles(sw::Vec3(0.0f));

  // The first time, the bow and its arrows are switched on before they are put away, so that
  // the arrows' bodies are built with the level and the finale only switches them on again.
  if (!_arrowsBuilt) {
    _arrowsBuilt = true;
    bow->SetActive(true);
    for (int i = 0; i < kArrowCount; ++i) {
      allRow[static_cast<size_t>(i)]->SetActive(true);
    }
  }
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
  if (sw::GameObject* group = targets.Get()) {
    group->SetActive(false);
  }
  num = 0;
  _pressed = false;
  if (GamePanel* panel = _gamePanel.Get()) {
    panel->CloseSight();
  }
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
  if (sw::GameObject* group = targets.Get()) {
    group->SetActive(true);
  }
  for (int i = 0; i < kArrowCount; ++i) {
    allRow[static_cast<size_t>(i)]->SetActive(true);
  }
  StartRoutine(DelayToInvoke::DelayToInvokeDo(
      [this] {
        SetEnabled(true);
        isShoot = true;
        _pressed = false;
        _rowPos = allRow[0]->transform().localPosition();
        _rowRota = allRow[0]->transform().localEulerAngles();
        // The fly-in ends on the viewpoint: its last step would otherwise land after the aim and
        // turn the view back to where the viewpoint looked before.
        const sw::Transform& view = _trans[1]->transform();
        sw::Tweens::KillAll(transform());
        transform().SetPosition(view.position());
        transform().SetRotation(view.rotation());
        AimAtNearestTarget();
        if (GamePanel* panel = _gamePanel.Get()) {
          panel->ShowSight();
        }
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

float CameraPos::EaseShare(float dt) {
  return 1.0f - std::exp(-kEaseRate * std::max(dt, 0.0f));
}

void CameraPos::AimStep() {
  const sw::Vec2 p = sw::Input::mousePosition();
  // The reference closes on the finger at a rate per second; the view turns by the part of the
  // offset closed, so a drag of so many pixels turns it by the same angle at any frame rate.
  const sw::Vec2 closed = (p - _startPos) * EaseShare(sw::Time::deltaTime());
  _startPos += closed;
  sw::Transform& rig = _cameraParent->transform();
  const sw::Vec3 e = rig.eulerAngles();
  rig.SetEulerAngles(
      sw::Vec3(e.x + closed.y * kDegreesPerPixel, e.y + closed.x * kDegreesPerPixel, e.z));
}

void CameraPos::AimAtNearestTarget() {
  if (!_camera || !_cameraParent) {
    return;
  }
  // The target nearest the centre of the view, by angle.
  const sw::Transform& eye = transform();
  const sw::Vec3 look = eye.forward();
  bool found = false;
  sw::Vec3 aim(0.0f);
  float bestCos = -2.0f;
  // Every active collider in hierarchy order, walked in place (a list of them would allocate).
  const auto consider = [&](sw::Component& component) {
    const sw::Collider* collider = sw::ComponentAs<sw::Collider>(component);
    if (collider == nullptr || collider->gameObject().layer != _targetLayer ||
        !collider->enabled()) {
      return true;
    }
    const sw::Vec3 at = collider->transform().TransformPoint(collider->center);
    const sw::Vec3 to = at - eye.position();
    const float length = glm::length(to);
    if (length < 1e-4f) {
      return true;
    }
    const float c = glm::dot(to / length, look);
    if (c > bestCos) {
      bestCos = c;
      aim = at;
      found = true;
    }
    return true;
  };
  for (const auto& root : scene().roots()) {
    root->VisitComponents(false, consider);
  }
  if (!found) {
    return;
  }
  // The eye's heading in the rig's frame stays as it is; find the rig's pitch that gives the
  // eye the target's elevation (the turn about y leaves elevation alone), then the turn that
  // gives it the target's heading. The eye sits off the rig's pivot and moves as the rig turns,
  // so a few rounds settle it.
  sw::Transform& rig = _cameraParent->transform();
  const sw::Vec3 seen = glm::inverse(rig.rotation()) * look;
  const float roll = rig.eulerAngles().z;
  float pitch = 0.0f;
  for (int round = 0; round < 3; ++round) {
    const sw::Vec3 want = glm::normalize(aim - eye.position());
    for (int step = 0; step < 8; ++step) {
      const float g = (sw::math::Euler(pitch, 0.0f, 0.0f) * seen).y - want.y;
      const float slope =
          ((sw::math::Euler(pitch + 0.5f, 0.0f, 0.0f) * seen).y - want.y - g) / 0.5f;
      if (std::abs(slope) < 1e-6f) {
        break;
      }
      pitch = std::clamp(pitch - g / slope, -80.0f, 80.0f);
    }
    const sw::Vec3 pitched = sw::math::Euler(pitch, 0.0f, 0.0f) * seen;
    const float yaw = std::remainder(
        glm::degrees(sw::math::Atan2(want.x, want.z) - sw::math::Atan2(pitched.x, pitched.z)),
        360.0f);
    rig.SetEulerAngles(sw::Vec3(pitch, yaw, roll));
  }
}

void CameraPos::ShootRow() {
  if (!_camera) {
    return;
  }
  const sw::Ray ray = _camera->ViewportPointToRay(sw::Vec2(0.5f, 0.5f));
  sw::RaycastHit hit;
  if (!sw::Physics::Raycast(ray, kShotRange, _shotMask, hit)) {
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
