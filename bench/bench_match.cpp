// One whole match of level 1 as the shipped game runs it headless, played by the built-in player,
// as fast as it goes:
//   bench_match [--seed N] [--frames-out FILE] [--alloc-sites FILE]
// prints one line:
//   match level=1 sim=..s wall=..s ratio=..x frames=.. mean_ms=.. p99_ms=.. allocs=..
// sim is the game time of the run, wall the time its frames took (the scene's loading before the
// first frame is left out); mean_ms and p99_ms are the cost of a frame (logic and physics: the
// scene's frame, without the built-in player's look at it); allocs is the heap allocations per
// frame after the first 10 s of the run, leaving out the frame in which the next level is built
// (the reward's coins landing after the result screen's button start the build): building a level
// makes its objects and fills its pools, which is not steady play. --frames-out writes each frame's
// cost in milliseconds, its allocations and the state it ended in, one frame a line.
// --alloc-sites writes the call stack of every allocation of the counted frames, most frequent
// first (it slows the run down: leave it out for timings).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <unistd.h>

#include "bench/support/allocation_counter.h"
#include "engine/app/app.h"
#include "engine/core/time.h"
#include "game/framework/game_state_manager.h"
#include "game/game_app.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  double ms = 0.0;
  long long allocs = 0;
  bool counted = false;  // after the first 10 s, and building no level
  char state[32] = "";   // a copy: the states are gone once the game has ended
};

}  // namespace

int main(int argc, char** argv) {
  // Bullet's allocations are counted too; this must come before the first Bullet object.
  btAlignedAllocSetCustom(&bench::CountedMalloc, &std::free);
  std::string seed = "1";
  std::string framesOut;
  std::string sitesOut;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = argv[++i];
    } else if (arg == "--frames-out" && i + 1 < argc) {
      framesOut = argv[++i];
    } else if (arg == "--alloc-sites" && i + 1 < argc) {
      sitesOut = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: bench_match [--seed N] [--frames-out FILE] [--alloc-sites FILE]\n");
      return 2;
    }
  }

  // A fresh data folder: the run starts at level 1.
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("stackwood-bench-" + std::to_string(getpid()));
  fs::remove_all(data);

  std::vector<Frame> frames;
  frames.reserve(1 << 16);
  const IState* create = nullptr;
  const IState* last = nullptr;
  // The name of the last state seen, copied when the state changes.
  const IState* named = nullptr;
  char name[sizeof(Frame::state)] = "";
  Clock::time_point frameStart;
  Clock::time_point loopStart;
  long long allocStart = 0;

  sw::GameHooks game = GameAppHooks();
  sw::GameHooks hooks = game;
  hooks.beforeFrame = [&](sw::Scene& scene, const sw::AppOptions& options) {
    game.beforeFrame(scene, options);
    if (!sitesOut.empty() && sw::Time::timeAsDouble() >= 10.0) {
      bench::StartSiteRecording();
    }
    allocStart = bench::AllocationCount();
    frameStart = Clock::now();
    if (frames.empty()) {
      loopStart = frameStart;
    }
  };
  hooks.afterFrame = [&](sw::Scene& scene, const sw::AppOptions& options) {
    const auto end = Clock::now();
    const long long allocs = bench::AllocationCount() - allocStart;
    if (create == nullptr) {
      create = GameStateManager::GetState<CreateLevelState>();
    }
    const IState* state = GameStateManager::gameState(scene).CurrentState();
    Frame frame;
    frame.ms = std::chrono::duration<double, std::milli>(end - frameStart).count();
    frame.allocs = allocs;
    frame.counted = sw::Time::timeAsDouble() >= 10.0 && !(state == create && last != create);
    last = state;
    if (frame.counted) {
      bench::KeepPendingSites();
    } else {
      bench::DropPendingSites();
    }
    if (state != named) {
      named = state;
      std::snprintf(name, sizeof(name), "%s", state != nullptr ? state->Name().c_str() : "");
    }
    std::memcpy(frame.state, name, sizeof(name));
    frames.push_back(frame);
    game.afterFrame(scene, options);
  };

  const std::string dataDir = data.string();
  const char* args[] = {"stackwood", "--headless", "--autoplay", "--seed",       seed.c_str(),
                        "--matches", "1",          "--data-dir", dataDir.c_str()};
  Clock::time_point loopEnd;
  sw::GameHooks timed = hooks;
  timed.afterFrame = [&](sw::Scene& scene, const sw::AppOptions& options) {
    hooks.afterFrame(scene, options);
    loopEnd = Clock::now();
  };
  const int code = sw::RunApp(static_cast<int>(std::size(args)), args, timed);
  bench::StopSiteRecording();
  const double wall = std::chrono::duration<double>(loopEnd - loopStart).count();
  fs::remove_all(data);
  if (code != 0 || frames.empty()) {
    std::fprintf(stderr, "bench_match: the game ended with code %d after %zu frames\n", code,
                 frames.size());
    return 1;
  }

  std::vector<double> costs;
  costs.reserve(frames.size());
  double total = 0.0;
  long long playAllocs = 0;
  long playFrames = 0;
  for (const Frame& f : frames) {
    costs.push_back(f.ms);
    total += f.ms;
    if (f.counted) {
      playAllocs += f.allocs;
      playFrames++;
    }
  }
  std::sort(costs.begin(), costs.end());
  const double p99 = costs[std::min(costs.size() - 1, costs.size() * 99 / 100)];
  const double sim = static_cast<double>(frames.size()) / 60.0;
  std::printf(
      "match level=1 sim=%.1fs wall=%.3fs ratio=%.0fx frames=%zu mean_ms=%.4f p99_ms=%.4f "
      "allocs=%.2f\n",
      sim, wall, sim / wall, frames.size(), total / static_cast<double>(frames.size()), p99,
      playFrames > 0 ? static_cast<double>(playAllocs) / static_cast<double>(playFrames) : 0.0);

  if (!framesOut.empty()) {
    if (std::FILE* out = std::fopen(framesOut.c_str(), "w")) {
      for (const Frame& f : frames) {
        std::fprintf(out, "%.4f %lld %s%s\n", f.ms, f.allocs, f.state,
                     f.counted ? "" : " uncounted");
      }
      std::fclose(out);
    }
  }
  if (!sitesOut.empty()) {
    if (std::FILE* out = std::fopen(sitesOut.c_str(), "w")) {
      bench::WriteSites(out);
      std::fclose(out);
    }
  }
  return 0;
}
