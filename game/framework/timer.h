#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"

#include <cstdint>
#include <functional>

class Timer;
using TimerCallback = std::function<void(Timer&)>;

// An interval timer that its owner adds to its own object at run time. It counts scaled game
// time frame by frame and fires its interval list every `interval` seconds of that time, whatever
// the frame rate: a frame that spans several intervals fires once for each, and what is left of
// a frame counts towards the next interval. In wait mode an elapsed interval arms the timer
// instead (the time it is armed does not count), and the firing waits for IsToInvoke.
class Timer : public sw::Component {
 public:
  // Stops the timer and makes `onIntervalAction` its only interval callback. Counters are kept.
  void Set(float interval, bool isWaitToInvoke, const sw::Action& onIntervalAction);
  void ToStart();
  void Stop();
  void ToReset();
  void Restart();
  // Requests the armed firing in wait mode.
  void IsToInvoke();

  void Update() override;

  bool isEnabled() const { return _isEnabled; }
  int32_t currentCount() const { return _currentCount; }
  float currentTime() const { return _currentTime; }

  // Rarely changed settings, open to the owner.
  float delay = 0.0f;
  int32_t repeatCount = -1;
  sw::ActionList onCompleteEvent;
  TimerCallback onIntervalCall;
  TimerCallback onCompleteCall;

 private:
  void Count(float dt);
  void FireInterval();
  void ResetCounters();

  float _interval = 1.0f;
  bool _autoStart = false;
  float _currentTime = 0.0f;
  int32_t _currentCount = 0;
  // Time counted towards the next interval.
  float _sinceFiring = 0.0f;
  sw::ActionList _onIntervalEvent;
  bool _isEnabled = false;
  bool _isWaitToInvoke = false;
  bool _isCanToInvoke = false;
  bool _isToInvoke = false;
};
