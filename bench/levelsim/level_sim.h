#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace sw {

class Collider;
class GameObject;
class Scene;

namespace bench {

// What the scene's components count and, when profiling, how long their own work took.
struct LevelSimCounters {
  int64_t hits = 0;
  int64_t queries = 0;
  double querySeconds = 0.0;
  double componentSeconds = 0.0;  // component work outside the queries
  bool timing = false;
};

// Character i walks its circle: every physics step it is set to
// (cos(a) * 6 + 2i, 0.9, sin(a) * 6), a = steps * 0.02 * 0.8 + 1.57 * i. From the third frame on it
// looks for wood within 3 units every frame.
class SimCharacter : public Component {
 public:
  int index = 0;
  LevelSimCounters* counters = nullptr;

  void FixedUpdate() override;
  void Update() override;

 private:
  int64_t _steps = 0;
  std::vector<Collider*> _found;
};

// A tower looks for characters within 4 units every 0.05 s of game time.
class SimTower : public Component {
 public:
  LevelSimCounters* counters = nullptr;

  void Update() override;

 private:
  double _nextCheck = 0.05;
  std::vector<Collider*> _found;
};

// A level-like scene made of engine objects: a static ground whose top is at y = 0, 40 static
// cylinder trees (layer 7), 4 static box towers (layer 8), 4 kinematic capsule characters
// (layer 3) and n dynamic wood pieces (layer 6) strewn at random over a square of side
// sqrt(n * 6.4), so that a bigger level keeps the density of wood of a real one. The same seed
// gives the same scene.
class LevelSim {
 public:
  static constexpr int kTrees = 40;
  static constexpr int kTowers = 4;
  static constexpr int kCharacters = 4;

  LevelSim(Scene& scene, int pieces, uint64_t seed);

  static float Side(int pieces);
  float side() const { return _side; }

  const std::vector<Ref<GameObject>>& pieces() const { return _pieces; }
  const std::vector<Ref<GameObject>>& characters() const { return _characters; }
  const std::vector<Ref<GameObject>>& towers() const { return _towers; }
  const std::vector<Ref<GameObject>>& trees() const { return _trees; }
  LevelSimCounters& counters() { return _counters; }

  // Puts every piece back where it started, at rest and awake, to fall again.
  void ResetPieces();

 private:
  struct Pose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  float _side = 0.0f;
  LevelSimCounters _counters;
  std::vector<Ref<GameObject>> _pieces;
  std::vector<Pose> _startPoses;
  std::vector<Ref<GameObject>> _characters;
  std::vector<Ref<GameObject>> _towers;
  std::vector<Ref<GameObject>> _trees;
};

}  // namespace bench
}  // namespace sw
