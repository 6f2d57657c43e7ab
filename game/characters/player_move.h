#pragma once

#include "engine/math/math.h"
#include "game/characters/cut_cadence.h"
#include "game/characters/move_ctrl.h"

class DragCtrl;

// The player's character. It smooths the joystick's offset into a movement direction relative
// to the camera's heading, turns towards it and walks in every physics step; it cuts its own trees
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

  void Awake() override;
  void OnTriggerEnter(sw::Collider& other) override;
  void OnStartGame() override;
  void FixedUpdate() override;
  // The joystick's report: `inputDir` in pixels, at most 30 long.
  void OnJoyStickInput(const sw::Vec2& inputDir);
  // Cuts the first own tree within `radius`; true when a cut was started.
  bool RayForCircle(float radius);
  void OnEnd() override;
  void ClimbEnd() override;

  const sw::Vec3& moveDir() const { return _moveDir; }
  float animSpeed() const { return _animSpeed; }

 private:
  // The joystick's receiver: reads its report.
  void OnJoyStick();

  sw::Ref<DragCtrl> _dragCtrl;
  sw::Vec3 _moveDir{0.0f};
  float _animSpeed = 0.0f;
  float _cutDis = 1.5f;
  CutCadence _cuts{kCutInterval};
};
