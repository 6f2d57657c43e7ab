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
  Vec3 SampleKeys(const std::vector<Key>& keys, float time) const;

  float _length = 1.0f;
  bool _loop = false;
  std::vector<Track> _tracks;
};

}  // namespace sw
