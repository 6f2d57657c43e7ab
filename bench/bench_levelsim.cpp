// A level-like scene run headless through the whole engine (objects, components, the frame loop,
// the physics components) as fast as it goes:
//   bench_levelsim --n N [--sim S] [--runs R] [--seed X] [--profile]
// prints one line, and with --profile where the time of the frame loop went. --runs builds and
// runs the scene R times over, each run from a fresh scene (the pieces dropped again), and adds
// the runs up: a small scene lasts a few hundredths of a second, too short to time on its own.
// wall is the time of the frame loops, without building the scenes.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/levelsim/level_sim.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"

namespace {

struct Options {
  int n = 1000;
  double sim = 20.0;
  int runs = 1;
  uint64_t seed = 1;
  bool profile = false;
};

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out);
}

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    double value = 0.0;
    if (arg == "--profile") {
      options.profile = true;
    } else if ((arg == "--n" || arg == "--sim" || arg == "--seed" || arg == "--runs") &&
               i + 1 < argc && ParseNumber(argv[i + 1], value) && value >= 0.0) {
      ++i;
      if (arg == "--n") {
        options.n = static_cast<int>(value);
      } else if (arg == "--runs") {
        options.runs = std::max(1, static_cast<int>(value));
      } else if (arg == "--sim") {
        options.sim = value;
      } else {
        options.seed = static_cast<uint64_t>(value);
      }
    } else {
      return false;
    }
  }
  return true;
}

double Percent(double part, double whole) {
  return whole > 0.0 ? 100.0 * part / whole : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: bench_levelsim --n N [--sim SECONDS] [--runs R] [--seed X] [--profile]\n");
    return 2;
  }

  // Two frames more than the simulated time, as the queries of the characters start at the third.
  constexpr float kFrameTime = 1.0f / 60.0f;
  const long frames = std::lround(options.sim / kFrameTime) + 2;
  long steps = 0;
  double wall = 0.0;
  int64_t hits = 0;
  int64_t queries = 0;
  double querySeconds = 0.0;
  double componentSeconds = 0.0;
  sw::PhysicsWorld::Stats stats;
  for (int run = 0; run < options.runs; ++run) {
    sw::Time::Reset();
    sw::Scene scene;
    scene.SetRenderEnabled(false);
    sw::bench::LevelSim sim(scene, options.n, options.seed);
    sim.counters().timing = options.profile;
    sw::PhysicsWorld& world = scene.System<sw::PhysicsWorld>();
    world.SetStatsEnabled(options.profile);

    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames; ++frame) {
      sw::Input::BeginFrame();
      scene.RunFrame(kFrameTime);
      steps += scene.stepsLastFrame();
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    hits += sim.counters().hits;
    queries += sim.counters().queries;
    querySeconds += sim.counters().querySeconds;
    componentSeconds += sim.counters().componentSeconds;
    const sw::PhysicsWorld::Stats& s = world.stats();
    stats.steps += s.steps;
    stats.syncSeconds += s.syncSeconds;
    stats.simulateSeconds += s.simulateSeconds;
    stats.writeBackSeconds += s.writeBackSeconds;
    stats.eventSeconds += s.eventSeconds;
  }
  const double simulated = options.sim * options.runs;
  const long allFrames = frames * options.runs;

  std::printf(
      "levelsim N=%d sim=%.1fs runs=%d wall=%.3fs ratio=%.1fx frames=%ld steps=%ld hits=%lld\n",
      options.n, options.sim, options.runs, wall, wall > 0.0 ? simulated / wall : 0.0, allFrames,
      steps, static_cast<long long>(hits));

  if (options.profile) {
    const sw::PhysicsWorld::Stats& s = stats;
    const double physics = s.syncSeconds + s.simulateSeconds + s.writeBackSeconds + s.eventSeconds;
    const double components = componentSeconds;
    const double loop = wall - physics - querySeconds - components;
    std::printf("profile (wall %.3fs, per frame %.1fus):\n", wall, 1e6 * wall / allFrames);
    std::printf("  physics step      %.3fs %5.1f%%  (%.1fus a step)\n", physics,
                Percent(physics, wall), steps > 0 ? 1e6 * physics / steps : 0.0);
    std::printf("    sync transforms %.3fs %5.1f%%\n", s.syncSeconds, Percent(s.syncSeconds, wall));
    std::printf("    bullet step     %.3fs %5.1f%%\n", s.simulateSeconds,
                Percent(s.simulateSeconds, wall));
    std::printf("    write back      %.3fs %5.1f%%\n", s.writeBackSeconds,
                Percent(s.writeBackSeconds, wall));
    std::printf("    contact events  %.3fs %5.1f%%\n", s.eventSeconds,
                Percent(s.eventSeconds, wall));
    std::printf("  queries           %.3fs %5.1f%%  (%lld, %.2fus each)\n", querySeconds,
                Percent(querySeconds, wall), static_cast<long long>(queries),
                queries > 0 ? 1e6 * querySeconds / static_cast<double>(queries) : 0.0);
    std::printf("  components        %.3fs %5.1f%%\n", components, Percent(components, wall));
    std::printf(
        "  frame loop        %.3fs %5.1f%%  (%.1fus a frame: lifecycle walks, time, "
        "input, timers)\n",
        loop, Percent(loop, wall), 1e6 * loop / allFrames);
  }
  return 0;
}
