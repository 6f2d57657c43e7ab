#pragma once

// The rhythm of a character's cuts, the same rule for the player and the rivals: the first cut
// comes at once, and while the character keeps at it, the next one as soon as `interval` seconds
// of game time have passed since the last. The characters ask in their physics steps and pass the
// steps' time, so every cut falls on a step and no frame rate shifts the rhythm.
class CutCadence {
 public:
  // Step times are sums of the step length, which is not exact in binary: times this close
  // count as reached.
  static constexpr double kTimeEpsilon = 1e-4;

  explicit CutCadence(float interval) : _interval(interval) {}

  // A cut is due: none was made yet, or the interval has passed since the last.
  bool Due(double now) const { return !_cut || now + kTimeEpsilon >= _last + _interval; }
  // A cut was made at `now`.
  void Cut(double now) {
    _cut = true;
    _last = now;
  }

 private:
  float _interval = 1.0f;
  double _last = 0.0;
  bool _cut = false;
};
