/*
 * Turns a controller's JSON into flat, index-linked tables and answers the lookups an animator
 * makes while stepping. Loading finds the file's folder, then reads parameters, states, masks, the
 * default state and transitions in that order, because each part resolves names against tables
 * filled before it. Clip files are pulled in as states mention them, and their tracks build the
 * shared joint list that masks and per-clip tables index. Once everything is read, a last pass
 * builds the per-state and per-clip lookups. After that, blend weights and state lengths are
 * computed from the caller's parameter values without changing the controller.
 */
#include "engine/anim/animator_controller.h"

#include "engine/fields/asset_cache.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/document_reader.h"
#include "engine/fields/json_parser.h"

#include <algorithm>
#include <map>

namespace sw {
namespace {

constexpr size_t kMaxEntries = 10000;  // parameters, states, transitions, conditions, clips
constexpr FieldLimits kSeconds{0.0, 3600.0};
constexpr FieldLimits kSpeed{-100.0, 100.0};

// The part before the last slash, so "anim/hero.json" gives "anim". A bare file name gives ".",
// which keeps the later joining with "/" a relative path.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// An optional list member: an array of at most kMaxEntries, or an empty one when missing.
bool ListAt(const nlohmann::json& j, const char* key, const nlohmann::json*& out,
            DocumentReader& reader) {
  // Static, because the caller keeps the pointer after this returns. A missing list can then be
  // looped over like a present one.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  out = &kEmpty;
  if (!j.contains(key)) {
    return true;
  }
  const auto& list = j[key];
  if (!list.is_array() || list.size() > kMaxEntries) {
    auto place = reader.At(key);
    return reader.Fail("an array of at most " + std::to_string(kMaxEntries) + " entries", list);
  }
  out = &list;
  return true;
}

}  // namespace

// The cast to uint8_t keeps bytes above 127 from being sign-extended where char is signed, so ids
// agree between platforms. Hashes of 2^31 and above come out as negative ints, so the sign of an
// id means nothing; only the indices use -1 for "not found".
int AnimatorController::Hash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  return static_cast<int>(h);
}

// The folder for clips is taken from the full path handed to the callback, not from `path`, so
// clip files are looked up beside the controller. The same full path serves as the document name
// for error reports.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path,
                                                                   std::string* error) {
  return ReadDataAsset<AnimatorController>(
      path, "a controller file",
      [](AnimatorController& controller, const nlohmann::json& j, const std::string& full,
         std::string* message) { return controller.Read(j, FolderOf(full), full, message); },
      error);
}

// Appends to the member tables without clearing them, so it expects a fresh controller. A failure
// returns at once and leaves the tables partly filled and the lookups of Index unbuilt; such an
// object must not be used.
bool AnimatorController::Read(const nlohmann::json& j, const std::string& folder,
                              const std::string& name, std::string* error) {
  DocumentReader reader(name);
  if (!j.is_object()) {
    reader.Fail("a controller: an object with \"states\"", j);
    return reader.Report(error);
  }
  const nlohmann::json* parameters = nullptr;
  if (!ListAt(j, "parameters", parameters, reader)) {
    return reader.Report(error);
  }
  for (size_t i = 0; i < parameters->size(); ++i) {
    auto listPlace = reader.At("parameters");
    auto place = reader.At(i);
    const auto& p = (*parameters)[i];
    if (!p.is_object()) {
      reader.Fail("a parameter: {\"name\": ..., \"type\": ...}", p);
      return reader.Report(error);
    }
    Parameter parameter;
    std::string type = "float";
    if (!reader.Required(p, "name", parameter.name) || !reader.Optional(p, "type", type) ||
        !reader.Optional(p, "default", parameter.defaultValue)) {
      return reader.Report(error);
    }
    parameter.id = Hash(parameter.name);
    if (type == "float") {
      parameter.type = ParameterType::Float;
    } else if (type == "bool") {
      parameter.type = ParameterType::Bool;
    } else if (type == "trigger") {
      parameter.type = ParameterType::Trigger;
    } else {
      auto typePlace = reader.At("type");
      // The key must exist here: `type` starts as "float", so another value can only have come
      // from the file. That matters because operator[] on a const JSON object may not be given a
      // missing key.
      reader.Fail("\"float\", \"bool\" or \"trigger\"", p["type"]);
      return reader.Report(error);
    }
    _parameters.push_back(parameter);
  }

  const nlohmann::json* statesList = nullptr;
  if (!ListAt(j, "states", statesList, reader)) {
    return reader.Report(error);
  }
  const nlohmann::json& states = *statesList;
  // A missing "states" list ends here too, since ListAt hands back an empty array for it. With at
  // least one state, the default index 0 used further down is valid.
  if (states.empty()) {
    auto place = reader.At("states");
    reader.FailWith("at least one state", "none");
    return reader.Report(error);
  }
  for (size_t i = 0; i < states.size(); ++i) {
    auto listPlace = reader.At("states");
    auto place = reader.At(i);
    const auto& s = states[i];
    if (!s.is_object()) {
      reader.Fail("a state with a name", s);
      return reader.Report(error);
    }
    State state;
    if (!reader.Required(s, "name", state.name) ||
        !reader.Optional(s, "speed", state.speed, kSpeed) ||
        !reader.Optional(s, "playFade", state.playFade, kSeconds)) {
      return reader.Report(error);
    }
    state.id = Hash(state.name);
    // "clip" is looked at first, so a state that has both keys plays the single clip and its
    // "blend" is ignored.
    if (s.contains("clip")) {
      auto clipPlace = reader.At("clip");
      state.clip = AddClip(folder, s["clip"], reader);
      if (state.clip < 0) {
        return reader.Report(error);
      }
    } else if (s.contains("blend")) {
      auto blendPlace = reader.At("blend");
      const auto& b = s["blend"];
      if (!b.is_object()) {
        reader.Fail("a blend: {\"parameter\": ..., \"clips\": [...]}", b);
        return reader.Report(error);
      }
      std::string parameter;
      if (!reader.Required(b, "parameter", parameter)) {
        return reader.Report(error);
      }
      // Stored as an index, which later picks the value out of the animator's array. This works
      // only because all parameters were read before the first state.
      state.blendParameter = FindParameter(Hash(parameter));
      if (state.blendParameter < 0) {
        auto parameterPlace = reader.At("parameter");
        reader.Fail("the name of a float parameter", b["parameter"]);
        return reader.Report(error);
      }
      const nlohmann::json* clips = nullptr;
      if (!ListAt(b, "clips", clips, reader)) {
        return reader.Report(error);
      }
      auto clipsPlace = reader.At("clips");
      for (size_t k = 0; k < clips->size(); ++k) {
        auto pointPlace = reader.At(k);
        const auto& point = (*clips)[k];
        if (!point.is_object()) {
          reader.Fail("a blend point: {\"clip\": ..., \"at\": ...}", point);
          return reader.Report(error);
        }
        BlendPoint blendPoint;
        if (!reader.Optional(point, "at", blendPoint.at)) {
          return reader.Report(error);
        }
        auto clipPlace = reader.At("clip");
        // A point without "clip" passes a null value, which AddClip refuses like a value of the
        // wrong type, so one check covers both. A point without "at" sits at 0.
        blendPoint.clip =
            AddClip(folder, point.contains("clip") ? point["clip"] : nlohmann::json(), reader);
        if (blendPoint.clip < 0) {
          return reader.Report(error);
        }
        state.blend.push_back(blendPoint);
      }
      if (state.blend.empty()) {
        reader.FailWith("at least one clip", "none");
        return reader.Report(error);
      }
      // The file may list points in any order, but BlendWeights needs them rising: it clamps
      // against the first and last and searches upwards between them.
      std::sort(state.blend.begin(), state.blend.end(),
                [](const BlendPoint& a, const BlendPoint& b2) { return a.at < b2.at; });
    } else {
      reader.FailWith("a \"clip\" or a \"blend\"", "neither");
      return reader.Report(error);
    }
    // One push for each entry in the file, in order, so _states[i] and states[i] are the same
    // state. The mask pass below relies on that.
    _states.push_back(std::move(state));
  }

  // Gives -1 for an unknown name and for a value that is not a string, so callers need a single
  // check. It searches _states, so it is usable only once the loop above has finished.
  auto stateIndex = [&](const nlohmann::json& v) {
    return v.is_string() ? FindState(Hash(v.get_ref<const std::string&>())) : -1;
  };
  // Masks need a second pass: "under" may name a state further down the file, and a mask may name
  // a joint that only a later state's clip brings in.
  for (size_t i = 0; i < states.size(); ++i) {
    auto listPlace = reader.At("states");
    auto place = reader.At(i);
    const auto& s = states[i];
    State& state = _states[i];
    if (!s.contains("mask") && !s.contains("under")) {
      continue;
    }
    state.under = s.contains("under") ? stateIndex(s["under"]) : -1;
    // Keeps layering one level deep: the state below must exist, be another state and have no
    // "under" itself. That last test reads the JSON because _states is still being filled: when
    // state 0 lies over state 2, _states[2].under is still -1 whatever the file says. The `under <
    // 0` test has to come first, as it guards the index.
    if (state.under < 0 || state.under == static_cast<int>(i) || !s.contains("mask") ||
        states[static_cast<size_t>(state.under)].contains("under")) {
      reader.FailWith("a mask with \"under\": another state without a mask of its own",
                      DescribeJson(s.contains("under") ? s["under"] : nlohmann::json()));
      return reader.Report(error);
    }
    auto maskPlace = reader.At("mask");
    const auto& mask = s["mask"];
    if (!mask.is_array()) {
      reader.Fail("an array of joint names", mask);
      return reader.Report(error);
    }
    for (size_t k = 0; k < mask.size(); ++k) {
      const auto& joint = mask[k];
      const auto found = joint.is_string() ? std::find(_joints.begin(), _joints.end(),
                                                       joint.get_ref<const std::string&>())
                                           : _joints.end();
      if (found == _joints.end()) {
        auto jointPlace = reader.At(k);
        reader.Fail("the name of a joint a clip drives", joint);
        return reader.Report(error);
      }
      state.mask.push_back(static_cast<int>(found - _joints.begin()));
    }
  }
  // Without the key the first state in the file is the default. A negative index therefore means
  // the key was present, which makes reading it for the message valid.
  _defaultState = j.contains("defaultState") ? stateIndex(j["defaultState"]) : 0;
  if (_defaultState < 0) {
    auto place = reader.At("defaultState");
    reader.Fail("the name of a state", j["defaultState"]);
    return reader.Report(error);
  }

  const nlohmann::json* transitions = nullptr;
  if (!ListAt(j, "transitions", transitions, reader)) {
    return reader.Report(error);
  }
  for (size_t i = 0; i < transitions->size(); ++i) {
    auto listPlace = reader.At("transitions");
    auto place = reader.At(i);
    const auto& t = (*transitions)[i];
    if (!t.is_object()) {
      reader.Fail("a transition object", t);
      return reader.Report(error);
    }
    Transition transition;
    // A named null value rather than a temporary, because `from` is a reference that may be bound
    // to it for the rest of this loop step.
    const nlohmann::json none;
    const auto& from = t.contains("from") ? t["from"] : none;
    const bool fromAny = from.is_string() && from.get_ref<const std::string&>() == "Any";
    // -1 stands for "Any" in the stored transition but is also what stateIndex returns on failure,
    // so `fromAny` is kept apart to tell the two. "Any" is tested first and so cannot refer to a
    // state of that name.
    transition.from = fromAny ? -1 : stateIndex(from);
    transition.to = stateIndex(t.contains("to") ? t["to"] : none);
    if (!fromAny && transition.from < 0) {
      auto fromPlace = reader.At("from");
      reader.Fail("a state or \"Any\"", from);
      return reader.Report(error);
    }
    if (transition.to < 0) {
      auto toPlace = reader.At("to");
      reader.Fail("a state", t.contains("to") ? t["to"] : none);
      return reader.Report(error);
    }
    std::vector<std::string> notFrom;
    if (!reader.Optional(t, "notFrom", notFrom) ||
        !reader.Optional(t, "toSelf", transition.toSelf) ||
        !reader.Optional(t, "exitTime", transition.exitTime, {-1.0, 1.0e3}) ||
        !reader.Optional(t, "duration", transition.duration, kSeconds)) {
      return reader.Report(error);
    }
    for (size_t k = 0; k < notFrom.size(); ++k) {
      const int state = FindState(Hash(notFrom[k]));
      if (state < 0) {
        auto notPlace = reader.At("notFrom");
        auto namePlace = reader.At(k);
        reader.Fail("the name of a state", t["notFrom"][k]);
        return reader.Report(error);
      }
      transition.notFrom.push_back(state);
    }
    const nlohmann::json* conditions = nullptr;
    if (!ListAt(t, "conditions", conditions, reader)) {
      return reader.Report(error);
    }
    for (size_t k = 0; k < conditions->size(); ++k) {
      auto conditionsPlace = reader.At("conditions");
      auto conditionPlace = reader.At(k);
      const auto& c = (*conditions)[k];
      if (!c.is_object()) {
        reader.Fail("a condition object", c);
        return reader.Report(error);
      }
      Condition condition;
      std::string parameter;
      if (!reader.Required(c, "parameter", parameter)) {
        return reader.Report(error);
      }
      condition.parameter = FindParameter(Hash(parameter));
      if (condition.parameter < 0) {
        auto parameterPlace = reader.At("parameter");
        reader.Fail("the name of a parameter of the controller", c["parameter"]);
        return reader.Report(error);
      }
      bool wanted = true;
      // The first key found in this order decides, so a condition holding both "greater" and
      // "less" keeps only "greater"; a range takes two conditions. "trigger" and "is" are read
      // alike: true gives If, false gives IfNot.
      if (c.contains("greater")) {
        condition.mode = ConditionMode::Greater;
        if (!reader.Optional(c, "greater", condition.threshold)) {
          return reader.Report(error);
        }
      } else if (c.contains("less")) {
        condition.mode = ConditionMode::Less;
        if (!reader.Optional(c, "less", condition.threshold)) {
          return reader.Report(error);
        }
      } else if (c.contains("trigger") || c.contains("is")) {
        if (!reader.Optional(c, c.contains("trigger") ? "trigger" : "is", wanted)) {
          return reader.Report(error);
        }
        condition.mode = wanted ? ConditionMode::If : ConditionMode::IfNot;
      } else {
        reader.FailWith("\"greater\", \"less\", \"trigger\" or \"is\"", "none of them");
        return reader.Report(error);
      }
      transition.conditions.push_back(condition);
    }
    // With neither, nothing would hold the transition back. An exit time of 0 counts as one, since
    // only values below 0 mean none.
    if (transition.exitTime < 0.0f && transition.conditions.empty()) {
      reader.FailWith("conditions or an exit time", "neither");
      return reader.Report(error);
    }
    _transitions.push_back(std::move(transition));
  }
  // Must come last: the tables are sized by the final numbers of clips, joints, states and
  // transitions.
  Index();
  return true;
}

void AnimatorController::Index() {
  const size_t joints = _joints.size();
  // Starts each clip's row at -1, meaning the clip does not drive that joint. With joints Hips,
  // Spine, ArmR and a clip whose tracks are Spine and ArmR, the row becomes {-1, 0, 1}. Rows have
  // full joint length even for clips read before later joints were known.
  _clipTracks.assign(_clips.size(), std::vector<int>(joints, -1));
  for (size_t c = 0; c < _clips.size(); ++c) {
    for (size_t track = 0; track < _clipJoints[c].size(); ++track) {
      _clipTracks[c][static_cast<size_t>(_clipJoints[c][track])] = static_cast<int>(track);
    }
  }
  _maskFlags.assign(_states.size(), {});
  _leaving.assign(_states.size(), {});
  for (size_t s = 0; s < _states.size(); ++s) {
    const int state = static_cast<int>(s);
    // Only states lying over another get flags; the rest keep an empty row, so check `under`
    // before indexing maskFlags. A joint named twice in a mask just sets its flag again.
    if (_states[s].under >= 0) {
      _maskFlags[s].assign(joints, 0);
      for (int joint : _states[s].mask) {
        _maskFlags[s][static_cast<size_t>(joint)] = 1;
      }
    }
    // Two passes over the transitions put those from "Any" ahead of the state's own while each
    // group stays in file order. With 0: Idle to Run, 1: Cut to Idle, 2: Any to Fall, the list for
    // Idle is {2, 0}.
    for (size_t i = 0; i < _transitions.size(); ++i) {
      const Transition& t = _transitions[i];
      // An "Any" transition is left out for its own destination unless `toSelf` is set, and for
      // states in its `notFrom`. Deciding this here means the list needs no such test when it is
      // walked.
      if (t.from < 0 && !(t.to == state && !t.toSelf) &&
          std::find(t.notFrom.begin(), t.notFrom.end(), state) == t.notFrom.end()) {
        _leaving[s].push_back(static_cast<int>(i));
      }
    }
    for (size_t i = 0; i < _transitions.size(); ++i) {
      if (_transitions[i].from == state) {
        _leaving[s].push_back(static_cast<int>(i));
      }
    }
  }
}

// Reads each distinct path once: states naming the same file share one clip index. The comparison
// is on the joined path text, so two spellings of one file count as two clips.
int AnimatorController::AddClip(const std::string& folder, const nlohmann::json& file,
                                DocumentReader& reader) {
  if (!file.is_string() || !IsDataRelative(file.get_ref<const std::string&>())) {
    reader.Fail("the path of a clip file beneath the controller's folder", file);
    return -1;
  }
  const std::string full = folder + "/" + file.get<std::string>();
  for (size_t i = 0; i < _clipFiles.size(); ++i) {
    if (_clipFiles[i] == full) {
      return static_cast<int>(i);
    }
  }
  // Tested after the search for a known file, so a full table still accepts clips it already
  // holds.
  if (_clips.size() >= kMaxEntries) {
    reader.FailWith("at most " + std::to_string(kMaxEntries) + " clips", "more");
    return -1;
  }
  nlohmann::json j;
  std::string error;
  AnimationClip clip;
  // A file that cannot be parsed or read returns before any table is touched, so _joints gains no
  // names from a failed clip.
  if (!JsonParser::ParseFile(full, j, &error) || !clip.Read(j, full, &error)) {
    reader.FailWith("a usable clip file", DescribeJson(file) + " (" + error + ")");
    return -1;
  }
  std::vector<int> joints;
  for (const auto& track : clip.tracks()) {
    auto found = std::find(_joints.begin(), _joints.end(), track.joint);
    if (found == _joints.end()) {
      // New joints go only at the end, so indices already stored for earlier clips stay valid.
      _joints.push_back(track.joint);
      // The push may have moved the vector's storage, so the iterator is taken afresh before it is
      // used for the index.
      found = _joints.end() - 1;
    }
    joints.push_back(static_cast<int>(found - _joints.begin()));
  }
  // These three vectors run in parallel: the index returned here must pick the clip, its path and
  // its joints alike, so they have to grow together.
  _clips.push_back(std::move(clip));
  _clipFiles.push_back(full);
  _clipJoints.push_back(std::move(joints));
  return static_cast<int>(_clips.size()) - 1;
}

// Compares ids only, and the first match wins: of two parameters with the same name, the later one
// cannot be found this way. FindState works the same.
int AnimatorController::FindParameter(int id) const {
  for (size_t i = 0; i < _parameters.size(); ++i) {
    if (_parameters[i].id == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int AnimatorController::FindState(int id) const {
  for (size_t i = 0; i < _states.size(); ++i) {
    if (_states[i].id == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Returns how many slots of `clips` and `weights` were filled; with 1, the second slot is left
// untouched. `values` must hold an entry for the state's blend parameter.
int AnimatorController::BlendWeights(int index, const std::vector<float>& values, int clips[2],
                                     float weights[2]) const {
  const State& state = _states[static_cast<size_t>(index)];
  if (state.clip >= 0) {
    clips[0] = state.clip;
    weights[0] = 1.0f;
    return 1;
  }
  const float v = values[static_cast<size_t>(state.blendParameter)];
  const auto& points = state.blend;
  // Values outside the points are clamped to the nearest end clip instead of being extrapolated.
  // These early returns also guarantee at least two points, with v strictly between the first and
  // last, for the search below.
  if (points.size() == 1 || v <= points.front().at) {
    clips[0] = points.front().clip;
    weights[0] = 1.0f;
    return 1;
  }
  if (v >= points.back().at) {
    clips[0] = points.back().clip;
    weights[0] = 1.0f;
    return 1;
  }
  // Stops at the first point at or above v, which exists because v is below the last one. The
  // point before it is strictly below v, so the divisor cannot be zero even when points share an
  // `at`. With points at 0, 1 and 3 and v = 1.5, i is 2 and w = 0.5 / 2 = 0.25, giving weights
  // 0.75 and 0.25.
  size_t i = 1;
  while (points[i].at < v) {
    ++i;
  }
  const float w = (v - points[i - 1].at) / (points[i].at - points[i - 1].at);
  clips[0] = points[i - 1].clip;
  clips[1] = points[i].clip;
  weights[0] = 1.0f - w;
  weights[1] = w;
  return 2;
}

// Changes with the blend parameter: clips of 2 s and 1 s at weights 0.75 and 0.25 give 1.75 s. The
// state's `speed` is not applied here.
float AnimatorController::StateLength(int index, const std::vector<float>& values) const {
  int clips[2] = {0, 0};
  float weights[2] = {0.0f, 0.0f};
  const int n = BlendWeights(index, values, clips, weights);
  float length = 0.0f;
  for (int i = 0; i < n; ++i) {
    length += _clips[static_cast<size_t>(clips[i])].length() * weights[i];
  }
  return length;
}

}  // namespace sw
