#include <gtest/gtest.h>

#include <cstdio>

// The mesh tests built with fused multiply-adds: on a processor without FMA they cannot run, so
// they pass as skipped rather than die on an illegal instruction.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!__builtin_cpu_supports("fma")) {
    std::puts("this processor has no FMA: the fused multiply-add mesh tests are skipped");
    return 0;
  }
  return RUN_ALL_TESTS();
}
