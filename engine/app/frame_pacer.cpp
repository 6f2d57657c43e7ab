/*
 * Times the main loop: Pace reads the clock, asks FramePresented or FrameSkipped for a wake time
 * and sleeps until then. Both advance the shared _last, _next and _quick, so a frame must go
 * through just one of them. After construction _capping can only turn on.
 */
#include "engine/app/frame_pacer.h"

#include <thread>

namespace sw {
namespace {

FramePacer::Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

FramePacer::FramePacer(bool vsyncAccepted, double refreshHz)
    : _refresh(Seconds(1.0 / (refreshHz > 0.0 ? refreshHz : kCapHz))),
      _period(Seconds(1.0 / kCapHz)),
      _capping(!vsyncAccepted) {}

FramePacer::Clock::time_point FramePacer::FramePresented(Clock::time_point presented) {
  if (!_started) {
    _started = true;
    _last = presented;
    _next = presented + _period;
    return _capping ? _next : presented;
  }
  if (!_capping) {
    // At 60 Hz half a refresh is about 8.3 ms, so frames 1 ms apart count from the second one on
    // and the ninth starts the cap; one slower frame resets the count.
    _quick = presented - _last < _refresh / 2 ? _quick + 1 : 0;
    _capping = _quick >= kQuickRun;
    _next = presented;
  }
  Clock::time_point wake = presented;
  if (_capping) {
    _next += _period;
    if (_next < presented) {
      _next = presented;  // late: start at once, and count the period from here
    }
    wake = _next;
  }
  _last = wake;
  return wake;
}

FramePacer::Clock::time_point FramePacer::FrameSkipped(Clock::time_point now) {
  if (!_started) {
    _started = true;
    _last = now;
    _next = now;
  }
  _quick = 0;
  if (!_capping) {
    _next = _last;
  }
  _next += _capping ? _period : _refresh;
  if (_next < now) {
    _next = now;
  }
  _last = _next;
  return _next;
}

void FramePacer::Pace(bool presented) {
  const Clock::time_point now = Clock::now();
  const Clock::time_point wake = presented ? FramePresented(now) : FrameSkipped(now);
  if (wake > Clock::now()) {
    std::this_thread::sleep_until(wake);
  }
}

}  // namespace sw
