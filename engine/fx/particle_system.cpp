/*
 * Throws, ages, moves and draws the particles of an effect. FxSystem::Animate calls Step and then
 * Draw on each system that is playing. Step throws and ages particles but only notes the movement
 * as owed; Fly works it off when Draw needs positions or the table of owed steps is full.
 * SetEffect sizes the particle pool and the emitter states, so it must run before Play, and Emit
 * stays within that pool. Particles refer to their emitter and colour by index, which ties them to
 * the current effect.
 */
#include "engine/fx/particle_system.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/fields/asset_cache.h"
#include "engine/fields/component_fields.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sw {
namespace {

// The constant exists for its initializer, which registers the fields while statics are being set
// up.
const bool kRegistered = [] {
  Fields<ParticleSystem>("ParticleSystem")
      .Field("effect", &ParticleSystem::effect)
      .Field("playOnAwake", &ParticleSystem::playOnAwake);
  return true;
}();

}  // namespace

// A copy shares the loaded description but not the flying particles, clocks or random state; Awake
// sets those up for it.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      effect(other.effect),
      playOnAwake(other.playOnAwake),
      _effect(other._effect) {}

void ParticleSystem::Awake() {
  FxSystem& fx = scene().System<FxSystem>();
  fx.Woke();
  _random = fx.NextSeed();
  // A description that is already there, from a copy or an earlier Prepare, still goes through
  // SetEffect, because the pool and the emitter states have to be sized.
  if (!_effect && !effect.empty()) {
    Prepare();
  } else {
    SetEffect(_effect);
  }
}

// Does nothing once a description is held. A failed load is logged and leaves none, so Play and
// Step do nothing and a later call tries again.
void ParticleSystem::Prepare() {
  if (_effect || effect.empty()) {
    return;
  }
  std::string error;
  auto loaded = scene().System<AssetCache>().Load<ParticleEffect>(effect, &error);
  if (!loaded) {
    Log::Error("ParticleSystem on " + gameObject().name + ": " + error);
  }
  SetEffect(std::move(loaded));
}

void ParticleSystem::OnEnable() {
  scene().System<FxSystem>().Add(*this);
  if (playOnAwake) {
    Play();
  }
}

void ParticleSystem::OnDestroy() {
  if (auto* system = scene().FindSystem<FxSystem>()) {
    system->Gone();
  }
}

void ParticleSystem::OnDisable() {
  if (auto* system = scene().FindSystem<FxSystem>()) {
    system->Remove(*this);
  }
  Clear();
}

// Old particles must go first, since their indices point into the previous effect. Emission is off
// afterwards until Play is called.
void ParticleSystem::SetEffect(std::shared_ptr<const ParticleEffect> description) {
  _effect = std::move(description);
  _particles.clear();
  _owedRuns = 0;
  _steps = 0;
  _emitters.clear();
  _emitting = false;
  if (!_effect) {
    return;
  }
  int capacity = 0;
  for (const auto& e : _effect->emitters()) {
    capacity += e.Capacity();
  }
  // Room for a replay while the previous play's particles still fly.
  _particles.reserve(static_cast<size_t>(capacity) * 2);
  // Draw gathers at most one matrix per particle, so equal room here spares it from allocating.
  _models.reserve(static_cast<size_t>(capacity) * 2);
  _emitters.resize(_effect->emitters().size());
}

// Restarts the clock and every emitter but leaves flying particles alone, so plays can overlap.
// The facing is fixed here: turning the object or camera later does not turn the throw of a
// world-space effect.
void ParticleSystem::Play() {
  if (!_effect) {
    return;
  }
  _time = 0.0f;
  _emitting = true;
  const Camera* camera = Camera::main(scene());
  for (size_t i = 0; i < _emitters.size(); ++i) {
    const auto& e = _effect->emitters()[i];
    EmitterState& state = _emitters[i];
    state.burstDone = false;
    state.streamDue = 0.0f;
    state.nextPoint = 0;
    state.faceRotation = Quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (e.faceCamera && camera != nullptr) {
      // The points' frame has the viewer at -z: turn its +z away from the camera.
      const Vec3 away = transform().position() - camera->transform().position();
      state.faceRotation = math::LookRotation(away);
      // Draw applies the object's rotation to local particles, so its inverse is put in here to
      // cancel it.
      if (_effect->localSpace()) {
        state.faceRotation = glm::inverse(transform().rotation()) * state.faceRotation;
      }
    } else if (!_effect->localSpace()) {
      state.faceRotation = transform().rotation();
    }
  }
}

// Ends the throwing only; particles already in the air live out their lives.
void ParticleSystem::Stop() {
  _emitting = false;
  for (EmitterState& state : _emitters) {
    state.burstDone = true;
  }
}

void ParticleSystem::Clear() {
  Stop();
  _particles.clear();
  _owedRuns = 0;
  _steps = 0;
}

Vec3 ParticleSystem::WorldPosition(const Particle& particle) const {
  return _effect && _effect->localSpace() ? transform().TransformPoint(particle.position)
                                          : particle.position;
}

float ParticleSystem::CurrentSize(const Particle& particle) const {
  const auto& e = _effect->emitters()[static_cast<size_t>(particle.emitter)];
  return particle.size * e.SizeAt(particle.age / particle.life);
}

// The state must not be zero, or it would stay zero for good; NextSeed sees to that. The top 24
// bits fit a float exactly, so the result is at least 0 and always below 1.
float ParticleSystem::Random01() {
  // xorshift32: small, fast and ours.
  _random ^= _random << 13;
  _random ^= _random >> 17;
  _random ^= _random << 5;
  return static_cast<float>(_random >> 8) * (1.0f / 16777216.0f);
}

// Picks evenly over the cap of a sphere around a unit axis, by drawing the cosine evenly rather
// than the angle. With a spread of 180, cosMax is -1 and a draw of 0.25 gives cosine 0.5, which is
// 60 degrees off the axis.
Vec3 ParticleSystem::RandomDirection(const Vec3& axis, float spreadDegrees) {
  const float cosMax = std::cos(spreadDegrees * math::kDeg2Rad);
  const float cosTheta = 1.0f - Random01() * (1.0f - cosMax);
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = Random01() * 2.0f * math::kPi;
  // The helper must not be nearly parallel to the axis, or the cross product would be close to
  // zero and could not be normalized.
  const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 u = glm::normalize(glm::cross(axis, helper));
  const Vec3 v = glm::cross(axis, u);
  return axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
}

void ParticleSystem::Emit(int emitterIndex, int n) {
  const auto& e = _effect->emitters()[static_cast<size_t>(emitterIndex)];
  EmitterState& state = _emitters[static_cast<size_t>(emitterIndex)];
  const bool local = _effect->localSpace();
  // World-space particles take the object's position once, at launch. Local ones start around zero
  // and get the object's matrix in Draw.
  const Vec3 origin = local ? Vec3(0.0f) : transform().position();
  for (int i = 0; i < n; ++i) {
    if (_particles.size() == _particles.capacity()) {
      return;  // every slot is flying: the pool never grows during play
    }
    Particle p;
    Vec3 start = e.offset + e.drift * _time;
    if (!e.points.empty()) {
      start += e.points[static_cast<size_t>(state.nextPoint)];
      // A burst takes every point once and so wraps back to where it began; the stream then
      // carries on from there.
      state.nextPoint = (state.nextPoint + 1) % static_cast<int>(e.points.size());
    } else if (e.ring) {
      const float a = Random01() * 2.0f * math::kPi;
      start += Vec3(std::cos(a), 0.0f, std::sin(a)) * e.radius;
    } else if (e.radius > 0.0f) {
      // One draw per statement: the order of draws within an expression is the compiler's.
      const Vec3 direction = RandomDirection(Vec3(0, 1, 0), 180.0f);
      // The cube root spreads the starts evenly through the volume: a draw of 0.125 gives half the
      // radius, and that inner ball holds an eighth of the volume.
      start += direction * (e.radius * std::cbrt(Random01()));
    }
    Vec3 axis = e.direction;
    const Vec3 outwards = start - e.offset;
    if (e.radial && glm::dot(outwards, outwards) > 1e-12f) {
      // With outwards along x and a direction y of 1, the sum is (1, 1, 0), a throw 45 degrees
      // upwards. A start right at the offset has no outward way and keeps the plain direction.
      axis = glm::normalize(glm::normalize(outwards) + Vec3(0.0f, e.direction.y, 0.0f));
    }
    p.position = origin + state.faceRotation * start;
    const Vec3 heading = RandomDirection(axis, e.spread);
    p.velocity = state.faceRotation * heading * RandomIn(e.speed);
    p.life = RandomIn(e.lifetime);
    p.size = RandomIn(e.size);
    p.emitter = emitterIndex;
    p.movedTo = _steps;  // it flies from this step on
    // The product can round up to the list's size, so the index is held at the last colour.
    p.color = std::min(static_cast<int>(Random01() * static_cast<float>(e.colors.size())),
                       static_cast<int>(e.colors.size()) - 1);
    p.spinSpeed = RandomIn(e.spin);
    if (e.spin.max > 0.0f) {
      p.spinAxis = RandomDirection(Vec3(0, 1, 0), 180.0f);
      const float angle = Random01() * 2.0f * math::kPi;
      p.rotation = glm::angleAxis(angle, RandomDirection({1, 0, 0}, 180));
    } else {
      p.rotation = state.faceRotation * e.rotation;
    }
    _particles.push_back(p);
  }
}

void ParticleSystem::Step(float dt) {
  if (!_effect || dt <= 0.0f) {
    return;  // time stands still: so do the particles
  }
  if (!_emitting && _particles.empty()) {
    return;  // nothing to throw and nothing flying; the next Play starts its own clock
  }
  _time += dt;
  if (_emitting) {
    bool still = false;
    for (size_t i = 0; i < _emitters.size(); ++i) {
      const auto& e = _effect->emitters()[i];
      EmitterState& state = _emitters[i];
      if (_time < e.delay) {
        // An emitter still waiting for its delay keeps the play going, even when the others are
        // done.
        still = true;
        continue;
      }
      if (!state.burstDone) {
        state.burstDone = true;
        Emit(static_cast<int>(i), e.points.empty() ? e.count : static_cast<int>(e.points.size()));
      }
      // The start of the step is compared, so a step that crosses the end of the stream still
      // counts for the part inside it.
      if (e.rate > 0.0f && _time - dt < e.delay + e.duration) {
        const float streamed =
            std::min(_time, e.delay + e.duration) - std::max(_time - dt, e.delay);
        // The fraction left over is carried to the next step. With rate 20, duration 1, no delay
        // and a 0.25 step ending at 1.125, the overlap is 0.125 seconds and adds 2.5: two are
        // thrown and 0.5 stays due.
        state.streamDue += e.rate * std::max(0.0f, streamed);
        const int n = static_cast<int>(state.streamDue);
        state.streamDue -= static_cast<float>(n);
        Emit(static_cast<int>(i), n);
      }
      still = still || _time < e.delay + e.duration;
    }
    _emitting = still;
  }

  Vec3 down(0.0f, -1.0f, 0.0f);
  // Local particles move in the object's frame, so world down is turned into it. It is noted with
  // each step because the object may turn between steps.
  if (_effect->localSpace()) {
    down = glm::inverse(transform().rotation()) * down;
  }
  // Comes after the throwing, so new particles fly and age through this step too.
  OweStep(dt, down);
  for (size_t i = 0; i < _particles.size();) {
    Particle& p = _particles[i];
    p.age += dt;
    if (p.age >= p.life) {
      p = _particles.back();  // order does not matter: swap the last one in
      _particles.pop_back();
      // The index stays put, so the particle swapped in is checked as well.
      continue;
    }
    ++i;
  }
  if (_particles.empty()) {
    _owedRuns = 0;  // nobody is owed a flight: the count starts again
    _steps = 0;
  }
}

// Joins equal steps into one run: five steps with the same dt and down make one entry with count
// 5. Comparing bits joins only steps that Fly would compute identically.
void ParticleSystem::OweStep(float dt, const Vec3& down) {
  const auto same = [](float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  if (_owedRuns > 0) {
    OwedSteps& last = _owed[_owedRuns - 1];
    if (same(last.dt, dt) && same(last.down.x, down.x) && same(last.down.y, down.y) &&
        same(last.down.z, down.z)) {
      ++last.count;
      ++_steps;
      return;
    }
  }
  // Fly empties the table while _steps keeps counting, so the new run starts just where every
  // particle now stands.
  if (_owedRuns == _owed.size()) {
    Fly();
  }
  _owed[_owedRuns++] = {dt, down, _steps, 1};
  ++_steps;
}

void ParticleSystem::Fly() const {
  if (_owedRuns == 0) {
    return;
  }
  const uint32_t now = _owed[_owedRuns - 1].first + _owed[_owedRuns - 1].count;
  for (Particle& p : _particles) {
    const auto& e = _effect->emitters()[static_cast<size_t>(p.emitter)];
    for (size_t r = 0; r < _owedRuns; ++r) {
      const OwedSteps& run = _owed[r];
      const float dt = run.dt;
      // A particle skips the steps before its launch: in a run starting at 10 with count 4, one
      // thrown at step 12 flies steps 12 and 13.
      for (uint32_t step = std::max(run.first, p.movedTo); step < run.first + run.count; ++step) {
        p.velocity += run.down * (e.gravity * dt);
        if (e.drag > 0.0f) {
          // Held at zero so that strong drag stops a particle instead of reversing it: drag 20
          // with dt 0.1 would give a factor of -1.
          p.velocity *= std::max(0.0f, 1.0f - e.drag * dt);
        }
        p.position += p.velocity * dt;
        if (p.spinSpeed != 0.0f) {
          // The turn for one step is kept and rebuilt only when dt changes, which saves the
          // trigonometry on equal steps.
          if (p.spinStepTime != dt) {
            p.spinStep = glm::angleAxis(p.spinSpeed * math::kDeg2Rad * dt, p.spinAxis);
            p.spinStepTime = dt;
          }
          p.rotation = p.spinStep * p.rotation;
        }
      }
    }
    p.movedTo = now;
  }
  _owedRuns = 0;
}

void ParticleSystem::Draw(Renderer& renderer) {
  if (!_effect || _particles.empty()) {
    return;
  }
  // The matrices below need current positions, so the owed steps are worked off first.
  Fly();
  const bool local = _effect->localSpace();
  const Mat4 objectToWorld = local ? transform().localToWorld() : Mat4(1.0f);
  const auto& emitters = _effect->emitters();
  for (size_t ei = 0; ei < emitters.size(); ++ei) {
    const auto& e = emitters[ei];
    for (size_t ci = 0; ci < e.colors.size(); ++ci) {
      // One instanced call takes one shape and one material, so the particles are gathered anew
      // for each pair of emitter and colour.
      _models.clear();
      for (const Particle& p : _particles) {
        if (p.emitter != static_cast<int>(ei) || p.color != static_cast<int>(ci)) {
          continue;
        }
        const Mat4 model = math::Compose(p.position, p.rotation, e.scale * CurrentSize(p));
        _models.push_back(local ? objectToWorld * model : model);
      }
      if (!_models.empty()) {
        renderer.DrawInstanced(e.shape, *e.colors[ci], _models.data(),
                               static_cast<int>(_models.size()));
      }
    }
  }
}

uint32_t FxSystem::NextSeed() {
  _seed = _seed * 1664525u + 1013904223u;
  // The low bit is set on the returned value alone, because Random01 cannot start from zero; the
  // running seed keeps its own sequence.
  return _seed | 1u;
}

void FxSystem::Add(ParticleSystem& system) {
  _systems.push_back(&system);
}

void FxSystem::Woke() {
  ++_woken;
  // With room to spare: the few woken in play (the result's effects) then find it.
  constexpr size_t kSpare = 8;
  // Starting from no capacity, the first to wake asks for 17 places, and the next request comes
  // with the tenth, which asks for 26.
  if (_systems.capacity() < _woken + kSpare) {
    _systems.reserve(_woken + 2 * kSpare);
  }
}

void FxSystem::Gone() {
  if (_woken > 0) {
    --_woken;
  }
}

void FxSystem::Remove(ParticleSystem& system) {
  // A system that is not listed is ignored. The last entry fills the gap, so the order is not
  // kept.
  auto found = std::find(_systems.begin(), _systems.end(), &system);
  if (found != _systems.end()) {
    *found = _systems.back();
    _systems.pop_back();
  }
}

void FxSystem::Animate(float dt) {
  // Headless there is no renderer, and finding that out compares the type's name with every
  // system's: once per system added is enough.
  if (_systemsLookedAt != scene().systemCount()) {
    _systemsLookedAt = scene().systemCount();
    _renderer = scene().FindSystem<Renderer>();
  }
  Renderer* renderer = _renderer;
  for (const Ref<ParticleSystem>& ref : _systems) {
    ParticleSystem* system = ref.Get();
    // Most are done with their play and wait for the next: they have nothing to step or draw.
    if (system != nullptr && system->isPlaying()) {
      // Stepping first makes the draw show this frame. Without a renderer the steps stay owed
      // until the table fills or no particles are left.
      system->Step(dt);
      if (renderer != nullptr) {
        system->Draw(*renderer);
      }
    }
  }
}

}  // namespace sw
