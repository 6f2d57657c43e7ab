/*
 * Wraps a call and its delay in a routine that is polled until the time is up, then calls once and
 * ends.
 */
#include "game/framework/delay_to_invoke.h"

#include "engine/core/log.h"
#include "engine/core/time.h"

#include <utility>

sw::Routine DelayToInvoke::DelayToInvokeDo(Call action, float delaySeconds) {
  struct Wait {
    bool started = false;
    double until = 0.0;
  };
  auto routine = [action = std::move(action), delaySeconds, wait = Wait{}]() mutable {
    // The wait starts at the first poll: polled first at 10.0 with a 3 s delay, it calls at about
    // 13.0.
    if (!wait.started) {
      wait.started = true;
      wait.until = sw::Time::timeAsDouble() + delaySeconds;
      return false;
    }
    if (sw::Time::timeAsDouble() + 1e-6 < wait.until) {
      return false;
    }
    if (action) {
      action();
    } else {
      sw::Log::Error("a delayed call ended its wait with nothing to call");
    }
    return true;
  };
  static_assert(sw::Routine::StoresInline<decltype(routine)>(), "a delayed call fits its routine");
  return routine;
}
