#include "engine/core/random.h"

namespace sw {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine(20261223u);
  return engine;
}

void Random::InitState(uint64_t seed) {
  Engine().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) {
    return minInclusive;
  }
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps the draw uniform; the modulo alone would favour small values.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t draw = 0;
  do {
    draw = Engine()();
  } while (draw >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(draw % span));
}

float Random::value() {
  // 24 bits of the draw, divided so that both 0 and 1 can come out.
  return static_cast<float>(Engine()() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace sw
