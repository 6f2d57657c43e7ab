#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) {
    *error = message;
  }
  return false;
}

bool ReadKeys(const nlohmann::json& j, const std::string& where, float length,
              std::vector<AnimationClip::Key>& keys, std::string* error) {
  if (!j.is_array() || j.empty()) {
    return Fail(error, where + ": expected a non-empty array of [time, x, y, z] keys");
  }
  float last = -1.0f;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& key = j[i];
    const std::string at = where + "/" + std::to_string(i);
    if (!key.is_array() || key.size() != 4 ||
        !std::all_of(key.begin(), key.end(), [](const auto& v) { return v.is_number(); })) {
      return Fail(error, at + ": expected [time, x, y, z]");
    }
    const float time = key[0].get<float>();
    if (time <= last || time < 0.0f || time > length + 1e-4f) {
      return Fail(error, at + ": key times must rise, from 0 up to the clip's length");
    }
    last = time;
    keys.push_back({time, Vec3(key[1].get<float>(), key[2].get<float>(), key[3].get<float>())});
  }
  return true;
}

}  // namespace

bool AnimationClip::Read(const nlohmann::json& j, const std::string& where, std::string* error) {
  if (!j.is_object()) {
    return Fail(error, where + ": expected a clip object");
  }
  if (!j.contains("length") || !j["length"].is_number() || j["length"].get<float>() <= 0.0f) {
    return Fail(error, where + "/length: expected a length in seconds above 0");
  }
  _length = j["length"].get<float>();
  _loop = j.value("loop", false);
  _tracks.clear();
  if (!j.contains("tracks") || !j["tracks"].is_object()) {
    return Fail(error, where + "/tracks: expected an object of joint tracks");
  }
  for (const auto& [joint, body] : j["tracks"].items()) {
    const std::string at = where + "/tracks/" + joint;
    Track track;
    track.joint = joint;
    if (!body.is_object()) {
      return Fail(error, at + ": expected {\"rot\": [...], \"pos\": [...]}");
    }
    if (body.contains("rot") &&
        !ReadKeys(body["rot"], at + "/rot", _length, track.rotation, error)) {
      return false;
    }
    if (body.contains("pos") &&
        !ReadKeys(body["pos"], at + "/pos", _length, track.position, error)) {
      return false;
    }
    _tracks.push_back(std::move(track));
  }
  return true;
}

float AnimationClip::ClipTime(float seconds) const {
  if (_loop) {
    const float wrapped = std::fmod(seconds, _length);
    return wrapped < 0.0f ? wrapped + _length : wrapped;
  }
  return std::clamp(seconds, 0.0f, _length);
}

JointPose AnimationClip::Sample(int index, float time) const {
  const Track& track = _tracks[static_cast<size_t>(index)];
  JointPose pose;
  if (!track.rotation.empty()) {
    pose.rotation = math::Euler(SampleKeys(track.rotation, time));
  }
  if (!track.position.empty()) {
    pose.offset = SampleKeys(track.position, time);
  }
  return pose;
}

Vec3 AnimationClip::SampleKeys(const std::vector<Key>& keys, float time) const {
  if (keys.size() == 1 || time <= keys.front().time) {
    return keys.front().value;
  }
  if (time >= keys.back().time) {
    return keys.back().value;
  }
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Key& k) { return t < k.time; });
  const size_t i1 = static_cast<size_t>(next - keys.begin());
  const size_t i0 = i1 - 1;
  const Key& a = keys[i0];
  const Key& b = keys[i1];
  // Neighbours for the tangents: ends hold flat, except that a looping clip whose keys span its
  // whole length runs on through its seam.
  const bool seam = _loop && keys.front().time <= 1e-4f && keys.back().time >= _length - 1e-4f;
  Key before = a;
  Key after = b;
  if (i0 > 0) {
    before = keys[i0 - 1];
  } else if (seam && keys.size() > 2) {
    before = {keys[keys.size() - 2].time - _length, keys[keys.size() - 2].value};
  }
  if (i1 + 1 < keys.size()) {
    after = keys[i1 + 1];
  } else if (seam && keys.size() > 2) {
    after = {keys[1].time + _length, keys[1].value};
  }
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  const Vec3 m0 = before.time < a.time ? (b.value - before.value) * (span / (b.time - before.time))
                                       : Vec3(0.0f);
  const Vec3 m1 =
      after.time > b.time ? (after.value - a.value) * (span / (after.time - a.time)) : Vec3(0.0f);
  const float s2 = s * s;
  const float s3 = s2 * s;
  return a.value * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + b.value * (-2 * s3 + 3 * s2) +
         m1 * (s3 - s2);
}

}  // namespace sw
