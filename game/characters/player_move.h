#pragma once

#include "engine/math/math.h"
#include "game/characters/cut_cadence.h"
#include "game/characters/move_ctrl.h"

class DragCtrl;

// The player's character. It takes the joystick's offset as a movement direction relative to the
// camera's heading; in every physics step it smooths its walk towards that direction, turns
// towards it and walks, so that the walk is the same at any frame rate; it cuts its own trees
// by itself within 1.5 units, once every 0.7 s; a multiplier gate multiplies its stack; its name
// label follows its head; once it has climbed a tower the archery finale starts.
class PlayerMove : public MoveCtrl {
 public:
  // Joystick pixels at full deflection.
  static constexpr float kFullDeflection = 30.0f;
  // Below this fraction of full deflection the character stands.
  static constexpr float kStandSpeed = 0.05f;
  // Seconds between two automatic cuts.
  static constexpr float kCutInterval = 0.7f;
  // How fast the walk follows the joystick: the gap closes as exp(-kSteerRate * seconds).
  static constexpr float kSteerRate = 11.0f;

  void Awake() override;
  void OnTriggerEnter(sw::Collider& other) override;
  void OnStartGame() override;
  void FixedUpdate() override;
  // The joystick's report: `inputDir` in pixels, at most 30 long. The walk follows it from the
  // next physics step on.
  void OnJoyStickInput(const sw::Vec2& inputDir);
  // Cuts the nearest own tree within `radius`; true when a cut was started.
  bool RayForCircle(float radius);
  void OnEnd() override;
  void ClimbEnd() override;

  const sw::Vec3& moveDir() const { return _moveDir; }
  float animSpeed() const { return _animSpeed; }

 private:
  // The joystick's receiver: reads its report.
  void OnJoyStick();
  // One physics step of following the joystick: the walk's direction and speed, the run
  // animation and the facing.
  void Steer(float seconds);

  sw::Ref<DragCtrl> _dragCtrl;
  sw::Vec3 _moveDir{0.0f};
  sw::Vec3 _stickDir{0.0f};  // the latest report, turned by the camera's heading
  bool _steered = false;     // the joystick reports to this character (from the start to the end)
  float _animSpeed = 0.0f;
  float _cutDis = 1.5f;
  CutCadence _cuts{kCutInterval};
};
