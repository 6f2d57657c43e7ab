#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"

// One coin of the coin flight: flies along a quadratic Bezier curve from its start to a target
// that it follows while it moves, lands on the target and reports its arrival, then grows to
// twice its size and fades out there, and deactivates itself, which hands it back to its
// panel's pool.
//
// A coin is free while its object is inactive, flying while tweenTimer is below tweenDuration,
// and fading (timer equal to the duration, object still active) for 0.3 s after it arrives.
class CoinTween : public sw::Component {
 public:
  static constexpr float kArrivalScale = 2.0f;
  static constexpr float kArrivalFadeTime = 0.3f;
  // The accelerate value that picks the batch rate 1 + 0.1 x index.
  static constexpr float kBatchRate = -1.0f;

  // Starts a flight: activates the coin, opaque white at scale 1, at `startPos` (world).
  void Move(int index, const sw::Vec3& startPos, const sw::Vec3& midPos,
            sw::Ref<sw::GameObject> targetTrans, float accelerate, sw::Action onComplete,
            float tweenDuration);
  // (1 - t)^2 start + 2t(1 - t) center + t^2 end.
  static sw::Vec3 GetBezierPos(float t, const sw::Vec3& start, const sw::Vec3& center,
                               const sw::Vec3& end);

  bool flying() const { return tweenTimer < tweenDuration; }

  void Awake() override;
  void Update() override;

  float tweenTimer = 0.0f;
  float tweenDuration = 0.0f;
  sw::Vec3 startPos{0.0f};
  sw::Vec3 midPos{0.0f};
  sw::Ref<sw::GameObject> targetTrans;
  int index = 0;
  sw::Ref<sw::Image> image;
  sw::Action onComplete;
  float accelerate = kBatchRate;

 private:
  void Arrive();

  // The target's last known place, kept for a target that goes away during the flight.
  sw::Vec3 _endPos{0.0f};
};
