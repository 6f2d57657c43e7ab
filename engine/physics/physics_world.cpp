#include "engine/physics/physics_world.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/game_object.h"
#include "engine/physics/capsule_box.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/rigidbody.h"

namespace sw {
namespace {

// A ray of "any length" still needs an end point for Bullet.
constexpr float kLongestRay = 1e6f;
// The common engines let a body sleep after about half a second at rest; Bullet waits two.
constexpr float kTimeToSleep = 0.5f;
// How far below the level parked broadphase entries wait.
constexpr float kParkingDepth = -5000.0f;
// The share of an overlap undone in one step.
constexpr float kPushOutRate = 0.8f;
// Room kept for the contacts that begin in one step, and for the broadphase's walks along rays
// (the depth of its tree).
constexpr size_t kBeginRoom = 128;
// The contacts, bodies and pairs of a busy step, which Bullet's working arrays have room for.
constexpr int kBusyStep = 256;
constexpr int kRayStackRoom = 128;
// The step of the scratch scene that makes that room.
constexpr float kWarmStep = 0.02f;
// The manifolds one pair of bodies has (a pair of convex shapes has one).
constexpr int kPairManifolds = 4;
// Up to this many members, a sphere query checks each of them instead of walking the tree.
constexpr size_t kScannedWorld = 64;
// Room a query's result list gets at its first use.
constexpr size_t kQueryRoom = 32;
// The solver's passes over the contacts of a step.
constexpr int kSolverIterations = 5;

btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
Vec3 ToVec3(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

PhysicsBody* BodyOf(const btCollisionObject* object) {
  return object != nullptr ? static_cast<PhysicsBody*>(object->getUserPointer()) : nullptr;
}

// The low ten bits of `v`, in reverse order.
unsigned ReverseBits10(unsigned v) {
  unsigned r = 0;
  for (int i = 0; i < 10; ++i) {
    r = (r << 1) | ((v >> i) & 1u);
  }
  return r;
}

bool InMask(int layerMask, int layer) {
  return (static_cast<unsigned>(layerMask) >> (layer & 31) & 1u) != 0;
}

// The collision matrix and the kinds are read at every step, since layers and flags change in
// play: a pair on ignored layers, or of two bodies that neither respond nor trigger, gets no
// contacts.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  const auto* objectA = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* objectB = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Two sleeping bodies keep their contacts as they are; Bullet would skip them too.
  if (!objectA->isActive() && !objectB->isActive()) {
    return;
  }
  const PhysicsBody* a = BodyOf(objectA);
  const PhysicsBody* b = BodyOf(objectB);
  if (a == nullptr || b == nullptr || !Physics::LayersCollide(a->stepLayer(), b->stepLayer())) {
    return;
  }
  const bool anyDynamic =
      a->kind() == PhysicsBody::Kind::Dynamic || b->kind() == PhysicsBody::Kind::Dynamic;
  if (!anyDynamic && !a->isTrigger() && !b->isTrigger()) {
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// How far a point is from a collider shape's core (the shape without its margin, which rounds it
// off), in the shape's own frame; negative for a shape colliders do not make.
btScalar CoreDistance(const btConvexShape& shape, const btVector3& p) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3& half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithoutMargin();
      btVector3 nearest = p;
      nearest.setMax(-half);
      nearest.setMin(half);
      return (p - nearest).length();
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return p.length();  // the whole radius is margin
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const int axis = capsule.getUpAxis();
      const btScalar half = capsule.getHalfHeight();
      btVector3 nearest(0, 0, 0);
      nearest[axis] = btMax(-half, btMin(half, p[axis]));
      return (p - nearest).length();  // the radius is margin
    }
    case CYLINDER_SHAPE_PROXYTYPE: {
      const auto& cylinder = static_cast<const btCylinderShape&>(shape);
      const int axis = cylinder.getUpAxis();
      const btVector3& half = cylinder.getHalfExtentsWithoutMargin();
      btVector3 radial = p;
      radial[axis] = 0;
      const btScalar outward = btMax(radial.length() - half[axis == 0 ? 1 : 0], btScalar(0));
      const btScalar along = btMax(btFabs(p[axis]) - half[axis], btScalar(0));
      return btSqrt(outward * outward + along * along);
    }
    default:
      return -1;
  }
}

// An object counts as gone from the moment it or an ancestor is marked for destruction.
bool Live(const Collider* c) {
  if (c == nullptr || !c->isActiveAndEnabled()) {
    return false;
  }
  for (const GameObject* o = &c->gameObject(); o != nullptr; o = o->parent()) {
    if (o->IsDestroyed()) {
      return false;
    }
  }
  return true;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Bullet's world, with these changes. Sleeping bodies are left alone before the solver runs: Bullet
// damps and predicts the motion of every non-static body each step, asleep or not. And bodies
// can leave and rejoin the arrays the world walks each step while keeping their broadphase
// entry, which is how resting and parked bodies cost nothing per step. Without continuous
// collision, nothing is predicted for swept contacts.
class PhysicsWorld::Dynamics : public btDiscreteDynamicsWorld {
 public:
  Dynamics(PhysicsWorld& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
           btConstraintSolver* solver, btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), _owner(owner) {}

  // Takes the bodies marked as leaving out of the walked arrays, keeping the order of the rest.
  void DetachLeaving() {
    int kept = 0;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* object = m_collisionObjects[i];
      const PhysicsBody* body = BodyOf(object);
      if (body != nullptr && body->leaving) {
        object->setWorldArrayIndex(-1);
        continue;
      }
      object->setWorldArrayIndex(kept);
      m_collisionObjects[kept++] = object;
    }
    m_collisionObjects.resize(kept);
    kept = 0;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* rigid = m_nonStaticRigidBodies[i];
      const PhysicsBody* body = BodyOf(rigid);
      if (body == nullptr || !body->leaving) {
        m_nonStaticRigidBodies[kept++] = rigid;
      }
    }
    m_nonStaticRigidBodies.resize(kept);
  }

  // Room for `count` bodies in the walked arrays and in the islands' working list.
  void KeepRoom(int count) {
    if (m_collisionObjects.capacity() < count) {
      m_collisionObjects.reserve(2 * count);
      m_nonStaticRigidBodies.reserve(2 * count);
      getSimulationIslandManager()->getUnionFind().allocate(2 * count);
    }
  }

  // Bullet's island manager and this world's island callback keep working arrays that grow at
  // the busiest step so far (the most manifolds of a step, the largest island) and take no
  // reserve from outside. One step of a scratch scene grows them before the level's bodies come:
  // a row of `count` balls, each within the broadphase's reach of the next but apart (so that no
  // contact is worked out), makes one island of `count` bodies and manifolds. The scratch scene has
  // a broadphase, dispatcher and solver of its own, so that the world's own (ids, pairs, pools,
  // tree) are as new afterwards.
  void WarmIslands(int count, btScalar dt) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = count;
    info.m_defaultMaxCollisionAlgorithmPoolSize = count;
    btDefaultCollisionConfiguration configuration(info);
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btBroadphaseInterface* const ownBroadphase = m_broadphasePairCache;
    btDispatcher* const ownDispatcher = m_dispatcher1;
    btConstraintSolver* const ownSolver = m_constraintSolver;
    m_broadphasePairCache = &broadphase;
    m_dispatcher1 = &dispatcher;
    setConstraintSolver(&solver);
    _warming = true;

    btSphereShape ball(0.5f);
    btVector3 inertia(0, 0, 0);
    ball.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    bodies.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      btRigidBody::btRigidBodyConstructionInfo body(1.0f, nullptr, &ball, inertia);
      body.m_startWorldTransform.setOrigin(btVector3(btScalar(i) * 1.01f, 0, 0));
      bodies.push_back(std::make_unique<btRigidBody>(body));
      addRigidBody(bodies.back().get());
    }
    stepSimulation(dt, 0, dt);
    // The pairs go at once: each body's removal would walk all of them.
    struct DropAll : btOverlapCallback {
      bool processOverlap(btBroadphasePair& /*pair*/) override { return true; }
    };
    DropAll dropAll;
    broadphase.getOverlappingPairCache()->processAllOverlappingPairs(&dropAll, &dispatcher);
    for (const std::unique_ptr<btRigidBody>& body : bodies) {
      removeRigidBody(body.get());
    }

    _warming = false;
    setConstraintSolver(ownSolver);
    m_dispatcher1 = ownDispatcher;
    m_broadphasePairCache = ownBroadphase;
  }

  // Puts a body whose broadphase entry is in place back into the walked arrays, as
  // addRigidBody would.
  void Attach(btRigidBody& body) {
    body.setWorldArrayIndex(m_collisionObjects.size());
    m_collisionObjects.push_back(&body);
    if (!body.isStaticObject()) {
      m_nonStaticRigidBodies.push_back(&body);
    } else {
      body.setActivationState(ISLAND_SLEEPING);
    }
  }

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (!body->isStaticOrKinematicObject() && body->isActive()) {
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
      }
    }
  }

  // No body sweeps its motion (continuous collision is never switched on), so Bullet's
  // prediction of every awake body's motion for swept contacts would find nothing.
  void createPredictiveContacts(btScalar /*timeStep*/) override {
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
  }

  // Resting bodies that the moves of this step brought near awake ones wake before the contacts
  // are computed, so that they take part in this very step.
  void performDiscreteCollisionDetection() override {
    updateAabbs();
    computeOverlappingPairs();
    if (!_warming) {
      _owner._dbvt->m_stageCurrent = 0;
      _owner.WakeQueued();
    }
    m_dispatcher1->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(),
                                             getDispatchInfo(), m_dispatcher1);
  }

 private:
  PhysicsWorld& _owner;
  bool _warming = false;
};

// Bullet's solver and dispatcher grow their working arrays to the most contacts and pairs a step
// has had; these start with room for a busy step (a carried stack falling apart at once), so that
// a burst in play does not grow them.
class RoomySolver final : public btSequentialImpulseConstraintSolver {
 public:
  explicit RoomySolver(int contacts) {
    m_tmpSolverBodyPool.reserve(contacts);
    m_tmpSolverContactConstraintPool.reserve(contacts);
    m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
    m_orderTmpConstraintPool.reserve(contacts);
    m_orderFrictionConstraintPool.reserve(contacts);
  }
};

class RoomyDispatcher final : public btCollisionDispatcher {
 public:
  RoomyDispatcher(btCollisionConfiguration* configuration, int manifolds)
      : btCollisionDispatcher(configuration) {
    m_manifoldsPtr.reserve(manifolds);
  }
};

// The pair cache grows its array and hash tables to the most pairs it has held: it gets room for
// `pairs` from the start, by holding as many pairs of stand-in entries for a moment. Pairs keep
// the order in which they came whatever the room, so this changes no step.
void MakePairRoom(btOverlappingPairCache& cache, int pairs, btDispatcher& dispatcher) {
  std::vector<btBroadphaseProxy> entries(static_cast<size_t>(pairs) + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].m_uniqueId = static_cast<int>(i) + 1;
    entries[i].m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    entries[i].m_collisionFilterMask = btBroadphaseProxy::AllFilter;
  }
  for (size_t i = 1; i < entries.size(); ++i) {
    cache.addOverlappingPair(&entries[0], &entries[i]);
  }
  for (size_t i = entries.size() - 1; i >= 1; --i) {
    cache.removeOverlappingPair(&entries[0], &entries[i], &dispatcher);
  }
}

// Which pairs the broadphase keeps. Static colliders never meet each other; parked ones meet
// nothing. A resting body meets nobody either; an awake body that would collide with it (or
// trigger on it) wakes it instead, and its pairs are found as it wakes. Every other pair is kept,
// so that a body may turn kinematic or dynamic in place.
class PhysicsWorld::Filter : public btOverlapFilterCallback {
 public:
  explicit Filter(PhysicsWorld& world) : _world(world) {}

  bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                               btBroadphaseProxy* proxy1) const override {
    PhysicsBody* a = BodyOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    PhysicsBody* b = BodyOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    using State = PhysicsBody::State;
    using Kind = PhysicsBody::Kind;
    if (a == nullptr || b == nullptr || a->state == State::Parked || b->state == State::Parked ||
        a->state == State::Out || b->state == State::Out) {
      return false;
    }
    if (a->state == State::Resting || b->state == State::Resting) {
      PhysicsBody* resting = a->state == State::Resting ? a : b;
      const PhysicsBody* other = resting == a ? b : a;
      if (other->state == State::Live && other->kind() != Kind::Static &&
          Physics::LayersCollide(a->layer(), b->layer())) {
        _world.QueueWake(*resting);
      }
      return false;
    }
    return a->kind() != Kind::Static || b->kind() != Kind::Static;
  }

 private:
  PhysicsWorld& _world;
};

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene) {
  _configuration = std::make_unique<btDefaultCollisionConfiguration>();
  _dispatcher = std::make_unique<RoomyDispatcher>(_configuration.get(), kBusyStep);
  _dispatcher->setNearCallback(&NearCallback);
  // Characters and trees are capsules, and what they meet most is boxes.
  _penetration = std::make_unique<btGjkEpaPenetrationDepthSolver>();
  _capsuleBox = std::make_unique<CapsuleBoxAlgorithm::CreateFunc>(_penetration.get());
  _dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           _capsuleBox.get());
  _dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                           _capsuleBox.get());
  auto broadphase = std::make_unique<btDbvtBroadphase>();
  _dbvt = broadphase.get();
  _broadphase = std::move(broadphase);
  MakePairRoom(*_broadphase->getOverlappingPairCache(), kBusyStep, *_dispatcher);
  _pairFilter = std::make_unique<Filter>(*this);
  _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_pairFilter.get());
  _solver = std::make_unique<RoomySolver>(kBusyStep);
  auto dynamics = std::make_unique<Dynamics>(*this, _dispatcher.get(), _broadphase.get(),
                                             _solver.get(), _configuration.get());
  _dynamics = dynamics.get();
  _world = std::move(dynamics);
  _dynamics->WarmIslands(kBusyStep, kWarmStep);
  _gravity = Physics::gravity();
  _world->setGravity(ToBt(_gravity));
  // A body pushed into another by its transform (the player walks so) is pushed back out within
  // a few steps, as the common engines do, without gaining speed from it.
  _world->getSolverInfo().m_splitImpulse = 1;
  _world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
  _world->getSolverInfo().m_erp2 = kPushOutRate;
  // Half of Bullet's passes over the contacts: piles of wood still come to rest as they should.
  _world->getSolverInfo().m_numIterations = kSolverIterations;
  // Sleeping bodies keep their bounds; moved ones are refreshed one by one.
  _world->setForceUpdateAllAabbs(false);
  // The first ray test makes the broadphase's stack for rays; it is made here instead.
  _dbvt->m_rayTestStacks[0].reserve(kRayStackRoom);
  _nodeStack.reserve(kRayStackRoom);
  _manifolds.reserve(kPairManifolds);
  _begins.reserve(kBeginRoom);
  _collision.contacts.reserve(4);
  _queryHits.reserve(kQueryRoom);
  _pathA.reserve(kQueryRoom);
  _pathB.reserve(kQueryRoom);
  gDeactivationTime = kTimeToSleep;
  gContactStartedCallback = &PhysicsWorld::OnContactStarted;
}

PhysicsWorld::~PhysicsWorld() {
  while (!_live.empty()) {
    Discard(_live.back()->collider());
  }
  while (!_resting.empty()) {
    Discard(_resting.back()->collider());
  }
  while (!_parked.empty()) {
    DropParked(*_parked.back());
  }
  for (void* spare : _spareBodies) {
    ::operator delete(spare);
  }
  _world.reset();
  _solver.reset();
  _broadphase.reset();
  _pairFilter.reset();
  _dispatcher.reset();
  _configuration.reset();
}

std::vector<PhysicsBody*>& PhysicsWorld::ListOf(PhysicsBody& body) {
  switch (body.state) {
    case PhysicsBody::State::Resting:
      return _resting;
    case PhysicsBody::State::Parked:
      return _parked;
    default:
      return _live;
  }
}

void PhysicsWorld::Link(std::vector<PhysicsBody*>& list, PhysicsBody& body, int state) {
  body.state = static_cast<PhysicsBody::State>(state);
  body.index = static_cast<int>(list.size());
  list.push_back(&body);
}

void PhysicsWorld::Unlink(std::vector<PhysicsBody*>& list, PhysicsBody& body) {
  const auto index = static_cast<size_t>(body.index);
  list[index] = list.back();
  list[index]->index = body.index;
  list.pop_back();
  body.index = -1;
  body.state = PhysicsBody::State::Out;
}

void PhysicsWorld::Add(Collider& collider) {
  if (collider._body == nullptr) {
    KeepRoom();
    if (_spareBodies.empty()) {
      collider._body.reset(new PhysicsBody(collider));
    } else {
      collider._body.reset(new (_spareBodies.back()) PhysicsBody(collider));
      _spareBodies.pop_back();
    }
  }
  PhysicsBody& body = *collider._body;
  if (body.world != nullptr) {
    return;
  }
  body.world = this;
  if (!Unpark(body)) {
    body.Build(_gravity);
    Link(_live, body, static_cast<int>(PhysicsBody::State::Live));
    _world->addRigidBody(&body.bullet());
  }
  _fresh.push_back(&body);
}

// Every list of bodies has room for all the bodies the world has, so that bodies going from one
// state to another in play never grow one; the room grows with the world as bodies are made.
void PhysicsWorld::KeepRoom() {
  const size_t count = _live.size() + _resting.size() + _parked.size() + 1;
  for (std::vector<PhysicsBody*>* list :
       {&_live, &_resting, &_parked, &_fresh, &_moved, &_wakes, &_thawed, &_sleepers}) {
    if (list->capacity() < count) {
      list->reserve(std::max<size_t>(2 * count, 64));
    }
  }
  if (_spareBodies.capacity() < count) {
    _spareBodies.reserve(std::max<size_t>(2 * count, 64));
  }
  _dynamics->KeepRoom(static_cast<int>(std::max<size_t>(count, 64)));
}

// The memory of a collider's body outlives it here, for the next body the world makes: a level
// built where the last one was, or a collider first switched on in play, takes it.
void PhysicsWorld::Recycle(std::unique_ptr<PhysicsBody, Collider::BodyDeleter>& body) {
  PhysicsBody* old = body.release();
  std::destroy_at(old);
  _spareBodies.push_back(old);
}

bool PhysicsWorld::Unpark(PhysicsBody& body) {
  if (body.parkedIn != nullptr && (body.parkedIn != this || !body.CanRebuildInPlace())) {
    body.parkedIn->DropParked(body);
  }
  if (body.parkedIn != this) {
    return false;
  }
  // Rebuilt in its own memory, the body keeps its broadphase entry; the entry takes a new id,
  // since pairs it had before it was parked are over.
  btBroadphaseProxy* proxy = body.bullet().getBroadphaseHandle();
  Unlink(_parked, body);
  body.parkedIn = nullptr;
  body.Build(_gravity);
  btRigidBody& rigid = body.bullet();
  rigid.setBroadphaseHandle(proxy);
  proxy->m_clientObject = &rigid;
  proxy->m_uniqueId = ++_dbvt->m_gid;
  const bool dynamic = !(rigid.isStaticObject() || rigid.isKinematicObject());
  proxy->m_collisionFilterGroup =
      dynamic ? int(btBroadphaseProxy::DefaultFilter) : int(btBroadphaseProxy::StaticFilter);
  proxy->m_collisionFilterMask =
      dynamic ? int(btBroadphaseProxy::AllFilter)
              : int(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  Link(_live, body, static_cast<int>(PhysicsBody::State::Live));
  _dynamics->Attach(rigid);
  _world->updateSingleAabb(&rigid);
  FindPairs(body);
  return true;
}

void PhysicsWorld::Remove(Collider& collider) {
  PhysicsBody* body = collider._body.get();
  if (body == nullptr || body->world != this) {
    return;
  }
  Park(*body);
}

void PhysicsWorld::Park(PhysicsBody& body) {
  if (body.state == PhysicsBody::State::Live) {
    body.leaving = true;
    DropPairs(false);
    _dynamics->DetachLeaving();
    body.leaving = false;
    Unlink(_live, body);
  } else {
    body.transform().SetObserver(nullptr);
    Unlink(_resting, body);
  }
  MoveAside(body);
  body.Release();
  Forget(body);
  body.world = nullptr;
  body.parkedIn = this;
  Link(_parked, body, static_cast<int>(PhysicsBody::State::Parked));
}

void PhysicsWorld::Discard(Collider& collider) {
  PhysicsBody* body = collider._body.get();
  if (body == nullptr) {
    return;
  }
  if (body->parkedIn != nullptr) {
    body->parkedIn->DropParked(*body);
  }
  if (body->world != this) {
    return;
  }
  if (body->state == PhysicsBody::State::Live) {
    _world->removeRigidBody(&body->bullet());
    Unlink(_live, *body);
  } else {
    body->transform().SetObserver(nullptr);
    FreeProxy(*body);
    Unlink(_resting, *body);
  }
  body->Release();
  Forget(*body);
  body->world = nullptr;
}

// A body that leaves the world leaves the step's lists too.
void PhysicsWorld::Forget(PhysicsBody& body) {
  std::erase(_fresh, &body);
  if (body.moved) {
    std::erase(_moved, &body);
    body.moved = false;
  }
  if (body.wakeQueued) {
    std::erase(_wakes, &body);
    body.wakeQueued = false;
  }
  if (body.thawed) {
    std::erase(_thawed, &body);
    body.thawed = false;
  }
  body.restingWith.clear();
}

void PhysicsWorld::DropParked(PhysicsBody& body) {
  if (body.parkedIn != this) {
    return;
  }
  FreeProxy(body);
  Unlink(_parked, body);
  body.parkedIn = nullptr;
}

// A parked entry waits far below the level, each at a place of its own (parked entries never
// overlap each other either), so that the walks of the tree for pairs, queries and rays near the
// level never reach it. Moving a leaf within its tree reuses its nodes: no allocation.
void PhysicsWorld::MoveAside(PhysicsBody& body) {
  auto* proxy = static_cast<btDbvtProxy*>(body.bullet().getBroadphaseHandle());
  if (proxy == nullptr || proxy->leaf == nullptr) {
    return;
  }
  // Spots are dealt in bit-reversed order of the ids, so that entries parked one after another
  // land far apart and the parked part of the tree stays balanced: spots in a row would chain
  // every new one below the last, and each parking would walk the whole chain.
  const auto id = static_cast<unsigned>(proxy->m_uniqueId);
  const btVector3 spot(btScalar(ReverseBits10(id)) * 2, kParkingDepth,
                       btScalar(ReverseBits10(id >> 10)) * 2);
  const btVector3 half(0.25f, 0.25f, 0.25f);
  proxy->m_aabbMin = spot - half;
  proxy->m_aabbMax = spot + half;
  btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  _dbvt->m_sets[proxy->stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0].update(proxy->leaf, volume);
}

// A body out of the walked arrays has no pairs: its broadphase entry goes without the walk over
// every pair that Bullet's own removal makes.
void PhysicsWorld::FreeProxy(PhysicsBody& body) {
  auto* proxy = static_cast<btDbvtProxy*>(body.bullet().getBroadphaseHandle());
  if (proxy == nullptr) {
    return;
  }
  _dbvt->m_sets[proxy->stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0].remove(proxy->leaf);
  btDbvtProxy*& list = _dbvt->m_stageRoots[proxy->stage];
  if (proxy->links[0] != nullptr) {
    proxy->links[0]->links[1] = proxy->links[1];
  } else {
    list = proxy->links[1];
  }
  if (proxy->links[1] != nullptr) {
    proxy->links[1]->links[0] = proxy->links[0];
  }
  btAlignedFree(proxy);
  _dbvt->m_needcleanup = true;
  body.bullet().setBroadphaseHandle(nullptr);
}

void PhysicsWorld::Rebuild(Collider& collider) {
  PhysicsBody* body = collider._body.get();
  if (body == nullptr || body->world != this) {
    return;
  }
  if (body->state == PhysicsBody::State::Resting) {
    Thaw(*body);
  }
  // Rebuilt in place, keeping its index.
  _world->removeRigidBody(&body->bullet());
  body->Release();
  body->Build(_gravity);
  _world->addRigidBody(&body->bullet());
}

void PhysicsWorld::Refresh(PhysicsBody& body) {
  if (body.world != this) {
    return;
  }
  // A resting body takes a changed setting at once too.
  if (body.state == PhysicsBody::State::Resting && body.SettingsChanged()) {
    Thaw(body);
  }
  if (body.state == PhysicsBody::State::Live && body.Sync(*_world, _gravity)) {
    Rebuild(body.collider());
  }
}

void PhysicsWorld::NoteMoved(PhysicsBody& body) {
  if (body.state == PhysicsBody::State::Resting && !body.moved) {
    body.moved = true;
    _moved.push_back(&body);
  }
}

void PhysicsWorld::Wake(PhysicsBody& body) {
  if (body.world == this && body.state == PhysicsBody::State::Resting) {
    Thaw(body);
  }
}

void PhysicsWorld::QueueWake(PhysicsBody& body) {
  if (!body.wakeQueued) {
    body.wakeQueued = true;
    _wakes.push_back(&body);
  }
}

void PhysicsWorld::WakeQueued() {
  // Waking a body finds its pairs, which may queue more.
  while (!_wakes.empty()) {
    PhysicsBody* body = _wakes.back();
    _wakes.pop_back();
    body->wakeQueued = false;
    if (body->state == PhysicsBody::State::Resting) {
      Thaw(*body);
    }
  }
}

void PhysicsWorld::Thaw(PhysicsBody& body) {
  body.transform().SetObserver(nullptr);
  Unlink(_resting, body);
  Link(_live, body, static_cast<int>(PhysicsBody::State::Live));
  btRigidBody& rigid = body.bullet();
  body.ReadLayer();
  _dynamics->Attach(rigid);
  rigid.activate(true);
  if (_stepping) {
    rigid.applyGravity();  // the step applied gravity before the body woke
  }
  if (!body.thawed) {
    body.thawed = true;
    _thawed.push_back(&body);
  }
  FindPairs(body);
}

// The broadphase entries whose bounds meet the body's become its pairs again, through the pair
// filter (which wakes resting ones among them).
void PhysicsWorld::FindPairs(PhysicsBody& body) {
  struct Finder : btDbvt::ICollide {
    btDbvtBroadphase* broadphase = nullptr;
    btDbvtProxy* proxy = nullptr;
    void Process(const btDbvtNode* leaf) override {
      auto* other = static_cast<btDbvtProxy*>(leaf->data);
      if (other != proxy) {
        broadphase->m_paircache->addOverlappingPair(proxy, other);
      }
    }
  };
  Finder finder;
  finder.broadphase = _dbvt;
  finder.proxy = static_cast<btDbvtProxy*>(body.bullet().getBroadphaseHandle());
  if (finder.proxy == nullptr) {
    return;
  }
  const btDbvtVolume volume = finder.proxy->leaf->volume;
  for (const btDbvt& tree : _dbvt->m_sets) {
    tree.collideTVNoStackAlloc(tree.m_root, volume, _nodeStack, finder);
  }
}

// Drops every pair of a body marked as leaving; with noteTouching, each leaving body notes whom
// it touches.
void PhysicsWorld::DropPairs(bool noteTouching) {
  struct Dropper : btOverlapCallback {
    bool noteTouching = false;
    btManifoldArray* manifolds = nullptr;
    bool processOverlap(btBroadphasePair& pair) override {
      PhysicsBody* a =
          BodyOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
      PhysicsBody* b =
          BodyOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
      const bool aLeaves = a != nullptr && a->leaving;
      const bool bLeaves = b != nullptr && b->leaving;
      if (!aLeaves && !bLeaves) {
        return false;
      }
      if (noteTouching && pair.m_algorithm != nullptr) {
        manifolds->resize(0);
        pair.m_algorithm->getAllContactManifolds(*manifolds);
        bool touching = false;
        for (int i = 0; i < manifolds->size(); ++i) {
          touching = touching || (*manifolds)[i]->getNumContacts() > 0;
        }
        if (touching && aLeaves) {
          a->restingWith.push_back(pair.m_pProxy1->m_uniqueId);
        }
        if (touching && bLeaves) {
          b->restingWith.push_back(pair.m_pProxy0->m_uniqueId);
        }
      }
      return true;  // removed, its contacts with it
    }
  };
  Dropper dropper;
  dropper.noteTouching = noteTouching;
  dropper.manifolds = &_manifolds;
  _broadphase->getOverlappingPairCache()->processAllOverlappingPairs(&dropper, _dispatcher.get());
}

// The dynamic bodies Bullet put to sleep in the last step come to rest.
void PhysicsWorld::RestSleepers() {
  if (_sleepers.empty()) {
    return;
  }
  for (PhysicsBody* body : _sleepers) {
    body->leaving = true;
  }
  DropPairs(true);
  _dynamics->DetachLeaving();
  for (PhysicsBody* body : _sleepers) {
    body->leaving = false;
    Unlink(_live, *body);
    Link(_resting, *body, static_cast<int>(PhysicsBody::State::Resting));
    // The pose is read now, so that its next change is told.
    (void)body->transform().localToWorld();
    body->transform().SetObserver(body);
  }
  _sleepers.clear();
}

// The contacts found again by the bodies that woke before this step began have been seen.
void PhysicsWorld::ForgetRestingContacts() {
  for (PhysicsBody* body : _thawed) {
    body->thawed = false;
    body->restingWith.clear();
  }
  _thawed.clear();
}

void PhysicsWorld::SyncTransforms() {
  // Moved resting bodies wake first, then every live body is brought up to date.
  // A resting body set within rounding of where it rests stays at rest where it is.
  for (PhysicsBody* body : _moved) {
    body->moved = false;
    if (body->state == PhysicsBody::State::Resting && body->world == this &&
        !body->MovedSlightly()) {
      Thaw(*body);
    }
  }
  _moved.clear();
  const Vec3 gravity = Physics::gravity();
  if (gravity != _gravity) {
    _gravity = gravity;
    _world->setGravity(ToBt(gravity));
    while (!_resting.empty()) {
      Thaw(*_resting.back());
    }
    for (PhysicsBody* body : _live) {
      if (!(body->bullet().getFlags() & BT_DISABLE_WORLD_GRAVITY)) {
        body->bullet().setGravity(ToBt(gravity));
        body->bullet().activate(true);
      }
    }
  }
  // A rebuild keeps the body at its index, so the walk stays valid.
  for (size_t i = 0; i < _live.size(); ++i) {
    if (_live[i]->Sync(*_world, _gravity)) {
      Rebuild(_live[i]->collider());
    }
  }
  WakeQueued();
}

void PhysicsWorld::SyncFresh() {
  // Refresh may rebuild a body but never removes one, so the list stays as it is meanwhile.
  for (size_t i = 0; i < _fresh.size(); ++i) {
    Refresh(*_fresh[i]);
  }
  _fresh.clear();
}

void PhysicsWorld::FixedStep(float dt) {
  Clock::time_point start = _statsEnabled ? Clock::now() : Clock::time_point();
  _fresh.clear();
  SyncTransforms();
  if (_statsEnabled) {
    _stats.syncSeconds += Since(start);
    start = Clock::now();
  }

  // The step is passed explicitly: Bullet's own fixed sub-step would lose time at 0.02 s.
  _beginCount = 0;
  _stepping = true;
  _world->stepSimulation(dt, 0, dt);
  _stepping = false;
  // Every broadphase entry stays in the tree of moving ones: moving entries between Bullet's two
  // trees costs an allocation each time.
  _dbvt->m_stageCurrent = 0;
  SnapshotBegins();
  ForgetRestingContacts();
  if (_statsEnabled) {
    _stats.simulateSeconds += Since(start);
    start = Clock::now();
  }

  WriteBack();
  RestSleepers();
  if (_statsEnabled) {
    _stats.writeBackSeconds += Since(start);
    start = Clock::now();
  }

  DeliverBegins();
  if (_statsEnabled) {
    _stats.eventSeconds += Since(start);
    _stats.steps++;
  }
}

void PhysicsWorld::WriteBack() {
  for (PhysicsBody* body : _live) {
    if (body->kind() != PhysicsBody::Kind::Dynamic) {
      continue;
    }
    if (body->bullet().isActive()) {
      body->WriteBack();
    } else if (body->bullet().getActivationState() == ISLAND_SLEEPING) {
      _sleepers.push_back(body);
    }
  }
}

void PhysicsWorld::OnContactStarted(btPersistentManifold* const& manifold) {
  PhysicsBody* a = BodyOf(manifold->getBody0());
  PhysicsBody* b = BodyOf(manifold->getBody1());
  if (a == nullptr || b == nullptr || a->world == nullptr || a->world != b->world ||
      !a->world->_stepping) {
    return;
  }
  a->world->QueueBegin(*manifold);
}

void PhysicsWorld::QueueBegin(btPersistentManifold& manifold) {
  PhysicsBody& a = *BodyOf(manifold.getBody0());
  PhysicsBody& b = *BodyOf(manifold.getBody1());
  const bool trigger = a.isTrigger() || b.isTrigger();
  using Kind = PhysicsBody::Kind;
  // Triggers need a Rigidbody on one side, collisions a dynamic body.
  const bool wanted = trigger ? (a.kind() != Kind::Static || b.kind() != Kind::Static)
                              : (a.kind() == Kind::Dynamic || b.kind() == Kind::Dynamic);
  if (!wanted) {
    return;
  }
  // A contact a waking body had when it came to rest goes on; it does not begin again.
  if (!a.restingWith.empty() || !b.restingWith.empty()) {
    const int idA = a.bullet().getBroadphaseHandle()->m_uniqueId;
    const int idB = b.bullet().getBroadphaseHandle()->m_uniqueId;
    if (std::find(a.restingWith.begin(), a.restingWith.end(), idB) != a.restingWith.end() ||
        std::find(b.restingWith.begin(), b.restingWith.end(), idA) != b.restingWith.end()) {
      return;
    }
  }
  if (_beginCount == static_cast<int>(_begins.size())) {
    _begins.emplace_back();
  }
  Begin& begin = _begins[static_cast<size_t>(_beginCount++)];
  begin.a = &a.collider();
  begin.b = &b.collider();
  begin.manifold = &manifold;
  begin.trigger = trigger;
  begin.count = 0;
}

void PhysicsWorld::SnapshotBegins() {
  // Manifolds live on until the next step's broadphase pass or a removal, so this is the moment
  // to copy what the callbacks will be shown.
  for (int i = 0; i < _beginCount; ++i) {
    Begin& begin = _begins[static_cast<size_t>(i)];
    const btPersistentManifold& m = *begin.manifold;
    begin.count = std::min(m.getNumContacts(), 4);
    for (int k = 0; k < begin.count; ++k) {
      const btManifoldPoint& p = m.getContactPoint(k);
      ContactPoint& out = begin.points[k];
      out.point = ToVec3((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
      out.normal = ToVec3(p.m_normalWorldOnB);  // from b towards a
      out.separation = p.getDistance();
    }
    begin.velocityA = ToVec3(btRigidBody::upcast(m.getBody0())->getLinearVelocity());
    begin.velocityB = ToVec3(btRigidBody::upcast(m.getBody1())->getLinearVelocity());
    begin.manifold = nullptr;
  }
}

void PhysicsWorld::DeliverBegins() {
  for (int i = 0; i < _beginCount; ++i) {
    const Begin& begin = _begins[static_cast<size_t>(i)];
    if (Live(begin.a.Get()) && Live(begin.b.Get())) {
      Deliver(*begin.a.Get(), *begin.b.Get(), begin, true);
    }
    if (Live(begin.a.Get()) && Live(begin.b.Get())) {
      Deliver(*begin.b.Get(), *begin.a.Get(), begin, false);
    }
  }
  _beginCount = 0;
}

void PhysicsWorld::Deliver(Collider& self, Collider& other, const Begin& begin, bool selfIsA) {
  const Ref<Collider> selfRef(&self);
  const Ref<Collider> otherRef(&other);
  if (!begin.trigger) {
    _collision.gameObject = &other.gameObject();
    _collision.transform = &other.transform();
    _collision.collider = &other;
    _collision.rigidbody = other.body() != nullptr ? other.body()->rigidbody() : nullptr;
    _collision.relativeVelocity =
        selfIsA ? begin.velocityB - begin.velocityA : begin.velocityA - begin.velocityB;
    _collision.contacts.clear();
    for (int k = 0; k < begin.count; ++k) {
      ContactPoint point = begin.points[k];
      if (!selfIsA) {
        point.normal = -point.normal;
      }
      point.thisCollider = &self;
      point.otherCollider = &other;
      _collision.contacts.push_back(point);
    }
  }
  // A callback may add components, deactivate or destroy either side: look again before each.
  GameObject& owner = self.gameObject();
  for (size_t k = 0; k < owner.components().size(); ++k) {
    if (!Live(selfRef.Get()) || !Live(otherRef.Get())) {
      return;
    }
    Component& c = *owner.components()[k];
    if (!c.isActiveAndEnabled()) {
      continue;
    }
    if (begin.trigger) {
      c.OnTriggerEnter(other);
    } else {
      c.OnCollisionEnter(_collision);
    }
  }
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, int layerMask,
                                std::vector<Collider*>& results) {
  results.clear();
  // A caller's first query makes room for the usual handful of hits, so that later ones do not
  // grow the list one by one.
  results.reserve(kQueryRoom);
  SyncFresh();
  if (radius < 0.0f) {
    return 0;
  }
  const btSphereShape sphere(std::max(radius, 1e-4f));
  const btVector3 c = ToBt(center);
  const btTransform sphereTransform(btQuaternion::getIdentity(), c);
  const btScalar radius2 = radius * radius;
  const btVector3 extent(radius, radius, radius);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(c - extent, c + extent);

  // Whether a body on a wanted layer overlaps the sphere.
  const auto touches = [&](const PhysicsBody& body, const btDbvtProxy& proxy) {
    // Bounds that miss the sphere itself (only its box) rule the candidate out cheaply.
    btVector3 nearest = c;
    nearest.setMax(proxy.m_aabbMin);
    nearest.setMin(proxy.m_aabbMax);
    if ((nearest - c).length2() > radius2) {
      return false;
    }
    // The shapes colliders make are measured in closed form; the margins round them off, and
    // the sphere's margin is its radius.
    const btCollisionObject& object = body.bullet();
    const btConvexShape& shape = body.bulletShape();
    const btScalar reach = shape.getMargin() + sphere.getMargin();
    const btScalar distance = CoreDistance(shape, object.getWorldTransform().invXform(c));
    if (distance >= 0) {
      return distance <= reach;
    }
    btGjkEpaSolver2::sResults r;
    const bool apart = btGjkEpaSolver2::Distance(&shape, object.getWorldTransform(), &sphere,
                                                 sphereTransform, btVector3(1, 0, 0), r);
    return !apart || r.distance <= reach;
  };

  _queryHits.clear();
  if (_live.size() + _resting.size() <= kScannedWorld) {
    // A small world's members are checked one by one (parked entries meet no query), which costs
    // less than a walk of the tree through every internal node near the sphere. A member whose
    // leaf misses the sphere's box is one the walk would not reach.
    for (const std::vector<PhysicsBody*>* list : {&_live, &_resting}) {
      for (const PhysicsBody* body : *list) {
        if (!InMask(layerMask, body->layer())) {
          continue;
        }
        const auto* proxy = static_cast<const btDbvtProxy*>(body->bullet().getBroadphaseHandle());
        if (proxy == nullptr || proxy->leaf == nullptr || !Intersect(proxy->leaf->volume, bounds) ||
            !touches(*body, *proxy)) {
          continue;
        }
        _queryHits.push_back(proxy->leaf);
      }
    }
    // The hits come in the order in which a walk of the broadphase's trees meets them, as the
    // callers always saw them (which piece a carrier picks up first follows it).
    for (size_t i = 1; i < _queryHits.size(); ++i) {
      for (size_t k = i; k > 0 && WalkedBefore(_queryHits[k], _queryHits[k - 1]); --k) {
        std::swap(_queryHits[k], _queryHits[k - 1]);
      }
    }
  } else {
    // A large world is walked, with a stack kept for it (no allocation once grown): its tree
    // rules most of the world out.
    const auto visit = [&](const btDbvtNode* leaf) {
      const auto* proxy = static_cast<const btDbvtProxy*>(leaf->data);
      const PhysicsBody* body =
          BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (body != nullptr && body->world != nullptr && InMask(layerMask, body->layer()) &&
          touches(*body, *proxy)) {
        _queryHits.push_back(leaf);
      }
    };
    struct Leaves : btDbvt::ICollide {
      const decltype(visit)* each = nullptr;
      void Process(const btDbvtNode* leaf) override { (*each)(leaf); }
    };
    Leaves leaves;
    leaves.each = &visit;
    for (const btDbvt& tree : _dbvt->m_sets) {
      tree.collideTVNoStackAlloc(tree.m_root, bounds, _nodeStack, leaves);
    }
  }
  for (const btDbvtNode* leaf : _queryHits) {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    results.push_back(
        &BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject))->collider());
  }
  return static_cast<int>(results.size());
}

// A walk of the broadphase goes through the tree of moving entries, then the tree of fixed
// ones; in each it goes depth first, the second child's side before the first's.
bool PhysicsWorld::WalkedBefore(const btDbvtNode* a, const btDbvtNode* b) {
  const auto treeOf = [](const btDbvtNode* leaf) {
    const auto* proxy = static_cast<const btDbvtProxy*>(leaf->data);
    return proxy->stage == btDbvtBroadphase::STAGECOUNT ? 1 : 0;
  };
  if (treeOf(a) != treeOf(b)) {
    return treeOf(a) < treeOf(b);
  }
  _pathA.clear();
  _pathB.clear();
  for (const btDbvtNode* n = a; n != nullptr; n = n->parent) {
    _pathA.push_back(n);
  }
  for (const btDbvtNode* n = b; n != nullptr; n = n->parent) {
    _pathB.push_back(n);
  }
  // From the root down, the first place where the paths part.
  size_t ia = _pathA.size() - 1;
  size_t ib = _pathB.size() - 1;
  while (ia > 0 && ib > 0 && _pathA[ia - 1] == _pathB[ib - 1]) {
    --ia;
    --ib;
  }
  if (ia == 0 || ib == 0) {
    return false;  // the same leaf
  }
  const btDbvtNode* fork = _pathA[ia];
  return _pathA[ia - 1] == fork->childs[1];
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit) {
  SyncFresh();
  const float length = std::clamp(maxDistance, 0.0f, kLongestRay);
  const float dirLength = glm::length(ray.direction);
  if (length <= 0.0f || dirLength <= 0.0f) {
    return false;
  }
  const Vec3 direction = ray.direction / dirLength;
  const btVector3 from = ToBt(ray.origin);
  const btVector3 to = ToBt(ray.origin + direction * length);

  struct Nearest : btCollisionWorld::ClosestRayResultCallback {
    Nearest(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
    int mask = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const PhysicsBody* body =
          BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return body != nullptr && body->world != nullptr && InMask(mask, body->layer());
    }
  };
  Nearest nearest(from, to);
  nearest.mask = layerMask;
  // Bullet's default ray test against convex shapes misses large boxes such as the ground.
  nearest.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  _world->rayTest(from, to, nearest);
  if (!nearest.hasHit()) {
    return false;
  }
  hit.point = ToVec3(nearest.m_hitPointWorld);
  hit.normal = glm::normalize(ToVec3(nearest.m_hitNormalWorld));
  hit.distance = nearest.m_closestHitFraction * length;
  hit.collider = &BodyOf(nearest.m_collisionObject)->collider();
  return true;
}

}  // namespace sw
