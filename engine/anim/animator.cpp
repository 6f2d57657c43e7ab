#include "engine/anim/animator.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/fields/asset_cache.h"
#include "engine/fields/component_fields.h"

#include <algorithm>

namespace sw {
namespace {

const bool kRegistered = [] {
  Fields<Animator>("Animator").Field("controller", &Animator::controller);
  return true;
}();

Transform* FindJoint(Transform& root, const std::string& name) {
  if (root.gameObject().name == name) {
    return &root;
  }
  for (int i = 0; i < root.childCount(); ++i) {
    if (Transform* found = FindJoint(*root.GetChild(i), name)) {
      return found;
    }
  }
  return nullptr;
}

JointPose Mix(const JointPose& a, const JointPose& b, float w) {
  return {a.offset + (b.offset - a.offset) * w, math::Nlerp(a.rotation, b.rotation, w)};
}

}  // namespace

Animator::Animator(const Animator& other)
    : Component(other), controller(other.controller), _asset(other._asset) {}

void Animator::Awake() {
  if (!_asset && !controller.empty()) {
    std::string error;
    _asset = scene().System<AssetCache>().Load<AnimatorController>(controller, &error);
    if (!_asset) {
      Log::Error("Animator on " + gameObject().name + ": " + error);
    }
  }
  SetController(_asset);
}

void Animator::OnEnable() {
  scene().System<AnimatorSystem>().Add(*this);
}

void Animator::OnDisable() {
  // The joints keep the last pose, as though it had been written at its step.
  WritePose();
  if (auto* system = scene().FindSystem<AnimatorSystem>()) {
    system->Remove(*this);
  }
}

void Animator::OnDestroy() {
  ForgetOwedPose();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> asset) {
  WritePose();
  _asset = std::move(asset);
  _values.clear();
  _state = -1;
  _stateTime = 0.0f;
  _fadeDuration = 0.0f;
  if (!_asset) {
    _bound.clear();
    return;
  }
  for (const auto& p : _asset->parameters()) {
    _values.push_back(p.type == AnimatorController::ParameterType::Trigger ? 0.0f : p.defaultValue);
  }
  Rebind();
  _state = _asset->defaultState();
}

void Animator::Rebind() {
  WritePose();
  _bound.clear();
  if (!_asset) {
    return;
  }
  for (const std::string& name : _asset->joints()) {
    Bound bound;
    bound.joint = FindJoint(transform(), name);
    if (bound.joint != nullptr) {
      bound.restPosition = bound.joint->localPosition();
      bound.restRotation = bound.joint->localRotation();
    }
    _bound.push_back(bound);
  }
  _pose.assign(_bound.size(), JointPose{});
  _fadeFrom.assign(_bound.size(), JointPose{});
}

void Animator::WarnMissing(int id) const {
  if (!_warned) {
    _warned = true;
    Log::Warning("Animator on " + gameObject().name + ": no parameter or state with id " +
                 std::to_string(id));
  }
}

void Animator::Play(int stateId) {
  if (!_asset) {
    return;
  }
  const int state = _asset->FindState(stateId);
  if (state < 0) {
    WarnMissing(stateId);
    return;
  }
  if (state == _state) {
    return;
  }
  WritePose();  // a fade starts from the pose shown
  Enter(state, _asset->states()[static_cast<size_t>(state)].playFade);
}

void Animator::SetFloat(int id, float value) {
  const int p = _asset ? _asset->FindParameter(id) : -1;
  if (p < 0) {
    WarnMissing(id);
    return;
  }
  _values[static_cast<size_t>(p)] = value;
}

void Animator::SetTrigger(int id) {
  SetFloat(id, 1.0f);
}

float Animator::GetFloat(int id) const {
  const int p = _asset ? _asset->FindParameter(id) : -1;
  return p < 0 ? 0.0f : _values[static_cast<size_t>(p)];
}

bool Animator::GetBool(int id) const {
  return GetFloat(id) != 0.0f;
}

int Animator::currentStateHash() const {
  return _state < 0 ? 0 : _asset->states()[static_cast<size_t>(_state)].id;
}

std::string_view Animator::currentStateName() const {
  return _state < 0 ? std::string_view() : _asset->states()[static_cast<size_t>(_state)].name;
}

float Animator::normalizedTime() const {
  if (_state < 0) {
    return 0.0f;
  }
  const float length = _asset->StateLength(_state, _values);
  return length > 0.0f ? _stateTime / length : 0.0f;
}

void Animator::Enter(int state, float fade) {
  if (fade > 0.0f) {
    _fadeFrom = _pose;  // same size: no allocation
    _fadeDuration = fade;
    _fadeTime = 0.0f;
  } else {
    _fadeDuration = 0.0f;
  }
  // The legs under a chop run on from where they were, and on again after it.
  const auto& states = _asset->states();
  const int under = states[static_cast<size_t>(state)].under;
  const int previousUnder = _state < 0 ? -1 : states[static_cast<size_t>(_state)].under;
  float time = 0.0f;
  if (under >= 0) {
    _underTime = under == _state ? _stateTime : (under == previousUnder ? _underTime : 0.0f);
  } else if (state == previousUnder) {
    time = _underTime;
  }
  _state = state;
  _stateTime = time;
}

bool Animator::Passes(const AnimatorController::Transition& t) const {
  if (t.exitTime >= 0.0f && normalizedTime() < t.exitTime) {
    return false;
  }
  for (const auto& c : t.conditions) {
    const float v = _values[static_cast<size_t>(c.parameter)];
    switch (c.mode) {
      case AnimatorController::ConditionMode::Greater:
        if (!(v > c.threshold)) {
          return false;
        }
        break;
      case AnimatorController::ConditionMode::Less:
        if (!(v < c.threshold)) {
          return false;
        }
        break;
      case AnimatorController::ConditionMode::If:
        if (v == 0.0f) {
          return false;
        }
        break;
      case AnimatorController::ConditionMode::IfNot:
        if (v != 0.0f) {
          return false;
        }
        break;
    }
  }
  return true;
}

void Animator::Step(float dt) {
  if (!_asset || _state < 0 || dt <= 0.0f) {
    return;  // time stands still: the pose holds
  }
  const auto& current = _asset->states()[static_cast<size_t>(_state)];
  _stateTime += dt * current.speed;
  if (current.under >= 0) {
    _underTime += dt * _asset->states()[static_cast<size_t>(current.under)].speed;
  }
  if (_fadeDuration > 0.0f) {
    _fadeTime += dt;
    if (_fadeTime >= _fadeDuration) {
      _fadeDuration = 0.0f;
    }
  }

  // At most one transition a step: "Any" transitions first, then the current state's.
  const AnimatorController::Transition* fired = nullptr;
  const auto& transitions = _asset->transitions();
  for (int index : _asset->TransitionsFrom(_state)) {
    const auto& t = transitions[static_cast<size_t>(index)];
    if (Passes(t)) {
      fired = &t;
      break;
    }
  }
  if (fired != nullptr) {
    WritePose();  // the pose the fade starts from
    for (const auto& c : fired->conditions) {
      const auto& p = _asset->parameters()[static_cast<size_t>(c.parameter)];
      if (p.type == AnimatorController::ParameterType::Trigger) {
        _values[static_cast<size_t>(c.parameter)] = 0.0f;
      }
    }
    Enter(fired->to, fired->duration);
  }

  // The pose is owed: the joints count as changed now and take it when first needed.
  _owed = {_state, _stateTime, _underTime, _fadeDuration, _fadeTime};
  _owedValues = _values;  // same size: no allocation
  _owesPose = true;
  _mixed = false;
  _jointsWritten = 0;
  for (size_t i = 0; i < _bound.size(); ++i) {
    Bound& b = _bound[i];
    b.posed = false;
    if (b.joint != nullptr) {
      b.joint->OwePose(this, static_cast<int>(i));
    }
  }
}

void Animator::ForgetOwedPose() {
  if (!_owesPose) {
    return;
  }
  _owesPose = false;
  for (Bound& b : _bound) {
    // A joint another animator stepped later waits for that one's pose, as its write came last.
    b.write = b.joint != nullptr && b.joint->poseSource() == this;
    if (b.write) {
      b.joint->OwePose(nullptr);
    }
  }
}

void Animator::WritePose() {
  if (!_owesPose) {
    return;
  }
  ForgetOwedPose();  // first, so that the writes below do not ask again
  // Every joint's share, written or not: a fade starting now starts from all of it.
  for (size_t i = 0; i < _bound.size(); ++i) {
    PoseJoint(i);
  }
  for (size_t i = 0; i < _bound.size(); ++i) {
    const Bound& b = _bound[i];
    if (b.write) {
      b.joint->SetLocalPositionAndRotation(b.restPosition + _pose[i].offset,
                                           b.restRotation * _pose[i].rotation);
    }
  }
}

void Animator::WriteJointPose(int slot) {
  // A reader of one chain of joints (the carried stack under the spine) takes only those; one
  // that goes on to more (drawing reads every joint) has the rest written at once, as one pass
  // over the joints costs less than each alone.
  if (_jointsWritten >= kJointsWrittenAlone) {
    WritePose();
    return;
  }
  ++_jointsWritten;
  const size_t i = static_cast<size_t>(slot);
  const Bound& b = _bound[i];
  b.joint->OwePose(nullptr);  // first, so that the write below does not ask again
  PoseJoint(i);
  b.joint->SetLocalPositionAndRotation(b.restPosition + _pose[i].offset,
                                       b.restRotation * _pose[i].rotation);
}

void Animator::PoseJoint(size_t slot) {
  Bound& b = _bound[slot];
  if (b.posed) {
    return;
  }
  b.posed = true;
  const auto& state = _asset->states()[static_cast<size_t>(_owed.state)];
  if (!_mixed) {
    _mixed = true;
    _owedMix = MixAt(_owed.state, _owed.stateTime);
    if (state.under >= 0) {
      _owedUnderMix = MixAt(state.under, _owed.underTime);
    }
  }
  // A masked state drives the joints it names; the others follow the state under it.
  const bool own = state.under < 0 || _asset->maskFlags(_owed.state)[slot] != 0;
  JointPose pose = SampleJoint(own ? _owedMix : _owedUnderMix, static_cast<int>(slot));
  if (_owed.fadeDuration > 0.0f) {
    // The state's clips, faded in from the interrupted pose.
    pose = Mix(_fadeFrom[slot], pose, _owed.fadeTime / _owed.fadeDuration);
  }
  _pose[slot] = pose;
}

Animator::StateMix Animator::MixAt(int state, float stateTime) const {
  StateMix mix;
  mix.count = _asset->BlendWeights(state, _owedValues, mix.clips, mix.weights);
  // Clips of a blend stay in step: each is sampled at the same fraction of its own length.
  const float length = mix.count > 1 ? _asset->StateLength(state, _owedValues) : 0.0f;
  const float phase = mix.count > 1 && length > 0.0f ? stateTime / length : 0.0f;
  for (int c = 0; c < mix.count; ++c) {
    const AnimationClip& clip = _asset->clips()[static_cast<size_t>(mix.clips[c])];
    mix.times[c] = clip.ClipTime(mix.count > 1 ? phase * clip.length() : stateTime);
  }
  return mix;
}

JointPose Animator::SampleJoint(const StateMix& mix, int joint) const {
  JointPose pose;
  for (int c = 0; c < mix.count; ++c) {
    const int track = _asset->ClipTrack(mix.clips[c], joint);
    if (track >= 0) {
      const JointPose sampled =
          _asset->clips()[static_cast<size_t>(mix.clips[c])].Sample(track, mix.times[c]);
      // NOTE: the first clip lands as sampled; the second mixes in by its weight, a joint it
      // does not drive counting as resting.
      pose = c == 0 ? sampled : Mix(pose, sampled, mix.weights[1]);
    } else if (c == 1 && _asset->ClipDrives(mix.clips[0], joint)) {
      pose = Mix(pose, JointPose{}, mix.weights[1]);
    }
  }
  return pose;
}

void AnimatorSystem::Add(Animator& animator) {
  _animators.push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  auto found = std::find(_animators.begin(), _animators.end(), &animator);
  if (found != _animators.end()) {
    *found = _animators.back();
    _animators.pop_back();
  }
}

void AnimatorSystem::Animate(float dt) {
  for (const Ref<Animator>& ref : _animators) {
    if (Animator* animator = ref.Get()) {
      animator->Step(dt);
    }
  }
}

}  // namespace sw
