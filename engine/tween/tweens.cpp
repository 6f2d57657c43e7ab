/*
 * Animates transforms and material colours over time with pooled tweens. The Tweens functions take
 * a slot from the scene's TweenSystem and record the start value and the goal; the Tween they
 * return can then be given an ease and a completion call. UpdateTweens advances the running slots,
 * writes values through Apply and calls back, then puts dead slots on the free list. Slots never
 * move but are reused, so code that keeps a tween for later needs a TweenHandle, whose serial
 * tells the old tween from a new one.
 */
#include "engine/tween/tweens.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"

// NOTE: tweeny's header uses the fixed-width integer types without including their header.
#include <tweeny/easing.h>
#include <cstdint>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sw {
namespace {

using E = tweeny::easing;

// Completion counts a frame that lands within this much of the end as the end, so that sixty
// 1/60 s frames finish a 1 s tween on the sixtieth and not on the sixty-first.
constexpr float kEndSlack = 1e-5f;

template <class Curve>
float Run(const Curve& curve, float t) {
  return curve.run(t, 0.0f, 1.0f);
}

// A quaternion and its negative are the same rotation, but a negative dot product means the blend
// would take the long way round; flipping the goal avoids that.
Quat ShortWay(const Quat& from, const Quat& to) {
  return glm::dot(from, to) < 0.0f ? -to : to;
}

// The cast is unchecked: it holds because every kind except Color is started with a GameObject as
// its target.
Transform& TransformOf(Object* target) {
  return static_cast<GameObject*>(target)->transform();
}

}  // namespace

// Both ends are exact whatever the curve. In between, the back and elastic curves can leave the
// range 0 to 1, so callers must not count on a clamped result.
float EaseValue(Ease ease, float t) {
  if (t <= 0.0f) {
    return 0.0f;
  }
  if (t >= 1.0f) {
    return 1.0f;
  }
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return Run(E::quadraticIn, t);
    case Ease::OutQuad:
      return Run(E::quadraticOut, t);
    case Ease::InOutQuad:
      return Run(E::quadraticInOut, t);
    case Ease::InCubic:
      return Run(E::cubicIn, t);
    case Ease::OutCubic:
      return Run(E::cubicOut, t);
    case Ease::InOutCubic:
      return Run(E::cubicInOut, t);
    case Ease::InSine:
      return Run(E::sinusoidalIn, t);
    case Ease::OutSine:
      return Run(E::sinusoidalOut, t);
    case Ease::InOutSine:
      return Run(E::sinusoidalInOut, t);
    case Ease::InBack:
      return Run(E::backIn, t);
    case Ease::OutBack:
      return Run(E::backOut, t);
    case Ease::InOutBack:
      return Run(E::backInOut, t);
    case Ease::OutElastic:
      return Run(E::elasticOut, t);
    case Ease::OutBounce:
      return Run(E::bounceOut, t);
  }
  return t;
}

Tween& Tween::OnComplete(Callback callback) {
  _onComplete = std::move(callback);
  _callbackOwner = nullptr;
  _hasCallbackOwner = false;
  return *this;
}

// The call is dropped if `owner` is gone by the time the tween ends. The separate flag is needed
// because a reference to a destroyed owner reads null, just like one never set.
Tween& Tween::OnComplete(const Object& owner, Callback callback) {
  _onComplete = std::move(callback);
  _callbackOwner = const_cast<Object*>(&owner);
  _hasCallbackOwner = true;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  _ease = ease;
  return *this;
}

void Tween::Kill() {
  // NOTE: the slot goes back to the pool in the next tween step; until then it reads inactive.
  _kind = Kind::None;
  _onComplete = nullptr;
}

TweenHandle::TweenHandle(Tween& tween)
    : _tween(&tween), _serial(tween._serial), _target(tween._target) {}

bool TweenHandle::active() const {
  // NOTE: the target goes before its scene's tween pool: while it exists, _tween points into a
  // live pool.
  return _tween != nullptr && _target.Get() != nullptr && _tween->_serial == _serial &&
         _tween->active();
}

// Killing twice, or after the tween has ended, does nothing: the serial check keeps a later tween
// in the same slot from being hit.
void TweenHandle::Kill() {
  if (active()) {
    _tween->Kill();
  }
  _tween = nullptr;
}

namespace {

TweenSystem& SystemOf(const GameObject& object) {
  return object.scene().System<TweenSystem>();
}

}  // namespace

Tween& Tweens::Move(Transform& target, const Vec3& worldPosition, float duration) {
  Tween& t = SystemOf(target.gameObject()).Start(Tween::Kind::Move, target.gameObject(), duration);
  // The start is read now, not at the first step. Two moves of one object both run, and the one
  // started later writes last.
  t._fromVec = target.position();
  t._toVec = worldPosition;
  return t;
}

Tween& Tweens::Rotate(Transform& target, const Vec3& worldEuler, float duration) {
  Tween& t =
      SystemOf(target.gameObject()).Start(Tween::Kind::Rotate, target.gameObject(), duration);
  t._fromRot = target.rotation();
  t._toRot = ShortWay(t._fromRot, math::Euler(worldEuler));
  return t;
}

Tween& Tweens::Scale(Transform& target, const Vec3& scale, float duration) {
  Tween& t = SystemOf(target.gameObject()).Start(Tween::Kind::Scale, target.gameObject(), duration);
  t._fromVec = target.localScale();
  t._toVec = scale;
  return t;
}

Tween& Tweens::Scale(Transform& target, float scale, float duration) {
  return Scale(target, Vec3(scale), duration);
}

Tween& Tweens::LookAt(Transform& target, const Vec3& worldPoint, float duration) {
  Tween& t =
      SystemOf(target.gameObject()).Start(Tween::Kind::LookAt, target.gameObject(), duration);
  t._fromRot = target.rotation();
  // The goal is fixed here, so a point that moves later is not followed. A point within about 1e-6
  // units gives no direction: the rotation is then kept, yet the tween still runs its time and
  // completes.
  const Vec3 towards = worldPoint - target.position();
  t._toRot = glm::dot(towards, towards) > 1e-12f ? ShortWay(t._fromRot, math::LookRotation(towards))
                                                 : t._fromRot;
  return t;
}

Tween& Tweens::PunchScale(Transform& target, const Vec3& punch, float duration, int vibrato,
                          float elasticity) {
  Tween& t =
      SystemOf(target.gameObject()).Start(Tween::Kind::PunchScale, target.gameObject(), duration);
  t._fromVec = target.localScale();
  // For a punch this is an offset added to the starting scale, not a scale to end at.
  t._toVec = punch;
  t._vibrato = std::max(1, vibrato);
  t._elasticity = math::Clamp01(elasticity);
  return t;
}

Tween& Tweens::Color(MeshRenderer& target, const sw::Color& color, float duration) {
  // The target is the renderer itself, not its game object, so KillAll on the object leaves colour
  // tweens running.
  Tween& t = SystemOf(target.gameObject()).Start(Tween::Kind::Color, target, duration);
  t._fromColor = target.material().color;
  t._toColor = color;
  return t;
}

// The two casts only serve to find the scene; an object of neither type, or a scene without a
// tween system, gives 0.
int Tweens::KillAll(const Object& target) {
  int killed = 0;
  if (const auto* object = dynamic_cast<const GameObject*>(&target)) {
    if (auto* system = object->scene().FindSystem<TweenSystem>()) {
      killed = system->KillAll(target);
    }
  } else if (const auto* component = dynamic_cast<const Component*>(&target)) {
    if (auto* system = component->scene().FindSystem<TweenSystem>()) {
      killed = system->KillAll(target);
    }
  }
  return killed;
}

int Tweens::KillAll(const Transform& target) {
  return KillAll(target.gameObject());
}

TweenSystem::TweenSystem(Scene& scene) : SceneSystem(scene) {}

TweenSystem::~TweenSystem() = default;

void TweenSystem::AddChunk() {
  _chunks.push_back(std::make_unique<Tween[]>(kChunkSize));
  Tween* chunk = _chunks.back().get();
  const size_t room = _chunks.size() * kChunkSize;
  // Room for every tween of the pool in both lists: a release or a start never grows them.
  _free.reserve(room);
  _running.reserve(room);
  // Filled backwards because Start takes from the back: the chunk's first slot is handed out
  // first.
  for (int i = kChunkSize - 1; i >= 0; --i) {
    _free.push_back(&chunk[i]);
  }
}

// Counts the whole pool, slots in use included, and rounds up to full chunks.
void TweenSystem::Reserve(int count) {
  while (static_cast<int>(_chunks.size()) * kChunkSize < count) {
    AddChunk();
  }
}

// Each field a former tween could have left behind and that matters to every kind is reset here;
// the start and goal values are left to the caller.
Tween& TweenSystem::Start(Tween::Kind kind, Object& target, float duration) {
  if (_free.empty()) {
    AddChunk();
  }
  Tween* tween = _free.back();
  _free.pop_back();
  tween->_kind = kind;
  tween->_target = &target;
  tween->_callbackOwner = nullptr;
  tween->_hasCallbackOwner = false;
  tween->_onComplete = nullptr;
  tween->_ease = Ease::OutQuad;
  tween->_duration = std::max(0.0f, duration);
  tween->_elapsed = 0.0f;
  _running.push_back(tween);
  return *tween;
}

int TweenSystem::activeCount() const {
  return static_cast<int>(
      std::count_if(_running.begin(), _running.end(), [](Tween* t) { return t->active(); }));
}

// Slots are only marked and stay in _running, so a completion call may use this while UpdateTweens
// walks the list.
int TweenSystem::KillAll(const Object& target) {
  int killed = 0;
  for (Tween* tween : _running) {
    if (tween->active() && tween->_target.Get() == &target) {
      tween->Kill();
      ++killed;
    }
  }
  return killed;
}

void TweenSystem::Release(Tween& tween) {
  tween._kind = Tween::Kind::None;
  tween._onComplete = nullptr;
  tween._target = nullptr;
  tween._callbackOwner = nullptr;
  // Makes handles to the finished tween read inactive, even once the slot is used again.
  ++tween._serial;
  _free.push_back(&tween);
}

// The target must be alive, which UpdateTweens checks first. Example: a Move from x = 0 to 10 with
// OutQuad at fraction 0.2 has e = 0.36 and lands on x = 3.6.
void TweenSystem::Apply(Tween& tween, float fraction) {
  Object* target = tween._target.Get();
  const float e = EaseValue(tween._ease, fraction);
  switch (tween._kind) {
    case Tween::Kind::Move:
      TransformOf(target).SetPosition(tween._fromVec + (tween._toVec - tween._fromVec) * e);
      break;
    case Tween::Kind::Rotate:
    case Tween::Kind::LookAt:
      TransformOf(target).SetRotation(
          fraction >= 1.0f ? tween._toRot : math::Slerp(tween._fromRot, tween._toRot, e));
      break;
    case Tween::Kind::Scale:
      TransformOf(target).SetLocalScale(tween._fromVec + (tween._toVec - tween._fromVec) * e);
      break;
    case Tween::Kind::PunchScale: {
      // NOTE: the punch ignores the ease: its shape is the swing itself, damped to nothing.
      Vec3 scale = tween._fromVec;
      if (fraction < 1.0f) {
        // `_vibrato` counts half swings. With 2 and elasticity 0.5, fraction 0.25 adds 0.75 of the
        // punch, and fraction 0.75 takes off 0.125 of it (1 * 0.5 * 0.25). Elasticity 0 removes
        // the inward swings.
        float swing = std::sin(math::kPi * static_cast<float>(tween._vibrato) * fraction);
        if (swing < 0.0f) {
          swing *= tween._elasticity;
        }
        scale += tween._toVec * (swing * (1.0f - fraction));
      }
      TransformOf(target).SetLocalScale(scale);
      break;
    }
    case Tween::Kind::Color: {
      auto* renderer = static_cast<MeshRenderer*>(static_cast<Component*>(target));
      const sw::Color& a = tween._fromColor;
      const sw::Color& b = tween._toColor;
      renderer->material().color = {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e,
                                    a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
      break;
    }
    case Tween::Kind::None:
      break;
  }
}

void TweenSystem::UpdateTweens(float dt) {
  // Killed slots also wait here until time moves again.
  if (dt <= 0.0f) {
    return;  // time stands still: nothing moves, nothing completes
  }
  // NOTE: tweens started by a completion call during this step begin in the next one.
  const size_t count = _running.size();
  for (size_t i = 0; i < count; ++i) {
    Tween& tween = *_running[i];
    if (!tween.active()) {
      continue;
    }
    if (!tween._target) {
      tween.Kill();  // its object is gone: dropped without a call
      continue;
    }
    tween._elapsed += dt;
    // A duration of 0 is done on its first step, so the division below never sees it.
    const bool done = tween._elapsed >= tween._duration - kEndSlack;
    const float fraction = done ? 1.0f : tween._elapsed / tween._duration;
    Apply(tween, fraction);
    if (!done) {
      continue;
    }
    // The call is moved out and the slot marked dead beforehand, so the callback may kill this
    // tween or start others without destroying itself. The slot is not free yet, so none of those
    // can take it.
    Tween::Callback call = std::move(tween._onComplete);
    const bool ownerGone = tween._hasCallbackOwner && !tween._callbackOwner;
    tween._kind = Tween::Kind::None;
    tween._onComplete = nullptr;
    if (call && !ownerGone) {
      call();
    }
  }
  // Finished and killed slots go back to the pool; the running order is kept.
  size_t kept = 0;
  // Runs over the full list, not `count`, to keep tweens the callbacks added. `kept` never passes
  // i, so no unread entry is overwritten.
  for (size_t i = 0; i < _running.size(); ++i) {
    Tween* tween = _running[i];
    if (tween->active()) {
      _running[kept++] = tween;
    } else {
      Release(*tween);
    }
  }
  _running.resize(kept);
}

}  // namespace sw
