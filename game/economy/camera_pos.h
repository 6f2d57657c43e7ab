#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/render/camera.h"

#include <cstdint>
#include <vector>

class GamePanel;

// The finale camera. During play the camera hangs from its play mount; when a tower is full the
// finale rig moves along x to it, and after the player's climb the camera flies onto the rig's
// viewpoint: the bow and its three arrows show, a drag turns the rig and a release shoots the
// next arrow at whatever lies under the centre of the screen. The third hit completes the level.
// Each new level puts camera, rig, bow and arrows back.
//
// Aiming starts with the sight on the target nearest the centre of the view, and the sight shows
// for the whole of aiming. Only a press that begins while aiming aims and shoots: people keep the
// joystick held through the walk into the tower and the climb, and that finger is ignored until
// it is lifted. A drag turns the view by the same angle for the same finger movement at any
// frame rate: the drag reference closes on the finger at a rate per second, not per frame, and
// the turn is the part of the offset it closed.
class CameraPos final : public sw::Component {
 public:
  static constexpr float kFlyTime = 0.5f;
  static constexpr float kArrowTime = 0.3f;
  // Degrees the view turns for every pixel the finger moves.
  static constexpr float kDegreesPerPixel = 0.1f;
  // The drag reference closes this share of its gap to the finger every second, as a rate: half
  // of it in every 1/60 s.
  static constexpr float kEaseRate = 41.588830833596716f;  // 60 ln 2

  // The share of the drag reference's gap to the finger closed in a frame of `dt` seconds.
  static float EaseShare(float dt);
  static constexpr float kShotRange = 10000.0f;
  static constexpr int kArrowCount = 3;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Puts camera, rig, bow and arrows back for a new level.
  void RecoverPos();
  // Moves the rig to world x.
  void SetCameraParentPos(float x);
  // Flies the camera to the finale viewpoint and starts the finale.
  void ChangPosToOne();
  // Flies the camera to mount `i` in 0.5 s.
  void ChangPos(int i);

  // Editor-set.
  sw::Ref<sw::GameObject> bow;
  std::vector<sw::Ref<sw::GameObject>> allRow;
  // The targets' group: shown for the finale only (during play they would stand in the view).
  sw::Ref<sw::GameObject> targets;

  // Read by the tests and the trace.
  int32_t ShotCount() const { return num; }
  bool IsAiming() const { return isShoot; }
  bool IsArrowFlying() const { return isWait; }
  // The targets' layer (-1 when the scene names none) and the layers a shot can hit (the
  // characters' and the targets'), resolved by name when the finale wakes.
  int targetLayer() const { return _targetLayer; }
  int shotMask() const { return _shotMask; }
  sw::GameObject* CameraParent() const { return _cameraParent.Get(); }
  sw::GameObject* Mount(int i) const { return _trans[static_cast<size_t>(i)].Get(); }

 private:
  static const bool kRegistered;

  void AimStep();
  void ShootRow();
  // Turns the rig so that the centre of the view lies on the nearest target.
  void AimAtNearestTarget();

  // The targets' layer and the shot's mask, resolved by name when the finale wakes.
  int _targetLayer = -1;
  int _shotMask = 0;
  sw::Ref<sw::Camera> _camera;
  sw::Vec3 _rowPos{0.0f};
  sw::Vec3 _rowRota{0.0f};
  sw::Ref<sw::GameObject> _cameraParent;
  std::vector<sw::Ref<sw::GameObject>> _trans;
  sw::Ref<GamePanel> _gamePanel;
  sw::Vec2 _startPos{0.0f};
  int32_t num = 0;
  bool isShoot = false;
  bool isWait = false;
  // The finger aiming now came down while aiming was on; one held from before is ignored.
  bool _pressed = false;
  // The scene data lacks a part of the finale: it never starts.
  bool _broken = false;
  bool _arrowsBuilt = false;
};
