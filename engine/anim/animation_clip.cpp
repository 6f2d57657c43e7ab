#include "engine/anim/animation_clip.h"

#include "engine/fields/document_reader.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sw {
namespace {

constexpr double kMaxLength = 3600.0;  // seconds
constexpr size_t kMaxKeys = 100000;    // per track

bool ReadKeys(const nlohmann::json& j, float length, std::vector<AnimationClip::Key>& keys,
              DocumentReader& reader) {
  if (!j.is_array() || j.empty() || j.size() > kMaxKeys) {
    return reader.Fail(
        "a non-empty array of at most " + std::to_string(kMaxKeys) + " [time, x, y, z] keys", j);
  }
  float last = -1.0f;
  for (size_t i = 0; i < j.size(); ++i) {
    auto place = reader.At(i);
    std::array<float, 4> key{};
    reader.SetLimits({-1.0e6, 1.0e6});
    if (!FieldCodec<std::array<float, 4>>::Read(j[i], key, reader)) {
      return false;
    }
    const float time = key[0];
    if (time <= last || time < 0.0f || time > length + 1e-4f) {
      auto timePlace = reader.At(size_t{0});
      return reader.Fail("a key time above the one before, from 0 up to the clip's length",
                         j[i][0]);
    }
    last = time;
    keys.push_back({time, Vec3(key[1], key[2], key[3])});
  }
  return true;
}

}  // namespace

bool AnimationClip::Read(const nlohmann::json& j, const std::string& where, std::string* error) {
  DocumentReader reader(where);
  if (!j.is_object()) {
    reader.Fail("a clip: an object with \"length\" and \"tracks\"", j);
    return reader.Report(error);
  }
  float length = 0.0f;
  bool loop = false;
  if (!reader.Required(j, "length", length, {1.0e-6, kMaxLength}) ||
      !reader.Optional(j, "loop", loop)) {
    return reader.Report(error);
  }
  std::vector<Track> tracks;
  if (!j.contains("tracks") || !j["tracks"].is_object()) {
    auto place = reader.At("tracks");
    reader.Fail("an object of joint tracks", j.contains("tracks") ? j["tracks"] : nlohmann::json());
    return reader.Report(error);
  }
  auto tracksPlace = reader.At("tracks");
  for (const auto& [joint, body] : j["tracks"].items()) {
    auto place = reader.At(joint);
    Track track;
    track.joint = joint;
    if (!body.is_object()) {
      reader.Fail("a track: {\"rot\": [...], \"pos\": [...]}", body);
      return reader.Report(error);
    }
    for (const char* key : {"rot", "pos"}) {
      if (!body.contains(key)) {
        continue;
      }
      auto keyPlace = reader.At(key);
      if (!ReadKeys(body[key], length, key[0] == 'r' ? track.rotation : track.position, reader)) {
        return reader.Report(error);
      }
    }
    tracks.push_back(std::move(track));
  }
  _length = length;
  _loop = loop;
  _tracks = std::move(tracks);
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
