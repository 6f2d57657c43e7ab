#pragma once

#include <cstdint>

namespace sw {

// The game clock. The scene advances it once a frame; everything that counts game time reads it
// here. While FixedUpdate and the physics step run, deltaTime reads the physics step.
class Time {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.02f;
  // A frame never counts more than this much time, so that a stall cannot make physics spiral.
  static constexpr float kMaximumDeltaTime = 0.3333333f;

  // A physics step always counts fixedDeltaTime of game time; the time scale changes how many
  // steps a frame runs, not their length.
  static float deltaTime() { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  static float fixedDeltaTime() { return _fixedDeltaTime; }
  static float time() { return static_cast<float>(_time); }
  static double timeAsDouble() { return _time; }
  static double fixedTime() { return _fixedTime; }
  static double unscaledTime() { return _unscaledTime; }
  static float timeScale() { return _timeScale; }
  static int64_t frameCount() { return _frameCount; }

  static void SetTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0f : scale; }
  static void SetFixedDeltaTime(float step) { _fixedDeltaTime = step; }

  // Back to the start of a run: time 0, scale 1, the default physics step.
  static void Reset();

 private:
  friend class Scene;

  static inline double _time = 0.0;
  static inline double _fixedTime = 0.0;
  static inline double _unscaledTime = 0.0;
  static inline float _deltaTime = 0.0f;
  static inline float _fixedDeltaTime = kDefaultFixedDeltaTime;
  static inline float _timeScale = 1.0f;
  static inline int64_t _frameCount = 0;
  static inline bool _inFixedStep = false;
};

}  // namespace sw
