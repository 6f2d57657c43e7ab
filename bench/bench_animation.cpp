// The animation step of a match: four characters running and chopping on the character
// controller, their chip bursts and a multiplier glow, and the tweens of flying wood (a tower
// takes up to 20 pieces a second; each cut throws pieces). Each benchmark runs whole frames
// (render off) and reports `allocs`: heap allocations per frame in steady play.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/data/scene_loader.h"
#include "engine/fx/particle_system.h"
#include "engine/tween/tweens.h"
#include "tests/engine/anim/fixture_character.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCharacters = 4;
constexpr int kPieces = 40;

// A match's worth of animated things, driven the way the game drives them.
class Match {
 public:
  Match() {
    sw::Time::Reset();
    sw::SetDataFolder(SW_DATA_DIR);
    _scene.SetRenderEnabled(false);
    std::string error;
    auto controller = sw::AnimatorController::Load("anim/character.controller.json", &error);
    auto chips = sw::ParticleEffect::Load("fx/wood_chips.fx.json", &error);
    auto glow = sw::ParticleEffect::Load("fx/multiplier_glow.fx.json", &error);
    for (int i = 0; i < kCharacters; ++i) {
      sw::testing_rig::FixtureCharacter c(_scene, {0.8f, 0.3f, 0.2f, 1}, {i * 3.0f, 0, 0});
      auto* animator = c.root->AddComponent<sw::Animator>();
      animator->SetController(controller);
      _animators.push_back(animator);
      AddDrawn(c.root->transform());
      auto* burst = _scene.CreateGameObject("Chips", c.root)->AddComponent<sw::ParticleSystem>();
      burst->SetEffect(chips);
      _chips.push_back(burst);
      auto* buff = _scene.CreateGameObject("Buff", c.root)->AddComponent<sw::ParticleSystem>();
      buff->SetEffect(glow);
      _glows.push_back(buff);
    }
    for (int i = 0; i < kPieces; ++i) {
      _pieces.push_back(&_scene.CreateGameObject("Piece")->transform());
    }
  }
  ~Match() { sw::Time::Reset(); }

  // One frame of play: the game's calls at their usual rates, then the engine frame. With `shown`,
  // every character's pose is read after the frame, as drawing it does; without, nothing looks at
  // the characters (headless play) and their poses stay owed.
  void Frame(bool animate, bool effects, bool tweens, bool shown = false) {
    ++_frame;
    for (int i = 0; i < kCharacters; ++i) {
      if (animate) {
        _animators[i]->SetFloat(_speed, (_frame / 90 + i) % 3 == 0 ? 0.0f : 1.0f);
        if ((_frame + i * 11) % 42 == 0) {
          _animators[i]->Play(_cut);
        }
        if ((_frame + i * 97) % 600 == 0) {
          _animators[i]->SetTrigger(_fall);
        }
      }
      if (effects && (_frame + i * 11) % 42 == 12) {
        _chips[i]->Play();
      }
      if (effects && (_frame + i * 151) % 300 == 0) {
        _glows[i]->Play();
      }
    }
    if (tweens && _frame % 3 == 0) {
      sw::Transform& piece = *_pieces[_frame % kPieces];
      piece.SetPosition({0, 0, 0});
      sw::Tweens::Move(piece, {2, 3, 4}, 0.1f).OnComplete([this] { ++_landed; });
      sw::Tweens::Scale(piece, 0.8f, 0.2f);
    }
    _scene.RunFrame(kFrame);
    if (shown) {
      for (const sw::Transform* part : _drawn) {
        benchmark::DoNotOptimize(part->localToWorld());
      }
    }
  }

 private:
  // Every part of a character, as drawing places each by its world matrix.
  void AddDrawn(const sw::Transform& t) {
    _drawn.push_back(&t);
    for (int i = 0; i < t.childCount(); ++i) {
      AddDrawn(*t.GetChild(i));
    }
  }

  sw::Scene _scene;
  std::vector<sw::Animator*> _animators;
  std::vector<const sw::Transform*> _drawn;
  std::vector<sw::ParticleSystem*> _chips;
  std::vector<sw::ParticleSystem*> _glows;
  std::vector<sw::Transform*> _pieces;
  const int _speed = sw::Animator::StringToHash("Speed");
  const int _cut = sw::Animator::StringToHash("Cut");
  const int _fall = sw::Animator::StringToHash("Fall");
  int _frame = 0;
  int _landed = 0;
};

void Run(benchmark::State& state, bool animate, bool effects, bool tweens, bool shown = false) {
  Match match;
  // Warm up: every pool and scratch buffer reaches its size.
  for (int i = 0; i < 1200; ++i) {
    match.Frame(animate, effects, tweens, shown);
  }
  long long frames = 0;
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    match.Frame(animate, effects, tweens, shown);
    ++frames;
  }
  state.counters["allocs"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}

void BM_Animators(benchmark::State& state) {
  Run(state, true, false, false);
}
void BM_AnimatorsShown(benchmark::State& state) {
  Run(state, true, false, false, true);
}
void BM_Effects(benchmark::State& state) {
  Run(state, false, true, false);
}
void BM_Tweens(benchmark::State& state) {
  Run(state, false, false, true);
}
void BM_AllTogether(benchmark::State& state) {
  Run(state, true, true, true);
}

BENCHMARK(BM_Animators);
BENCHMARK(BM_AnimatorsShown);
BENCHMARK(BM_Effects);
BENCHMARK(BM_Tweens);
BENCHMARK(BM_AllTogether);

}  // namespace

BENCHMARK_MAIN();
