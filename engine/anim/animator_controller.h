#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace sw {

class DocumentReader;

// An animation controller asset: parameters, states with their clips and the transitions
// between them. Shared by every Animator that names the same file, read once per path.
//
// File form (paths of clips are relative to the controller's own folder):
//   {"parameters": [{"name": "Speed", "type": "float", "default": 0},
//                   {"name": "Fall", "type": "trigger"}],
//    "defaultState": "Idle",
//    "states": [{"name": "Idle", "clip": "clips/idle.clip.json"},
//               {"name": "Run", "blend": {"parameter": "Speed",
//                                         "clips": [{"clip": "clips/idle.clip.json", "at": 0},
//                                                   {"clip": "clips/run.clip.json", "at": 1}]}},
//               {"name": "Cut", "clip": "clips/cut.clip.json", "playFade": 0.05, "speed": 1,
//                "mask": ["Spine", "ArmR"], "under": "Run"}],
//    "transitions": [{"from": "Idle", "to": "Run", "duration": 0.15,
//                     "conditions": [{"parameter": "Speed", "greater": 0.05}]},
//                    {"from": "Cut", "to": "Idle", "exitTime": 0.95, "duration": 0.1},
//                    {"from": "Any", "to": "Fall", "notFrom": ["Death"], "toSelf": true,
//                     "conditions": [{"parameter": "Fall", "trigger": true}]}]}
//
// A transition fires when all its conditions hold and, if it has an exit time, once the state
// has played that fraction of its length; the first transition in file order that may fire
// does. A trigger used by a transition is used up when it fires. "Any" transitions are looked at
// before those of the current state. A state with a mask drives only the joints it names; the
// others follow its "under" state, which keeps its own time (a chop on the run: the arms swing
// the axe while the legs run on).
class AnimatorController {
 public:
  enum class ParameterType { Float, Bool, Trigger };
  struct Parameter {
    std::string name;
    int id = 0;
    ParameterType type = ParameterType::Float;
    float defaultValue = 0.0f;
  };
  struct BlendPoint {
    int clip = -1;  // index into clips()
    float at = 0.0f;
  };
  struct State {
    std::string name;
    int id = 0;
    int clip = -1;                  // a single clip, or -1 for a blend
    int blendParameter = -1;        // index into parameters()
    std::vector<BlendPoint> blend;  // by rising `at`
    float speed = 1.0f;
    // A state played by name starts at once; this short fade from the pose it interrupts keeps
    // the switch from snapping.
    float playFade = 0.0f;
    std::vector<int> mask;  // controller joint indices; empty: every joint
    int under = -1;         // the state the unmasked joints follow
  };
  enum class ConditionMode { Greater, Less, If, IfNot };
  struct Condition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
  };
  struct Transition {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<int> notFrom;  // states an "Any" transition leaves alone
    bool toSelf = false;       // an "Any" transition may restart its own destination
    float exitTime = -1.0f;    // fraction of the state's length; below 0: none
    float duration = 0.0f;     // cross-fade, seconds
    std::vector<Condition> conditions;
  };

  // The id of a parameter or state name (32-bit FNV-1a), the same on every run.
  static int Hash(std::string_view name);

  // Reads a controller file and its clips. The path starts at the data folder and stays inside
  // it; so do the clip paths, which start at the controller's folder. Each call reads the file:
  // the components of a scene share one copy through the scene's AssetCache.
  static std::shared_ptr<const AnimatorController> Load(const std::string& path,
                                                        std::string* error);
  // The same from JSON in memory; clip paths are taken from `folder`.
  bool Read(const nlohmann::json& j, const std::string& folder, const std::string& name,
            std::string* error);

  const std::vector<Parameter>& parameters() const { return _parameters; }
  const std::vector<State>& states() const { return _states; }
  const std::vector<Transition>& transitions() const { return _transitions; }
  const std::vector<AnimationClip>& clips() const { return _clips; }
  int defaultState() const { return _defaultState; }
  // Every joint any clip drives, by name; a clip's track i drives joint clipJoints(c)[i].
  const std::vector<std::string>& joints() const { return _joints; }
  const std::vector<int>& clipJoints(int clip) const {
    return _clipJoints[static_cast<size_t>(clip)];
  }
  // The track of clip `clip` that drives joint `joint` (a controller joint index), or -1.
  int ClipTrack(int clip, int joint) const {
    return _clipTracks[static_cast<size_t>(clip)][static_cast<size_t>(joint)];
  }
  bool ClipDrives(int clip, int joint) const { return ClipTrack(clip, joint) >= 0; }
  // For a masked state, one flag per controller joint: 1 where the mask names the joint.
  const std::vector<uint8_t>& maskFlags(int state) const {
    return _maskFlags[static_cast<size_t>(state)];
  }
  // The transitions that may leave state `index`, in the order they are looked at: the "Any"
  // transitions that apply to it, then its own.
  const std::vector<int>& TransitionsFrom(int index) const {
    return _leaving[static_cast<size_t>(index)];
  }

  int FindParameter(int id) const;
  int FindState(int id) const;
  // The length in seconds of state `index` with the parameter values given (for a blend, the
  // lengths of its clips weighted as they are mixed).
  float StateLength(int index, const std::vector<float>& values) const;
  // The clips state `index` mixes at these parameter values, with their weights (at most two).
  int BlendWeights(int index, const std::vector<float>& values, int clips[2],
                   float weights[2]) const;

 private:
  // The index of the clip file `file` (relative to `folder`), read on first use; -1 after a
  // failure recorded in `reader`.
  int AddClip(const std::string& folder, const nlohmann::json& file, DocumentReader& reader);
  // The lookups a step uses, made once the whole file is read.
  void Index();

  std::vector<Parameter> _parameters;
  std::vector<State> _states;
  std::vector<Transition> _transitions;
  std::vector<AnimationClip> _clips;
  std::vector<std::string> _clipFiles;
  std::vector<std::string> _joints;
  std::vector<std::vector<int>> _clipJoints;
  std::vector<std::vector<int>> _clipTracks;     // by clip, then joint
  std::vector<std::vector<uint8_t>> _maskFlags;  // by state; empty without a mask
  std::vector<std::vector<int>> _leaving;        // by state: transition indices
  int _defaultState = 0;
};

}  // namespace sw
