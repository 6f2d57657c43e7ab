#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/inline_function.h"
#include "engine/core/object.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"

namespace sw {

class Transform;
class MeshRenderer;
class Scene;

// Easing curves. OutQuad is the default of every tween.
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  OutElastic,
  OutBounce,
};

// The eased fraction of `t` in [0, 1]; exact 0 at 0 and exact 1 at 1.
float EaseValue(Ease ease, float t);

// One running tween: a value of one target driven from its start to its end over a duration of
// scaled game time. Tweens live in the scene's TweenSystem pool; a Tween& is valid to configure
// right after it was started. Keep a TweenHandle to stop it later.
class Tween {
 public:
  enum class Kind { None, Move, Rotate, Scale, LookAt, PunchScale, Color };
  // Kept inside the tween when it fits (a lambda of a few captures): a callback allocates
  // nothing.
  using Callback = InlineFunction<void(), 48>;

  // Called once when the tween reaches its end; never when it is killed or its target is gone.
  Tween& OnComplete(Callback callback);
  // Same, but the call is dropped when `owner` (a component, usually) is destroyed first.
  Tween& OnComplete(const Object& owner, Callback callback);
  Tween& SetEase(Ease ease);
  // Stops the tween where it stands, without the completion call.
  void Kill();

  bool active() const { return _kind != Kind::None; }
  Kind kind() const { return _kind; }
  float duration() const { return _duration; }
  float elapsed() const { return _elapsed; }

 private:
  friend class TweenSystem;
  friend class TweenHandle;
  friend class Tweens;

  Kind _kind = Kind::None;
  uint32_t _serial = 0;  // grows each time the slot is reused; handles compare against it
  Ref<Object> _target;   // the game object whose transform is driven, or the renderer
  Ref<Object> _callbackOwner;
  bool _hasCallbackOwner = false;
  Callback _onComplete;
  Ease _ease = Ease::OutQuad;
  float _duration = 0.0f;
  float _elapsed = 0.0f;
  Vec3 _fromVec{0.0f};
  Vec3 _toVec{0.0f};
  Quat _fromRot{1.0f, 0.0f, 0.0f, 0.0f};
  Quat _toRot{1.0f, 0.0f, 0.0f, 0.0f};
  Color _fromColor{};
  Color _toColor{};
  int _vibrato = 10;
  float _elasticity = 1.0f;
};

// A weak reference to a tween, safe to keep: it reads as inactive once the tween ended, was
// killed, its slot went to another tween, or its target (and with it the scene and the pool the
// tween lived in) is gone. It is checked like a Ref<T>: the pool is only looked at while the
// target still exists.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tween& tween);  // NOLINT: made from the Tween& the starters return

  bool active() const;
  void Kill();

 private:
  Tween* _tween = nullptr;
  uint32_t _serial = 0;
  Ref<Object> _target;  // alive while the tween's pool is
};

// The starters. Each begins at once from the target's current value, advances with scaled game
// time in the tween step of the frame, and is bound to the target's object: when that is
// destroyed the tween is dropped and its callback is never called. Several tweens may drive one
// target side by side; each writes only its own value. A duration of 0 or less lands at the end
// in the next tween step.
class Tweens {
 public:
  // To a world position.
  static Tween& Move(Transform& target, const Vec3& worldPosition, float duration);
  // To world Euler angles in degrees, the short way round.
  static Tween& Rotate(Transform& target, const Vec3& worldEuler, float duration);
  // To a local scale.
  static Tween& Scale(Transform& target, const Vec3& scale, float duration);
  static Tween& Scale(Transform& target, float scale, float duration);
  // Turns the target's forward towards a world point (up stays world up).
  static Tween& LookAt(Transform& target, const Vec3& worldPoint, float duration);
  // Shakes the local scale by up to `punch` around the start scale, `vibrato` swings over the
  // duration, each swing back past the start by `elasticity` (0..1) of the last; ends exactly on
  // the start scale.
  static Tween& PunchScale(Transform& target, const Vec3& punch, float duration, int vibrato = 10,
                           float elasticity = 1.0f);
  // The renderer's own material colour (MeshRenderer::material()).
  static Tween& Color(MeshRenderer& target, const sw::Color& color, float duration);

  // Kills every tween that drives `target`'s transform (or `target` itself, a renderer), without
  // callbacks. Returns how many were killed.
  static int KillAll(const Object& target);
  static int KillAll(const Transform& target);
};

// The pool of tweens of one scene, advanced in the frame's tween step. Slots are reused, so
// steady play does not allocate.
class TweenSystem : public SceneSystem {
 public:
  explicit TweenSystem(Scene& scene);
  ~TweenSystem() override;

  void UpdateTweens(float dt) override;

  Tween& Start(Tween::Kind kind, Object& target, float duration);
  int KillAll(const Object& target);
  // Makes room for `count` tweens running at once, so that starting them allocates nothing.
  void Reserve(int count);
  // Tweens running now (killed and finished ones no longer count).
  int activeCount() const;

 private:
  void Apply(Tween& tween, float fraction);
  void Release(Tween& tween);
  void AddChunk();

  static constexpr int kChunkSize = 64;
  // Chunks never move, so a Tween& stays valid while the pool grows.
  std::vector<std::unique_ptr<Tween[]>> _chunks;
  std::vector<Tween*> _free;
  std::vector<Tween*> _running;
};

}  // namespace sw
