#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <LinearMath/btAlignedObjectArray.h>

#include "engine/core/object.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"
#include "engine/math/ray.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"

class btBroadphaseInterface;
class btCollisionAlgorithm;
struct btCollisionAlgorithmCreateFunc;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btConvexPenetrationDepthSolver;
class btDiscreteDynamicsWorld;
class btOverlapFilterCallback;
class btPersistentManifold;
struct btDbvtBroadphase;
struct btDbvtNode;

namespace sw {

class Collider;
class PhysicsBody;
struct RaycastHit;

// The physics of one scene, over a Bullet dynamics world. Each physics step (FixedStep, after
// FixedUpdate) it:
//   1. moves the bodies whose transforms were moved since the last step (by code, a tween or a
//      reparent) and applies changed collider and Rigidbody settings;
//   2. steps the Bullet world by exactly the fixed step;
//   3. writes the pose of every awake dynamic body back to its transform;
//   4. delivers the contacts that began in the step: OnCollisionEnter, or OnTriggerEnter when
//      either collider is a trigger, to the components of both objects.
// A pair begins once and begins again only after it has separated. Collision events need a
// dynamic body on one side, trigger events a Rigidbody (kinematic or not) on one side; static
// colliders never meet each other.
//
// A step costs what is awake, not what the level holds: a dynamic body that Bullet puts to sleep
// comes to rest, out of Bullet's per-step walks and without pairs, its broadphase entry kept.
// It wakes when its transform moves (beyond rounding: code that holds a body where it is neither
// wakes it nor keeps it awake), when code pushes it or changes its velocity, or when the
// broadphase finds it near an awake body it would collide with (a pair callback, so nothing is
// looked up per body); its pairs are found again then, and contacts it had when it came to rest
// do not begin again. A collider switched off parks its broadphase entry (no pairs) and takes it
// back when it is switched on, so that switching costs no allocation; a parked entry waits far
// from the level, where no walk of the broadphase near the level passes it.
class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  void FixedStep(float dt) override;

  // Queries; Physics:: calls these on the current scene's world.
  // A collider added since the last step is brought up to date first, so that one made and
  // sized by code in the same frame is found as it is.
  int OverlapSphere(const Vec3& center, float radius, int layerMask,
                    std::vector<Collider*>& results);
  bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit);

  // Moves every body whose transform moved, as the next step would.
  void SyncTransforms();

  // Membership, used by colliders and rigidbodies. Remove parks the collider's broadphase entry;
  // Discard (the collider goes) lets it go too.
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Discard(Collider& collider);
  // Keeps the memory of a discarded collider's body for the bodies to come.
  void Recycle(std::unique_ptr<PhysicsBody, Collider::BodyDeleter>& body);
  // Rebuilds a member's body after its Rigidbody came or went.
  void Rebuild(Collider& collider);
  // Passes one member's changes on at once, as the next step would.
  void Refresh(PhysicsBody& body);

  // Bodies in the world: live ones and resting ones.
  int bodyCount() const { return static_cast<int>(_live.size() + _resting.size()); }
  int restingCount() const { return static_cast<int>(_resting.size()); }
  int parkedCount() const { return static_cast<int>(_parked.size()); }

  // Used by the bodies themselves.
  void NoteMoved(PhysicsBody& body);
  void Wake(PhysicsBody& body);
  void DropParked(PhysicsBody& body);

  // Where the time of the physics steps went, for the benchmarks.
  struct Stats {
    int64_t steps = 0;
    double syncSeconds = 0.0;
    double simulateSeconds = 0.0;
    double writeBackSeconds = 0.0;
    double eventSeconds = 0.0;
  };
  void SetStatsEnabled(bool enabled) { _statsEnabled = enabled; }
  const Stats& stats() const { return _stats; }

  btDiscreteDynamicsWorld& bulletWorld() const { return *_world; }

 private:
  // A contact that began during the step, kept until it is delivered.
  struct Begin {
    Ref<Collider> a;
    Ref<Collider> b;
    btPersistentManifold* manifold = nullptr;  // valid until the end of the step
    bool trigger = false;
    int count = 0;
    ContactPoint points[4];  // as seen from a
    Vec3 velocityA{0.0f};
    Vec3 velocityB{0.0f};
  };

  class Dynamics;
  class Filter;
  friend class Filter;

  static void OnContactStarted(btPersistentManifold* const& manifold);
  void QueueBegin(btPersistentManifold& manifold);
  void SnapshotBegins();
  void DeliverBegins();
  void Deliver(Collider& self, Collider& other, const Begin& begin, bool selfIsA);
  void WriteBack();
  void SyncFresh();
  bool WalkedBefore(const btDbvtNode* a, const btDbvtNode* b);

  void KeepRoom();
  void Link(std::vector<PhysicsBody*>& list, PhysicsBody& body, int state);
  void Unlink(std::vector<PhysicsBody*>& list, PhysicsBody& body);
  std::vector<PhysicsBody*>& ListOf(PhysicsBody& body);
  // Rest and waking.
  void QueueWake(PhysicsBody& body);
  void WakeQueued();
  void Thaw(PhysicsBody& body);
  void RestSleepers();
  void DropPairs(bool noteTouching);
  void FindPairs(PhysicsBody& body);
  void ForgetRestingContacts();
  // Parking.
  void Park(PhysicsBody& body);
  bool Unpark(PhysicsBody& body);
  void MoveAside(PhysicsBody& body);
  void FreeProxy(PhysicsBody& body);
  void Forget(PhysicsBody& body);

  std::unique_ptr<btCollisionConfiguration> _configuration;
  std::unique_ptr<btConvexPenetrationDepthSolver> _penetration;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> _capsuleBox;
  std::unique_ptr<btCollisionDispatcher> _dispatcher;
  std::unique_ptr<btBroadphaseInterface> _broadphase;
  std::unique_ptr<btOverlapFilterCallback> _pairFilter;
  std::unique_ptr<btConstraintSolver> _solver;
  std::unique_ptr<btDiscreteDynamicsWorld> _world;

  btDbvtBroadphase* _dbvt = nullptr;                       // the broadphase, as what it is
  btAlignedObjectArray<const btDbvtNode*> _nodeStack;      // reused by every walk of its trees
  btAlignedObjectArray<btPersistentManifold*> _manifolds;  // reused when pairs are dropped
  std::vector<const btDbvtNode*> _queryHits;               // reused by every query
  std::vector<const btDbvtNode*> _pathA;                   // reused to order the hits
  std::vector<const btDbvtNode*> _pathB;
  Dynamics* _dynamics = nullptr;  // the world, as what it is

  // Each body knows its index in the list of its state.
  std::vector<PhysicsBody*> _live;
  std::vector<PhysicsBody*> _resting;
  std::vector<PhysicsBody*> _parked;
  std::vector<PhysicsBody*> _fresh;     // added since the last step
  std::vector<PhysicsBody*> _moved;     // resting bodies whose transforms moved
  std::vector<PhysicsBody*> _wakes;     // resting bodies an awake body came near
  std::vector<PhysicsBody*> _thawed;    // woken since the last step's contacts
  std::vector<PhysicsBody*> _sleepers;  // put to sleep by the last step
  std::vector<void*> _spareBodies;      // memory of bodies that went, for bodies to come
  std::vector<Begin> _begins;
  int _beginCount = 0;
  Collision _collision;  // reused for every delivery
  Vec3 _gravity{0.0f, -9.81f, 0.0f};
  bool _stepping = false;
  bool _statsEnabled = false;
  Stats _stats;
};

}  // namespace sw
