/*
 * Builds a seeded physics level and gives its characters and towers small components that keep it
 * busy. The constructor makes every object; from then on the scene drives the components,
 * characters walking in the physics step and searching for wood each frame, towers searching for
 * characters on a timer. Every search goes through Timed, which adds to the one set of counters
 * inside LevelSim. The components hold plain pointers to those counters, so the LevelSim must stay
 * in place for as long as they run.
 */
#include "bench/levelsim/level_sim.h"

#include <chrono>
#include <cmath>
#include <string>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/cylinder_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace sw::bench {
namespace {

// Layers are bit positions in a query's mask: wood, layer 6, is searched with 1 << 6 = 64.
constexpr int kWoodLayer = 6;
constexpr int kTreeLayer = 7;
constexpr int kTowerLayer = 8;
constexpr int kCharacterLayer = 3;
constexpr float kWoodSearchRadius = 3.0f;
constexpr float kCarrierSearchRadius = 4.0f;
constexpr double kTowerInterval = 0.05;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times a component's work when the counters ask for it; the query time is kept apart.
class Timed {
 public:
  explicit Timed(LevelSimCounters& c) : _c(c) {
    if (_c.timing) {
      _start = Clock::now();
    }
  }
  // As a destructor this also covers early returns, such as a tower's frame without a check.
  ~Timed() {
    if (_c.timing) {
      _c.componentSeconds += Since(_start);
    }
  }
  // The query's time is taken off here because the destructor later adds the whole span: with 5 ms
  // in all and 3 ms in the query, componentSeconds gets -3 + 5 = 2 ms.
  void Query(const Vec3& center, float radius, int mask, std::vector<Collider*>& found) {
    const Clock::time_point start = _c.timing ? Clock::now() : Clock::time_point();
    _c.hits += Physics::OverlapSphere(center, radius, mask, found);
    _c.queries++;
    if (_c.timing) {
      const double spent = Since(start);
      _c.querySeconds += spent;
      _c.componentSeconds -= spent;
    }
  }

 private:
  LevelSimCounters& _c;
  Clock::time_point _start;
};

}  // namespace

// The step count rises after its use, so the first step repeats the constructor's position. At
// 0.016 rad a step, a round takes about 393 steps.
void SimCharacter::FixedUpdate() {
  Timed timed(*counters);
  const float a = static_cast<float>(_steps) * 0.02f * 0.8f + 1.57f * static_cast<float>(index);
  transform().SetPosition(
      {std::cos(a) * 6.0f + 2.0f * static_cast<float>(index), 0.9f, std::sin(a) * 6.0f});
  _steps++;
}

void SimCharacter::Update() {
  if (Time::frameCount() < 3) {
    return;
  }
  Timed timed(*counters);
  timed.Query(transform().position(), kWoodSearchRadius, 1 << kWoodLayer, _found);
}

void SimTower::Update() {
  Timed timed(*counters);
  // The small slack lets a time that rounding left just under the mark count as due.
  if (Time::timeAsDouble() + 1e-9 < _nextCheck) {
    return;
  }
  // Counting on from the due time, not from now, keeps the mean rate; after a long frame, the
  // missed checks follow one per Update.
  _nextCheck += kTowerInterval;
  timed.Query(transform().position(), kCarrierSearchRadius, 1 << kCharacterLayer, _found);
}

// Each piece gets 6.4 square units: 1000 pieces give a side of 80.
float LevelSim::Side(int pieces) {
  return std::sqrt(static_cast<float>(pieces) * 6.4f);
}

// The same seed repeats the scene just as long as the random draws keep their order: the trees
// first, then the pieces.
LevelSim::LevelSim(Scene& scene, int pieces, uint64_t seed) : _side(Side(pieces)) {
  Random::InitState(seed);
  const float half = _side * 0.5f;
  GameObject* level = scene.CreateGameObject("Level");

  GameObject* ground = scene.CreateGameObject("Ground", level);
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  // Reaches 5 units past the square on each side: 90 units wide for a side of 80.
  ground->AddComponent<BoxCollider>()->size = {2.0f * (half + 5.0f), 1.0f, 2.0f * (half + 5.0f)};

  for (int i = 0; i < kTrees; ++i) {
    GameObject* tree = scene.CreateGameObject("Tree" + std::to_string(i), level);
    tree->layer = kTreeLayer;
    const float x = Random::Range(-half, half);
    const float z = Random::Range(-half, half);
    tree->transform().SetPosition({x, 1.5f, z});
    auto* trunk = tree->AddComponent<CylinderCollider>();
    trunk->radius = 0.5f;
    trunk->height = 3.0f;
    _trees.emplace_back(tree);
  }

  for (int i = 0; i < kTowers; ++i) {
    GameObject* tower = scene.CreateGameObject("Tower" + std::to_string(i), level);
    tower->layer = kTowerLayer;
    // For a side of 80 the towers stand at x = -26.7, -8.9, 8.9 and 26.7.
    tower->transform().SetPosition(
        {-_side / 3.0f + static_cast<float>(i) * _side / 4.5f, 4.0f, 0.0f});
    tower->AddComponent<BoxCollider>()->size = {3.0f, 8.0f, 3.0f};
    tower->AddComponent<SimTower>()->counters = &_counters;
    _towers.emplace_back(tower);
  }

  for (int i = 0; i < kCharacters; ++i) {
    GameObject* character = scene.CreateGameObject("Character" + std::to_string(i), level);
    character->layer = kCharacterLayer;
    const float a = 1.57f * static_cast<float>(i);
    character->transform().SetPosition(
        {std::cos(a) * 6.0f + 2.0f * static_cast<float>(i), 0.9f, std::sin(a) * 6.0f});
    auto* capsule = character->AddComponent<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 1.8f;  // 1.0 between the centres of the end spheres
    capsule->direction = 2;
    character->AddComponent<Rigidbody>()->isKinematic = true;
    auto* walker = character->AddComponent<SimCharacter>();
    walker->index = i;
    walker->counters = &_counters;
    _characters.emplace_back(character);
  }

  for (int i = 0; i < pieces; ++i) {
    GameObject* piece = scene.CreateGameObject("Wood", level);
    piece->layer = kWoodLayer;
    Pose pose;
    const float x = Random::Range(-half, half);
    const float z = Random::Range(-half, half);
    const float y = Random::Range(0.5f, 3.0f);
    const float b = Random::Range(0.0f, 89.0f);
    const float c = Random::Range(0.0f, 89.0f);
    pose.position = {x, y, z};
    pose.rotation = math::Euler(-90.0f, b, c);
    piece->transform().SetPositionAndRotation(pose.position, pose.rotation);
    piece->AddComponent<BoxCollider>()->size = {0.5f, 0.16f, 0.16f};
    piece->AddComponent<Rigidbody>()->mass = 0.2f;
    // The two lists grow together; ResetPieces relies on equal indices.
    _pieces.emplace_back(piece);
    _startPoses.push_back(pose);
  }
}

void LevelSim::ResetPieces() {
  for (size_t i = 0; i < _pieces.size(); ++i) {
    GameObject* piece = _pieces[i].Get();
    if (piece == nullptr) {
      continue;
    }
    piece->transform().SetPositionAndRotation(_startPoses[i].position, _startPoses[i].rotation);
    auto* body = piece->GetComponent<Rigidbody>();
    // Otherwise a piece would start its new fall with the speed of the last one.
    body->SetVelocity(Vec3(0.0f));
    body->SetAngularVelocity(Vec3(0.0f));
    body->WakeUp();
  }
}

}  // namespace sw::bench
