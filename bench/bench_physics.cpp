// Physics in a level-like world (ground, 4 characters, 40 trees, 4 towers) with N loose pieces,
// the ground growing with N so that the density of wood stays that of a level. Each benchmark
// reports `allocs`: heap allocations per iteration, Bullet's own included.

#include <cstdlib>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include "bench/levelsim/level_sim.h"
#include "bench/support/allocation_counter.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace {

constexpr float kStep = 0.02f;
// Steps measured after each reset of the pieces: they are in the air for about this long.
constexpr int kFallingSteps = 20;
constexpr int kStepsToRest = 300;
constexpr uint64_t kSeed = 1;

struct World {
  explicit World(int pieces) {
    sw::Time::Reset();
    scene.SetRenderEnabled(false);
    sim = std::make_unique<sw::bench::LevelSim>(scene, pieces, kSeed);
  }
  sw::PhysicsWorld& physics() { return scene.System<sw::PhysicsWorld>(); }
  sw::Scene scene;
  std::unique_ptr<sw::bench::LevelSim> sim;
};

void SetAllocs(benchmark::State& state, long long allocations) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations) /
                                                static_cast<double>(state.iterations()));
}

// One physics step of the world: range(1) = 0 while the pieces fall, 1 once they rest.
void BM_PhysicsStep(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  const bool resting = state.range(1) == 1;
  sw::PhysicsWorld& physics = world.physics();
  if (resting) {
    for (int i = 0; i < kStepsToRest; ++i) {
      physics.FixedStep(kStep);
    }
  }
  long long allocations = 0;
  int stepsSinceReset = 0;
  for (auto _ : state) {
    if (!resting && stepsSinceReset == kFallingSteps) {
      state.PauseTiming();
      world.sim->ResetPieces();
      stepsSinceReset = 0;
      state.ResumeTiming();
    }
    const long long before = bench::AllocationCount();
    physics.FixedStep(kStep);
    allocations += bench::AllocationCount() - before;
    stepsSinceReset++;
  }
  SetAllocs(state, allocations);
  state.SetLabel(resting ? "resting" : "falling");
}

// Wood within 3 units of a point of the level, layer 6 only, into a reused buffer.
void BM_OverlapSphere(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  sw::PhysicsWorld& physics = world.physics();
  for (int i = 0; i < kStepsToRest; ++i) {
    physics.FixedStep(kStep);
  }
  const float half = world.sim->side() * 0.5f;
  std::vector<sw::Vec3> centers;
  for (int i = 0; i < 256; ++i) {
    centers.emplace_back(sw::Random::Range(-half, half), 0.5f, sw::Random::Range(-half, half));
  }
  std::vector<sw::Collider*> found;
  found.reserve(256);
  size_t next = 0;
  long long hits = 0;
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    hits += sw::Physics::OverlapSphere(centers[next], 3.0f, 1 << 6, found);
    next = (next + 1) % centers.size();
  }
  SetAllocs(state, bench::AllocationCount() - before);
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

// A scene's physics world made and let go, as each level build does.
void BM_WorldCreation(benchmark::State& state) {
  for (auto _ : state) {
    sw::Scene scene;
    scene.SetRenderEnabled(false);
    benchmark::DoNotOptimize(&scene.System<sw::PhysicsWorld>());
  }
}

BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"n", "resting"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere)->ArgName("n")->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_WorldCreation)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Bullet's allocations are counted too; this must come before the first Bullet object.
  btAlignedAllocSetCustom(&bench::CountedMalloc, &std::free);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
