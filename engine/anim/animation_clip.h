#pragma once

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
  // The pose of track `index` at clip time `time` (already wrapped or clamped).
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

  Curve MakeCurve(const std::vector<Key>& keys, bool turns) const;
  static Vec3 Evaluate(const Curve& curve, float time);

  float _length = 1.0f;
  bool _loop = false;
  std::vector<Track> _tracks;
  std::vector<Channels> _channels;  // by track
};

}  // namespace sw
