#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_system.h"
#include "engine/fx/particle_effect.h"

namespace sw {

class Renderer;

// Plays a particle effect description at its object: Play throws the bursts (and streams) of
// every emitter, the particles fly, shrink and die, and the renderer draws them as instanced
// primitives. Advanced in the frame's animation step with scaled game time, so particles hang
// still at time scale 0. Particle slots are reserved when an effect is set, so playing does not
// allocate.
//
// A step ages the particles and ends those whose life is over at once, but owes the living their
// flight: it is worked out, step by step as it would have been, when the particles are next read
// or drawn. A particle nobody looks at (a headless run, an effect with no renderer) dies unmoved.
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vec3 position{0.0f};  // world, or the object's local frame for a local-space effect
    Vec3 velocity{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 spinAxis{0.0f, 1.0f, 0.0f};
    float spinSpeed = 0.0f;  // degrees a second
    // The turn of one step, kept while the steps last as long as `spinStepTime`.
    Quat spinStep{1.0f, 0.0f, 0.0f, 0.0f};
    float spinStepTime = -1.0f;
    float age = 0.0f;
    float life = 1.0f;
    float size = 1.0f;
    int emitter = 0;
    int color = 0;
    uint32_t movedTo = 0;  // the steps of flight it has had, counted as the system's steps
  };

  // The effect description, relative to the data folder (scene data sets it).
  std::string effect;
  // Plays each time the object becomes active, as a burst placed in the scene expects.
  bool playOnAwake = true;

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);

  // Starts the effect from its beginning; particles of an earlier play are kept until they die.
  void Play();
  // Ends the emission; living particles run their course.
  void Stop();
  // Ends the emission and removes every particle.
  void Clear();
  // Emitting, or particles still alive.
  bool isPlaying() const { return _emitting || !_particles.empty(); }
  int particleCount() const { return static_cast<int>(_particles.size()); }
  // The living particles, where their flight has taken them.
  const std::vector<Particle>& particles() const {
    Fly();
    return _particles;
  }
  Vec3 WorldPosition(const Particle& particle) const;
  // The drawn size of a particle now (start size times the size over its life).
  float CurrentSize(const Particle& particle) const;

  // Uses a description made in code (tests, tools) in place of the `effect` file.
  void SetEffect(std::shared_ptr<const ParticleEffect> description);
  // Reads the `effect` file and makes room for its particles now, for a system that waits
  // switched off until a moment of play: its first start then reads and makes nothing.
  void Prepare();
  const ParticleEffect* description() const { return _effect.get(); }

  void Step(float dt);
  void Draw(Renderer& renderer);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct EmitterState {
    bool burstDone = true;
    float streamDue = 0.0f;  // particles owed by the stream, fractional
    int nextPoint = 0;
    Quat faceRotation{1.0f, 0.0f, 0.0f, 0.0f};  // the frame turned to the camera, set at Play
  };

  // Steps of flight owed to the particles: a run of steps alike (the same dt, the same fall).
  struct OwedSteps {
    float dt = 0.0f;
    Vec3 down{0.0f};
    uint32_t first = 0;  // the system's step count at the first of them
    uint32_t count = 0;
  };
  static constexpr size_t kOwedRuns = 8;  // more runs than this: the particles fly at once

  void Emit(int emitterIndex, int n);
  // Owes the particles one more step of flight.
  void OweStep(float dt, const Vec3& down);
  // Flies every particle the steps it is owed.
  void Fly() const;
  float Random01();
  float RandomIn(const ParticleEffect::Range& range) {
    return range.min + (range.max - range.min) * Random01();
  }
  Vec3 RandomDirection(const Vec3& axis, float spreadDegrees);

  std::shared_ptr<const ParticleEffect> _effect;
  mutable std::vector<Particle> _particles;  // their flight settled by reads, as it is owed
  mutable std::array<OwedSteps, kOwedRuns> _owed{};
  mutable size_t _owedRuns = 0;
  uint32_t _steps = 0;  // steps of flight since no particle was alive
  std::vector<EmitterState> _emitters;
  std::vector<Mat4> _models;  // draw scratch
  float _time = 0.0f;
  bool _emitting = false;
  uint32_t _random = 0x9e3779b9u;
};

// Steps every enabled ParticleSystem of the scene in the frame's animation step, then hands
// their particles to the renderer, if the scene has one.
class FxSystem : public SceneSystem {
 public:
  explicit FxSystem(Scene& scene) : SceneSystem(scene) {}

  void Animate(float dt) override;

  void Add(ParticleSystem& system);
  void Remove(ParticleSystem& system);
  // A system woke or went: the list keeps room for every woken one, so that switching one on
  // (a tree's explosion at its first cut) allocates nothing.
  void Woke();
  void Gone();
  // The seed of the next particle system to wake in the scene: each gets its own random stream,
  // so that effects never shift the game's draws, and a scene's streams repeat with the scene.
  uint32_t NextSeed();

 private:
  std::vector<Ref<ParticleSystem>> _systems;
  size_t _woken = 0;
  uint32_t _seed = 0x2545f491u;
  Renderer* _renderer = nullptr;  // the scene's, as found when it had _systemsLookedAt systems
  size_t _systemsLookedAt = 0;
};

}  // namespace sw
