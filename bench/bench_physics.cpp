// Physics in a level-like world (ground, 4 characters, 40 trees, 4 towers) with N loose pieces,
// the ground growing with N so that the density of wood stays that of a level. Each benchmark
// reports `allocs`: heap allocations per iteration, Bullet's own included.

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include "bench/levelsim/level_sim.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace {

std::atomic<long long> gAllocations{0};

void* CountedAlloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

}  // namespace

// NOTE: GCC takes the replaced operators for a mismatched pair; they are malloc and free alike.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (void* p = CountedAlloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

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
    const long long before = gAllocations.load(std::memory_order_relaxed);
    physics.FixedStep(kStep);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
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
  const long long before = gAllocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    hits += sw::Physics::OverlapSphere(centers[next], 3.0f, 1 << 6, found);
    next = (next + 1) % centers.size();
  }
  SetAllocs(state, gAllocations.load(std::memory_order_relaxed) - before);
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"n", "resting"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverlapSphere)->ArgName("n")->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  // Bullet's allocations are counted too; this must come before the first Bullet object.
  btAlignedAllocSetCustom(&CountedAlloc, &std::free);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
