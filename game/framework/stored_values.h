#pragma once

#include <climits>

// A stored total plus an amount, held at the largest value the store keeps: a coin total or a
// level number that reaches it stays there instead of wrapping to a negative number.
constexpr int AddSaturated(int total, int amount) {
  if (amount > 0 && total > INT_MAX - amount) {
    return INT_MAX;
  }
  if (amount < 0 && total < INT_MIN - amount) {
    return INT_MIN;
  }
  return total + amount;
}
