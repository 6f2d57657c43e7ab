#include <gtest/gtest.h>

#include <vector>

#include "game/characters/cut_cadence.h"

namespace {

// A character that keeps cutting from time 0 and asks in every physics step.
struct Rhythm {
  const char* name;
  float interval;
  float step;
  std::vector<double> cuts;  // the step times the cuts fall on, up to 2.5 s
};

class CutCadenceTest : public ::testing::TestWithParam<Rhythm> {};

TEST_P(CutCadenceTest, CutsFallOnTheFirstStepThatTheIntervalHasReached) {
  const Rhythm rhythm = GetParam();
  CutCadence cadence(rhythm.interval);
  std::vector<double> cuts;
  // The step times add up as the scene adds them: the float step, summed in double.
  for (double now = 0.0; now < 2.5; now += rhythm.step) {
    if (cadence.Due(now)) {
      cadence.Cut(now);
      cuts.push_back(now);
    }
  }
  ASSERT_EQ(cuts.size(), rhythm.cuts.size());
  for (size_t i = 0; i < cuts.size(); ++i) {
    EXPECT_NEAR(cuts[i], rhythm.cuts[i], 1e-6) << "cut " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CutCadenceTest,
    ::testing::Values(
        // 50 steps of a float 0.02 fall just short of 1.0: the cut must not wait a step more.
        Rhythm{"RivalAtFiftyHertz", 1.0f, 0.02f, {0.0, 1.0, 2.0}},
        Rhythm{"PlayerAtFiftyHertz", 0.7f, 0.02f, {0.0, 0.7, 1.4, 2.1}},
        // An interval that is no whole number of steps: the first step past it.
        Rhythm{"PlayerAtAThirtiethOfASecond", 0.7f, 0.03f, {0.0, 0.72, 1.44, 2.16}}),
    [](const ::testing::TestParamInfo<Rhythm>& info) { return info.param.name; });

TEST(CutCadenceStartTest, TheFirstCutIsDueAtOnceAndEachCutRestartsTheWait) {
  CutCadence cadence(1.0f);
  EXPECT_TRUE(cadence.Due(5.0)) << "a cadence that never cut";
  cadence.Cut(5.0);
  EXPECT_FALSE(cadence.Due(5.0));
  EXPECT_FALSE(cadence.Due(5.9));
  // A cut asked for early (a rival starting on a new tree) counts from then.
  cadence.Cut(5.5);
  EXPECT_FALSE(cadence.Due(6.4)) << "counted from the latest cut";
  EXPECT_TRUE(cadence.Due(6.5));
}

}  // namespace
