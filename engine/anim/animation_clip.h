#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"

namespace sw {

// One joint's share of a pose: an offset from the joint's rest position (in its parent's frame) and
// a rotation applied on top of its rest rotation.
struct JointPose {
  Vec3 offset{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A keyframed motion of named joints. Each track drives one joint by name with rotation keys
// (local Euler degrees on top of the rest rotation) and/or position keys (offsets from the rest
// position), interpolated smoothly (Catmull-Rom through the keys). A looping clip wraps its time;
// a clip that does not loop holds its last key.
//
// File form:
//   {"length": 0.6, "loop": true,
//    "tracks": {"ArmL": {"rot": [[0, -40, 0, 0], [0.3, 40, 0, 0], [0.6, -40, 0, 0]]},
//               "Hips": {"pos": [[0, 0, 0, 0], [0.15, 0, 0.06, 0], [0.3, 0, 0, 0]]}}}
// where each key is [time, x, y, z].
class AnimationClip {
 public:
  struct Key {
    float time = 0.0f;
    Vec3 value{0.0f};
  };
  struct Track {
    std::string joint;
    std::vector<Key> rotation;
    std::vector<Key> position;
  };

  // Reads a clip; on a fault returns false with a message naming the place in `error`.
  bool Read(const nlohmann::json& j, const std::string& where, std::string* error);

  float length() const { return _length; }
  bool loop() const { return _loop; }
  const std::vector<Track>& tracks() const { return _tracks; }

  // The clip's time for a state time in seconds: wrapped when looping, held at the end otherwise.
  float ClipTime(float seconds) const;
  // The pose of track `index` at clip time `time` (already wrapped or clamped). The samples of
  // the last few times asked for are kept: characters often play a clip at the same moment, and
  // a sample depends on nothing but the track and the time (matched bit for bit), so a kept one
  // is the very pose working it out again gives. Not for two threads at once.
  JointPose Sample(int index, float time) const;

 private:
  // The stretch of a curve between two neighbouring keys, with the tangents at both ends worked
  // out when the clip is read.
  struct Segment {
    float start = 0.0f;  // the time of the key it leaves
    float end = 0.0f;    // the time of the key it reaches
    float span = 0.0f;   // end - start
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    Vec3 leave{0.0f};  // the tangent at `from`, scaled to the segment
    Vec3 reach{0.0f};  // the tangent at `to`, scaled to the segment
  };
  // One channel of a track, ready to sample: the held ends and the segments between the keys.
  struct Curve {
    float firstTime = 0.0f;
    float lastTime = 0.0f;
    Vec3 first{0.0f};
    Vec3 last{0.0f};
    Quat firstTurn{1.0f, 0.0f, 0.0f, 0.0f};  // the rotations of the held ends, for a rot channel
    Quat lastTurn{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Segment> segments;
    bool used = false;
  };
  struct Channels {
    Curve rotation;
    Curve position;
  };

  // The samples kept for one time: a flag a track once it is worked out.
  struct Kept {
    uint32_t time = 0;     // the time's bits
    uint64_t sampled = 0;  // 0: the slot is free
  };
  static constexpr size_t kKeptTimes = 4;
  static constexpr size_t kMaxKeptTracks = 64;  // clips with more tracks keep nothing

  Curve MakeCurve(const std::vector<Key>& keys, bool turns) const;
  static Vec3 Evaluate(const Curve& curve, float time);
  JointPose Compute(int index, float time) const;

  float _length = 1.0f;
  bool _loop = false;
  std::vector<Track> _tracks;
  std::vector<Channels> _channels;  // by track
  mutable std::array<Kept, kKeptTimes> _kept{};
  mutable std::vector<JointPose> _keptPoses;  // by slot, then track
  mutable size_t _nextSlot = 0;               // the slot a new time takes: the oldest
  mutable size_t _lastSlot = 0;  // the slot asked for last: most asks are for the same time
};

}  // namespace sw
