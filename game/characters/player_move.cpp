/*
 * Turns joystick reports into smoothed walking and cuts trees on a timer. A report only stores its
 * camera-relative target in _stickDir; the physics step eases _moveDir towards it, takes
 * _animSpeed from the result and then either moves the transform or, when standing, clears the
 * body's velocity. OnStartGame attaches the report handler and switches steering on, and OnEnd
 * undoes both. The cut timer is checked whether or not steering is on.
 */
#include "game/characters/player_move.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "game/characters/animator_ctrl.h"
#include "game/characters/camera_ctrl.h"
#include "game/characters/drag_ctrl.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/framework/game_manager.h"
#include "game/framework/match_view.h"
#include "game/framework/mult_ctrl.h"

#include <algorithm>
#include <cmath>

namespace {

const bool kRegistered = [] {
  MoveCtrl::CharacterFields(sw::Fields<PlayerMove>("PlayerMove"));
  return true;
}();

}  // namespace

void PlayerMove::Awake() {
  MoveCtrl::Awake();
  scene().System<MatchBoard>().players.Add(*this);
  _dragCtrl = gameObject().GetComponent<DragCtrl>();
}

void PlayerMove::OnTriggerEnter(sw::Collider& other) {
  if (!other.gameObject().CompareTag("Mult")) {
    return;
  }
  if (const MultCtrl* gate = other.gameObject().GetComponent<MultCtrl>()) {
    _playerWoodCtrl->MultWood(gate->multiple, gate->maxStack);
  }
}

void PlayerMove::OnStartGame() {
  MoveCtrl::OnStartGame();
  _steered = true;
  if (_dragCtrl) {
    _dragCtrl->onJoyStickInput = sw::Action(this, &PlayerMove::OnJoyStick);
  }
}

void PlayerMove::OnJoyStick() {
  if (_dragCtrl) {
    OnJoyStickInput(_dragCtrl->report());
  }
}

void PlayerMove::FixedUpdate() {
  const float step = sw::Time::fixedDeltaTime();
  if (_steered) {
    Steer(step);
  }
  // Steer has already run, so this tests the current step's speed. The limit is 0.05 of 30 pixels:
  // a smoothed length of 1.5 or less counts as standing.
  if (_animSpeed > kStandSpeed) {
    // MoveSpeed is the speed at full deflection; a smaller offset walks slower.
    transform().Translate(_moveDir * step * (MoveSpeed / kFullDeflection));
  } else if (_rigidbody && glm::length(_rigidbody->velocity()) > 0.0f) {
    // Standing: whatever the collisions gave the body is cancelled.
    _rigidbody->SetVelocity(sw::Vec3(0.0f));
  }
  if (_cuts.Due(sw::Time::fixedTime())) {
    RayForCircle(_cutDis);
  }
}

void PlayerMove::OnJoyStickInput(const sw::Vec2& inputDir) {
  // The drag turns with the camera's heading: up on the screen is where the camera looks.
  float yaw = 0.0f;
  if (const sw::Camera* camera = sw::Camera::main(scene())) {
    yaw = camera->transform().localEulerAngles().y;
  }
  // With a camera yaw of 90 degrees, a drag of (0, 30) becomes the world direction (30, 0, 0).
  _stickDir = sw::math::Euler(0.0f, yaw, 0.0f) * sw::Vec3(inputDir.x, 0.0f, inputDir.y);
  _stickDir.y = 0.0f;
}

void PlayerMove::Steer(float seconds) {
  // Followed step by step, the walk takes the same path whether a frame holds one physics step
  // or four.
  const float t = 1.0f - std::exp(-kSteerRate * seconds);
  // For a 0.02 s step t is 1 - exp(-0.22), about 0.2, so a fifth of the remaining gap closes.
  _moveDir += (_stickDir - _moveDir) * t;
  _moveDir.y = 0.0f;
  const float length = glm::length(_moveDir);
  _animSpeed = length / kFullDeflection;
  _animatorCtrl->Run(_animSpeed);
  // A nearly zero direction gives no usable heading, so the character keeps its facing as it comes
  // to rest.
  if (length > 0.01f) {
    TurnTowards(_moveDir, seconds);
  }
}

bool PlayerMove::RayForCircle(float radius) {
  const std::vector<TreeCtrl*>& trees = OwnTreesWithin(radius);
  if (trees.empty()) {
    return false;
  }
  // The nearest, whatever order the query listed them in.
  const sw::Vec3 at = transform().position();
  TreeCtrl* nearest = *std::min_element(
      trees.begin(), trees.end(),
      [&at](const TreeCtrl* a, const TreeCtrl* b) { return NearerTree(*a, *b, at); });
  // Reached only with a tree in range; a pass that finds none returns earlier and reports no cut
  // to the cadence.
  _cuts.Cut(sw::Time::fixedTime());
  StartCutTree(*nearest);
  return true;
}

void PlayerMove::OnEnd() {
  MoveCtrl::OnEnd();
  if (_dragCtrl) {
    _dragCtrl->onJoyStickInput = sw::Action();
  }
  isStart = false;
  _steered = false;
  // With steering off nothing recomputes this, so zero keeps FixedUpdate in its standing branch
  // although _moveDir still holds the last walk.
  _animSpeed = 0.0f;
}

void PlayerMove::ClimbEnd() {
  if (CameraCtrl* follow = gameObject().GetComponent<CameraCtrl>()) {
    follow->SetEnabled(false);
  }
  if (CameraPos* finale =
          GameManager::instance(scene())->mainCamera->gameObject().GetComponent<CameraPos>()) {
    finale->ChangPosToOne();
  }
  if (sw::GameObject* first = gameObject().GetChild(0)) {
    first->SetActive(false);
  }
}
