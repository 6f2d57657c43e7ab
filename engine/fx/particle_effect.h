#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sw {

// A particle effect description: one or more emitters, each a burst (and optionally a stream)
// of small primitives thrown from the effect's origin. Shared by every ParticleSystem that names
// the same file, read once per path.
//
// File form (every field has a default; ranges are [min, max] or one number):
//   {"space": "world",            // "local": the particles move with the effect's object
//    "emitters": [{
//      "shape": "box",            // the primitive drawn for each particle
//      "count": 12,               // the burst, at the start
//      "rate": 0, "duration": 0,  // a stream after the burst: particles per second, seconds
//      "delay": 0,                // seconds before this emitter starts
//      "lifetime": [0.5, 0.8], "speed": [2, 4],
//      "direction": [0, 1, 0], "spread": 60,  // degrees off the direction; 180: every way
//      "offset": [0, 0, 0], "radius": 0,      // start within this sphere around the offset
//      "ring": false,                         // start on the sphere's equator (xz) instead
//      "radial": false,                       // throw outwards from the offset, lifted by
//                                             // the direction's y, instead of along it
//      "drift": [0, 0, 0],                    // the start point moves this much a second
//      "points": [[x, y, z], ...],            // or start at these points: the burst one at
//                                             // each, a stream at each in turn
//      "size": [0.1, 0.2], "scale": [1, 1, 1],  // uniform size times a per-axis shape
//      "sizeOverLife": [1, 1, 0],             // factors at evenly spaced fractions of life
//      "colors": [[r, g, b], ...],            // each particle takes one
//      "gravity": 9.8, "drag": 0,             // downward pull, and speed lost per second
//      "spin": [0, 360],                      // degrees a second about a random axis
//      "rotation": [0, 0, 0],                 // Euler degrees of a particle that does not spin
//      "unlit": false,
//      "faceCamera": false}]}    // points and direction turned to face the main camera, the
//                                // camera at -z of the points' frame
class ParticleEffect {
 public:
  struct Range {
    float min = 0.0f;
    float max = 0.0f;
  };
  struct Emitter {
    Primitive shape = Primitive::Box;
    int count = 10;
    float rate = 0.0f;
    float duration = 0.0f;
    float delay = 0.0f;
    Range lifetime{0.5f, 1.0f};
    Range speed{1.0f, 2.0f};
    Vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 45.0f;
    Vec3 offset{0.0f};
    float radius = 0.0f;
    bool ring = false;
    bool radial = false;
    Vec3 drift{0.0f};
    std::vector<Vec3> points;
    Range size{0.1f, 0.2f};
    Vec3 scale{1.0f};
    std::vector<float> sizeOverLife{1.0f};
    std::vector<std::shared_ptr<Material>> colors;  // one material per colour
    float gravity = 0.0f;
    float drag = 0.0f;
    Range spin{0.0f, 0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool faceCamera = false;

    // The most particles this emitter can have alive at once.
    int Capacity() const;
    // The size factor at a fraction of life in [0, 1].
    float SizeAt(float fraction) const;
  };

  // Reads an effect file; a relative path starts at the data folder. Each call reads the file:
  // the components of a scene share one copy through the scene's AssetCache.
  static std::shared_ptr<const ParticleEffect> Load(const std::string& path, std::string* error);
  bool Read(const nlohmann::json& j, const std::string& name, std::string* error);

  bool localSpace() const { return _localSpace; }
  const std::vector<Emitter>& emitters() const { return _emitters; }
  // Seconds from Play until the last particle can have died.
  float Length() const;

 private:
  bool _localSpace = false;
  std::vector<Emitter> _emitters;
};

}  // namespace sw
