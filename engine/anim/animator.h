#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/scene_system.h"
#include "engine/core/transform.h"

namespace sw {

// Plays an animation controller on the joints below its object: the joints are the descendants
// (or the object itself) whose names the controller's clips use, bound once when the animator
// wakes up. Each joint's pose at that moment is its rest pose; clips add to it. Advanced in the
// frame's animation step with scaled game time, so nothing moves at time scale 0.
//
// Parameters and states are addressed by id (StringToHash of the name, computed once by the
// caller) or by name.
//
// A step settles the state and its times at once but owes the joints their pose: a joint's is
// worked out and written when something first reads or writes that joint, or a world pose below
// it (the carried stack reads only the joints above it, a drawn limb its own), and all that is
// owed when the animator itself next changes. Nothing can tell the difference but the work saved
// for joints nobody looks at.
class Animator : public Component, private PoseSource {
 public:
  // The controller asset, relative to the data folder (scene data sets it).
  std::string controller;

  Animator() = default;
  Animator(const Animator& other);

  static int StringToHash(std::string_view name) { return AnimatorController::Hash(name); }

  // Starts a state at once from its beginning. A state that is already playing goes on where it
  // is, as when a chop is asked for again mid-swing.
  void Play(int stateId);
  void Play(std::string_view stateName) { Play(StringToHash(stateName)); }
  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  float GetFloat(int id) const;
  bool GetBool(int id) const;  // also reads whether a trigger is still set

  // The current state: the one playing, or the one being faded into.
  int currentStateHash() const;
  std::string_view currentStateName() const;
  bool IsInState(std::string_view name) const { return currentStateHash() == StringToHash(name); }
  // Seconds into the current state, and the fraction of its length (above 1 after a loop).
  float stateTime() const { return _stateTime; }
  float normalizedTime() const;

  // Uses a controller made in code (tests, tools) in place of the `controller` file.
  void SetController(std::shared_ptr<const AnimatorController> asset);
  const AnimatorController* asset() const { return _asset.get(); }
  // Binds the joints again, taking their current poses as the rest poses.
  void Rebind();

  // One animation step: transitions, then the pose owed to the joints.
  void Step(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Bound {
    Transform* joint = nullptr;
    Vec3 restPosition{0.0f};
    Quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool write = false;  // scratch of WritePose: the joint still waits for this animator's pose
    bool posed = false;  // _pose holds the joint's share of the owed pose
  };

  // How one state's clips are mixed at a step: the clips, their weights and their clip times.
  struct StateMix {
    int count = 0;
    int clips[2] = {0, 0};
    float weights[2] = {0.0f, 0.0f};
    float times[2] = {0.0f, 0.0f};
  };

  // What a step's pose is made of: taken at the end of the step, used when the pose is written.
  struct PoseTime {
    int state = -1;
    float stateTime = 0.0f;
    float underTime = 0.0f;
    float fadeDuration = 0.0f;  // 0: no cross-fade
    float fadeTime = 0.0f;
  };

  void Enter(int state, float fade);
  bool Passes(const AnimatorController::Transition& t) const;
  // Works out the owed pose and writes it to the joints still waiting for it; nothing when none
  // is owed.
  void WritePose();
  // Writes the owed pose of the joint bound at `slot`, which still waits for it; after a few
  // joints alone in a step, every joint still waiting.
  void WriteJointPose(int slot) override;
  static constexpr int kJointsWrittenAlone = 3;
  // Drops what the joints are owed without writing it.
  void ForgetOwedPose();
  // Works out the owed pose of joint `slot` into _pose, once a step.
  void PoseJoint(size_t slot);
  // The mix of `state`'s clips at `time` seconds into it, with the owed parameter values.
  StateMix MixAt(int state, float time) const;
  // One joint's pose in a state's mix.
  JointPose SampleJoint(const StateMix& mix, int joint) const;
  void WarnMissing(int id) const;

  std::shared_ptr<const AnimatorController> _asset;
  std::vector<Bound> _bound;         // by controller joint index
  std::vector<float> _values;        // by parameter index; bools and triggers as 0 or 1
  std::vector<JointPose> _pose;      // the pose owed or written at the last step
  std::vector<JointPose> _fadeFrom;  // the pose a cross-fade starts from
  int _state = -1;
  float _stateTime = 0.0f;
  float _underTime = 0.0f;  // the clock of the state under a masked one
  float _fadeDuration = 0.0f;
  float _fadeTime = 0.0f;
  PoseTime _owed;                  // the last step's, while _owesPose
  std::vector<float> _owedValues;  // the parameter values at that step
  StateMix _owedMix;               // the owed state's mix, once _mixed
  StateMix _owedUnderMix;          // and the mix of the state under it, if it has a mask
  int _jointsWritten = 0;          // of the owed pose, one by one
  bool _owesPose = false;
  bool _mixed = false;
  mutable bool _warned = false;
};

// Steps every enabled Animator of the scene in the frame's animation step.
class AnimatorSystem : public SceneSystem {
 public:
  explicit AnimatorSystem(Scene& scene) : SceneSystem(scene) {}

  void Animate(float dt) override;

  void Add(Animator& animator);
  void Remove(Animator& animator);

 private:
  std::vector<Ref<Animator>> _animators;
};

}  // namespace sw
