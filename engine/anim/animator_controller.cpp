#include "engine/anim/animator_controller.h"

#include "engine/data/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace sw {
namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    return Fail(error, path + ": cannot open the file");
  }
  out = nlohmann::json::parse(in, nullptr, false);
  if (out.is_discarded()) {
    return Fail(error, path + ": not valid JSON");
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Resolve(const std::string& folder, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : folder + "/" + path;
}

}  // namespace

int AnimatorController::Hash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  return static_cast<int>(h);
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path,
                                                                   std::string* error) {
  // NOTE: assets are read once per process and shared; the few controllers stay loaded.
  static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
  const std::string full = Resolve(DataFolder(), path);
  if (auto found = cache.find(full); found != cache.end()) {
    return found->second;
  }
  nlohmann::json j;
  if (!ReadJsonFile(full, j, error)) {
    return nullptr;
  }
  auto controller = std::make_shared<AnimatorController>();
  if (!controller->Read(j, FolderOf(full), full, error)) {
    return nullptr;
  }
  cache[full] = controller;
  return controller;
}

bool AnimatorController::Read(const nlohmann::json& j, const std::string& folder,
                              const std::string& name, std::string* error) {
  if (!j.is_object()) {
    return Fail(error, name + ": expected a controller object");
  }
  const auto parameters = j.value("parameters", nlohmann::json::array());
  for (size_t i = 0; i < parameters.size(); ++i) {
    const auto& p = parameters[i];
    const std::string at = name + ": /parameters/" + std::to_string(i);
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      return Fail(error, at + ": expected {\"name\": ..., \"type\": ...}");
    }
    Parameter parameter;
    parameter.name = p["name"].get<std::string>();
    parameter.id = Hash(parameter.name);
    const std::string type = p.value("type", "float");
    if (type == "float") {
      parameter.type = ParameterType::Float;
    } else if (type == "bool") {
      parameter.type = ParameterType::Bool;
    } else if (type == "trigger") {
      parameter.type = ParameterType::Trigger;
    } else {
      return Fail(error, at + "/type: expected \"float\", \"bool\" or \"trigger\"");
    }
    parameter.defaultValue = p.value("default", 0.0f);
    _parameters.push_back(parameter);
  }

  const auto states = j.value("states", nlohmann::json::array());
  if (states.empty()) {
    return Fail(error, name + ": /states: expected at least one state");
  }
  for (size_t i = 0; i < states.size(); ++i) {
    const auto& s = states[i];
    const std::string at = name + ": /states/" + std::to_string(i);
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
      return Fail(error, at + ": expected a state with a name");
    }
    State state;
    state.name = s["name"].get<std::string>();
    state.id = Hash(state.name);
    state.speed = s.value("speed", 1.0f);
    state.playFade = s.value("playFade", 0.0f);
    if (s.contains("clip") && s["clip"].is_string()) {
      state.clip = AddClip(folder, s["clip"].get<std::string>(), at + "/clip", error);
      if (state.clip < 0) {
        return false;
      }
    } else if (s.contains("blend") && s["blend"].is_object()) {
      const auto& b = s["blend"];
      state.blendParameter = FindParameter(Hash(b.value("parameter", "")));
      if (state.blendParameter < 0) {
        return Fail(error, at + "/blend/parameter: expected the name of a float parameter");
      }
      for (const auto& point : b.value("clips", nlohmann::json::array())) {
        const int clip = AddClip(folder, point.value("clip", ""), at + "/blend/clips", error);
        if (clip < 0) {
          return false;
        }
        state.blend.push_back({clip, point.value("at", 0.0f)});
      }
      if (state.blend.empty()) {
        return Fail(error, at + "/blend/clips: expected at least one clip");
      }
      std::sort(state.blend.begin(), state.blend.end(),
                [](const BlendPoint& a, const BlendPoint& b2) { return a.at < b2.at; });
    } else {
      return Fail(error, at + ": expected a \"clip\" or a \"blend\"");
    }
    _states.push_back(std::move(state));
  }

  auto stateIndex = [&](const nlohmann::json& v) {
    return v.is_string() ? FindState(Hash(v.get<std::string>())) : -1;
  };
  for (size_t i = 0; i < states.size(); ++i) {
    const auto& s = states[i];
    const std::string at = name + ": /states/" + std::to_string(i);
    State& state = _states[i];
    if (!s.contains("mask") && !s.contains("under")) {
      continue;
    }
    state.under = stateIndex(s.value("under", nlohmann::json()));
    if (state.under < 0 || state.under == static_cast<int>(i) || !s.contains("mask") ||
        states[static_cast<size_t>(state.under)].contains("under")) {
      return Fail(error, at + ": a mask needs \"under\": another state without a mask of its own");
    }
    for (const auto& joint : s["mask"]) {
      const auto found = joint.is_string()
                             ? std::find(_joints.begin(), _joints.end(), joint.get<std::string>())
                             : _joints.end();
      if (found == _joints.end()) {
        return Fail(error, at + "/mask: names a joint no clip drives");
      }
      state.mask.push_back(static_cast<int>(found - _joints.begin()));
    }
  }
  _defaultState = j.contains("defaultState") ? stateIndex(j["defaultState"]) : 0;
  if (_defaultState < 0) {
    return Fail(error, name + ": /defaultState: expected the name of a state");
  }

  const auto transitions = j.value("transitions", nlohmann::json::array());
  for (size_t i = 0; i < transitions.size(); ++i) {
    const auto& t = transitions[i];
    const std::string at = name + ": /transitions/" + std::to_string(i);
    if (!t.is_object()) {
      return Fail(error, at + ": expected a transition object");
    }
    Transition transition;
    const bool fromAny = t.value("from", "") == "Any";
    transition.from = fromAny ? -1 : stateIndex(t.value("from", nlohmann::json()));
    transition.to = stateIndex(t.value("to", nlohmann::json()));
    if ((!fromAny && transition.from < 0) || transition.to < 0) {
      return Fail(error, at + ": expected \"from\" (a state or \"Any\") and \"to\" (a state)");
    }
    for (const auto& n : t.value("notFrom", nlohmann::json::array())) {
      const int state = stateIndex(n);
      if (state < 0) {
        return Fail(error, at + "/notFrom: expected state names");
      }
      transition.notFrom.push_back(state);
    }
    transition.toSelf = t.value("toSelf", false);
    transition.exitTime = t.value("exitTime", -1.0f);
    transition.duration = std::max(0.0f, t.value("duration", 0.0f));
    for (const auto& c : t.value("conditions", nlohmann::json::array())) {
      Condition condition;
      condition.parameter = FindParameter(Hash(c.value("parameter", "")));
      if (condition.parameter < 0) {
        return Fail(error, at + "/conditions: names a parameter the controller does not have");
      }
      if (c.contains("greater")) {
        condition.mode = ConditionMode::Greater;
        condition.threshold = c["greater"].get<float>();
      } else if (c.contains("less")) {
        condition.mode = ConditionMode::Less;
        condition.threshold = c["less"].get<float>();
      } else if (c.contains("trigger") || c.contains("is")) {
        const bool wanted = c.value("trigger", c.value("is", true));
        condition.mode = wanted ? ConditionMode::If : ConditionMode::IfNot;
      } else {
        return Fail(error,
                    at + "/conditions: expected \"greater\", \"less\", \"trigger\" or \"is\"");
      }
      transition.conditions.push_back(condition);
    }
    if (transition.exitTime < 0.0f && transition.conditions.empty()) {
      return Fail(error, at + ": a transition needs conditions or an exit time");
    }
    _transitions.push_back(std::move(transition));
  }
  return true;
}

int AnimatorController::AddClip(const std::string& folder, const std::string& file,
                                const std::string& where, std::string* error) {
  const std::string full = Resolve(folder, file);
  for (size_t i = 0; i < _clipFiles.size(); ++i) {
    if (_clipFiles[i] == full) {
      return static_cast<int>(i);
    }
  }
  nlohmann::json j;
  if (file.empty()) {
    Fail(error, where + ": expected the path of a clip file");
    return -1;
  }
  if (!ReadJsonFile(full, j, error)) {
    return -1;
  }
  AnimationClip clip;
  if (!clip.Read(j, full, error)) {
    return -1;
  }
  std::vector<int> joints;
  for (const auto& track : clip.tracks()) {
    auto found = std::find(_joints.begin(), _joints.end(), track.joint);
    if (found == _joints.end()) {
      _joints.push_back(track.joint);
      found = _joints.end() - 1;
    }
    joints.push_back(static_cast<int>(found - _joints.begin()));
  }
  _clips.push_back(std::move(clip));
  _clipFiles.push_back(full);
  _clipJoints.push_back(std::move(joints));
  return static_cast<int>(_clips.size()) - 1;
}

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
