/*
 * Turns a JSON clip into per-joint cubic curves and samples them as poses. Read checks the whole
 * document, then MakeCurve works out each channel's tangents once, so that sampling only has to
 * find a segment and evaluate a polynomial. A caller passes its seconds through ClipTime first and
 * gives the result to Sample, which returns a kept pose or has Compute make one. The kept samples
 * change inside const calls, so a clip shared between animators is still shared mutable state.
 */
#include "engine/anim/animation_clip.h"

#include "engine/fields/document_reader.h"

#include <algorithm>
#include <array>
#include <bit>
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
  // Below zero, so that a first key at time 0 passes the strictly rising test.
  float last = -1.0f;
  for (size_t i = 0; i < j.size(); ++i) {
    auto place = reader.At(i);
    std::array<float, 4> key{};
    reader.SetLimits({-1.0e6, 1.0e6});
    if (!FieldCodec<std::array<float, 4>>::Read(j[i], key, reader)) {
      return false;
    }
    const float time = key[0];
    // Strictly rising times keep every segment's span above zero, which Evaluate divides by. The
    // small slack at the end lets a last key survive float rounding of the length.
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
  // The lower limit on the length keeps ClipTime from taking a remainder by zero.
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
      // Both channels are optional; a track with neither is still kept and leaves its joint at
      // rest.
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
  // Members change only from here on, so a failed read leaves the clip as it was. Length and loop
  // go first because MakeCurve reads them to decide on the seam.
  _length = length;
  _loop = loop;
  _tracks = std::move(tracks);
  _channels.clear();
  for (const Track& track : _tracks) {
    _channels.push_back({MakeCurve(track.rotation, true), MakeCurve(track.position, false)});
  }
  _kept = {};
  // Left empty for a clip of more than 64 tracks, which sends Sample straight to Compute. With 10
  // tracks it holds 40 poses.
  _keptPoses.assign(_tracks.size() <= kMaxKeptTracks ? kKeptTimes * _tracks.size() : 0,
                    JointPose{});
  _nextSlot = 0;
  _lastSlot = 0;
  return true;
}

float AnimationClip::ClipTime(float seconds) const {
  if (_loop) {
    const float wrapped = std::fmod(seconds, _length);
    // fmod keeps the sign of its input: -0.1 in a 0.6 second clip stays -0.1 and becomes 0.5 here.
    return wrapped < 0.0f ? wrapped + _length : wrapped;
  }
  return std::clamp(seconds, 0.0f, _length);
}

JointPose AnimationClip::Sample(int index, float time) const {
  if (_keptPoses.empty()) {
    return Compute(index, time);
  }
  const uint32_t bits = std::bit_cast<uint32_t>(time);
  size_t slot = _lastSlot;
  if (_kept[slot].sampled == 0 || _kept[slot].time != bits) {
    slot = kKeptTimes;
    for (size_t i = 0; i < kKeptTimes; ++i) {
      if (_kept[i].sampled != 0 && _kept[i].time == bits) {
        slot = i;
        break;
      }
    }
    if (slot == kKeptTimes) {
      slot = _nextSlot;
      _nextSlot = (_nextSlot + 1) % kKeptTimes;
      // Clearing the flags is what retires the old time's poses, which stay in the table until
      // overwritten. Slots are taken in turn, so a fifth distinct time reuses slot 0.
      _kept[slot] = {bits, 0};
    }
    _lastSlot = slot;
  }
  // The index fits the 64 bits because larger clips returned above.
  const uint64_t flag = uint64_t{1} << static_cast<unsigned>(index);
  JointPose& kept = _keptPoses[slot * _tracks.size() + static_cast<size_t>(index)];
  if ((_kept[slot].sampled & flag) == 0) {
    kept = Compute(index, time);
    _kept[slot].sampled |= flag;
  }
  return kept;
}

JointPose AnimationClip::Compute(int index, float time) const {
  const Channels& channels = _channels[static_cast<size_t>(index)];
  JointPose pose;
  const Curve& rotation = channels.rotation;
  if (rotation.used) {
    if (rotation.segments.empty() || time <= rotation.firstTime) {
      pose.rotation = rotation.firstTurn;
    } else if (time >= rotation.lastTime) {
      pose.rotation = rotation.lastTurn;
    } else {
      // The angles are interpolated first and converted after, so two keys at 0 and 270 degrees
      // turn through 135, not the short way round.
      pose.rotation = math::Euler(Evaluate(rotation, time));
    }
  }
  if (channels.position.used) {
    pose.offset = Evaluate(channels.position, time);
  }
  return pose;
}

AnimationClip::Curve AnimationClip::MakeCurve(const std::vector<Key>& keys, bool turns) const {
  Curve curve;
  if (keys.empty()) {
    return curve;
  }
  curve.used = true;
  curve.firstTime = keys.front().time;
  curve.lastTime = keys.back().time;
  curve.first = keys.front().value;
  curve.last = keys.back().value;
  if (turns) {
    curve.firstTurn = math::Euler(curve.first);
    curve.lastTurn = math::Euler(curve.last);
  }
  // Neighbours for the tangents: ends hold flat, except that a looping clip whose keys span its
  // whole length runs on through its seam.
  const bool seam = _loop && keys.front().time <= 1e-4f && keys.back().time >= _length - 1e-4f;
  for (size_t i1 = 1; i1 < keys.size(); ++i1) {
    const size_t i0 = i1 - 1;
    const Key& a = keys[i0];
    const Key& b = keys[i1];
    // A missing neighbour stays equal to the segment's own key, which fails the time tests below
    // and gives a zero tangent.
    Key before = a;
    Key after = b;
    if (i0 > 0) {
      before = keys[i0 - 1];
    } else if (seam && keys.size() > 2) {
      // The last key stands on the same moment as the first, so the one before it is the true
      // neighbour. With keys at 0, 0.3 and 0.6 in a 0.6 second clip, it lands at -0.3.
      before = {keys[keys.size() - 2].time - _length, keys[keys.size() - 2].value};
    }
    if (i1 + 1 < keys.size()) {
      after = keys[i1 + 1];
    } else if (seam && keys.size() > 2) {
      after = {keys[1].time + _length, keys[1].value};
    }
    Segment segment;
    segment.start = a.time;
    segment.end = b.time;
    segment.span = b.time - a.time;
    segment.from = a.value;
    segment.to = b.value;
    const float span = segment.span;
    // The slope between the neighbours on either side, times this segment's span. For values 0, 10
    // and 40 at 0, 1 and 3 seconds, the segment from 1 to 3 leaves with 40 * 2/3, about 26.7.
    segment.leave = before.time < a.time
                        ? (b.value - before.value) * (span / (b.time - before.time))
                        : Vec3(0.0f);
    segment.reach =
        after.time > b.time ? (after.value - a.value) * (span / (after.time - a.time)) : Vec3(0.0f);
    curve.segments.push_back(segment);
  }
  return curve;
}

Vec3 AnimationClip::Evaluate(const Curve& curve, float time) {
  if (curve.segments.empty() || time <= curve.firstTime) {
    return curve.first;
  }
  if (time >= curve.lastTime) {
    return curve.last;
  }
  // The segment whose end key is the first key after `time`.
  const auto found = std::upper_bound(curve.segments.begin(), curve.segments.end(), time,
                                      [](float t, const Segment& s) { return t < s.end; });
  // Every comparison with NaN is false, so it slips past both held ends and the search finds
  // nothing.
  if (found == curve.segments.end()) {
    return curve.last;  // a time that is no number
  }
  const Segment& g = *found;
  const float s = (time - g.start) / g.span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // Cubic Hermite form: s = 0 gives `from` and s = 1 gives `to` exactly. Halfway, the weights are
  // 0.5 for each key, 0.125 for `leave` and -0.125 for `reach`.
  return g.from * (2 * s3 - 3 * s2 + 1) + g.leave * (s3 - 2 * s2 + s) + g.to * (-2 * s3 + 3 * s2) +
         g.reach * (s3 - s2);
}

}  // namespace sw
