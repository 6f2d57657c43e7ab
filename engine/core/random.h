#pragma once

#include <cstdint>
#include <random>

namespace sw {

// The one seedable generator of the game. Integer ranges include the first bound and exclude the
// second; real ranges include both ends.
class Random {
 public:
  static void InitState(uint64_t seed);
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  // A real number in [0, 1].
  static float value();

 private:
  static std::mt19937_64& Engine();
};

}  // namespace sw
