#include "game/framework/timer.h"

#include "engine/core/time.h"
#include "engine/data/component_fields.h"

#include <algorithm>
#include <limits>

namespace {

const bool kRegistered = [] {
  sw::Fields<Timer>("Timer");
  return true;
}();

}  // namespace

void Timer::Set(float interval, bool isWaitToInvoke, const sw::Action& onIntervalAction) {
  _isEnabled = false;
  _onIntervalEvent.Clear();
  _onIntervalEvent.Add(onIntervalAction);
  _isWaitToInvoke = isWaitToInvoke;
  _interval = interval;
}

void Timer::ToStart() {
  _isEnabled = true;
  _autoStart = true;
}

void Timer::Stop() {
  _isEnabled = false;
  _autoStart = false;
}

void Timer::ResetCounters() {
  _currentTime = 0.0f;
  _currentCount = 0;
  _sinceFiring = 0.0f;
  _isCanToInvoke = false;
  _isToInvoke = false;
}

void Timer::ToReset() {
  ResetCounters();
}

void Timer::Restart() {
  ResetCounters();
  ToStart();
}

void Timer::IsToInvoke() {
  _isToInvoke = true;
}

void Timer::Update() {
  if (!_isEnabled) {
    return;
  }
  const float dt = sw::Time::deltaTime();
  if (_isWaitToInvoke) {
    if (_isCanToInvoke) {
      // An armed timer does not count; it waits for the request.
      if (_isToInvoke) {
        FireInterval();
        _isCanToInvoke = false;
        _isToInvoke = false;
      }
      return;
    }
    if (_isToInvoke) {
      // A request with nothing armed is dropped, and so is this frame's time.
      _isToInvoke = false;
      return;
    }
  }
  Count(dt);
}

void Timer::Count(float dt) {
  const float before = _currentTime;
  _currentTime += dt;
  _sinceFiring += dt;
  if (_currentTime < delay) {
    return;
  }
  // A zero or negative interval would fire without end: it fires once a frame.
  const float interval = std::max(_interval, 0.0f);
  if (before < delay) {
    // Nothing fires during the delay; the time it held back fires once, when it ends.
    _sinceFiring = std::min(_sinceFiring, interval + (_currentTime - delay));
  }
  while (_isEnabled && _sinceFiring >= interval) {
    _sinceFiring = interval > 0.0f ? _sinceFiring - interval : 0.0f;
    _currentCount++;
    if (repeatCount <= 0) {
      if (_currentCount >= std::numeric_limits<int32_t>::max()) {
        ResetCounters();
      }
      if (_isWaitToInvoke) {
        // Armed: the rest of the frame is not counted either.
        _isCanToInvoke = true;
        _sinceFiring = 0.0f;
        return;
      }
      FireInterval();
    } else if (_currentCount < repeatCount) {
      FireInterval();
    } else {
      Stop();
      if (onCompleteCall) {
        onCompleteCall(*this);
      }
      onCompleteEvent.Invoke();
      return;
    }
    if (interval <= 0.0f) {
      return;
    }
  }
}

void Timer::FireInterval() {
  if (onIntervalCall) {
    onIntervalCall(*this);
  }
  _onIntervalEvent.Invoke();
}
