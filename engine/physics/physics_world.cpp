#include "engine/physics/physics_world.h"

#include <algorithm>
#include <chrono>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/game_object.h"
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
// The share of an overlap undone in one step.
constexpr float kPushOutRate = 0.8f;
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

bool InMask(int layerMask, int layer) {
  return (static_cast<unsigned>(layerMask) >> (layer & 31) & 1u) != 0;
}

// Static colliders never meet each other; every other pair is kept by the broadphase, so that a
// body may turn kinematic or dynamic in place.
class PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                               btBroadphaseProxy* proxy1) const override {
    const PhysicsBody* a = BodyOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const PhysicsBody* b = BodyOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (a == nullptr || b == nullptr) {
      return false;
    }
    return a->kind() != PhysicsBody::Kind::Static || b->kind() != PhysicsBody::Kind::Static;
  }
};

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
  if (a == nullptr || b == nullptr || !Physics::LayersCollide(a->layer(), b->layer())) {
    return;
  }
  const bool anyDynamic =
      a->kind() == PhysicsBody::Kind::Dynamic || b->kind() == PhysicsBody::Kind::Dynamic;
  if (!anyDynamic && !a->isTrigger() && !b->isTrigger()) {
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Bullet's world, except that sleeping bodies are left alone before the solver runs: Bullet
// damps and predicts the motion of every non-static body each step, asleep or not, which makes a
// level of resting wood cost in proportion to its size.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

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
};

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

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene) {
  _configuration = std::make_unique<btDefaultCollisionConfiguration>();
  _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
  _dispatcher->setNearCallback(&NearCallback);
  _broadphase = std::make_unique<btDbvtBroadphase>();
  _pairFilter = std::make_unique<PairFilter>();
  _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_pairFilter.get());
  _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  _world = std::make_unique<DynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                           _configuration.get());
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
  gDeactivationTime = kTimeToSleep;
  gContactStartedCallback = &PhysicsWorld::OnContactStarted;
}

PhysicsWorld::~PhysicsWorld() {
  while (!_bodies.empty()) {
    Remove(_bodies.back()->collider());
  }
  _world.reset();
  _solver.reset();
  _broadphase.reset();
  _pairFilter.reset();
  _dispatcher.reset();
  _configuration.reset();
}

void PhysicsWorld::Add(Collider& collider) {
  if (collider._body == nullptr) {
    collider._body.reset(new PhysicsBody(collider));
  }
  PhysicsBody& body = *collider._body;
  if (body.world != nullptr) {
    return;
  }
  body.Build(_gravity);
  _world->addRigidBody(&body.bullet());
  body.world = this;
  body.index = static_cast<int>(_bodies.size());
  _bodies.push_back(&body);
  _fresh.push_back(&body);
}

void PhysicsWorld::Remove(Collider& collider) {
  PhysicsBody* body = collider._body.get();
  if (body == nullptr || body->world != this) {
    return;
  }
  _world->removeRigidBody(&body->bullet());
  body->Release();
  std::erase(_fresh, body);
  const int index = body->index;
  _bodies[static_cast<size_t>(index)] = _bodies.back();
  _bodies[static_cast<size_t>(index)]->index = index;
  _bodies.pop_back();
  body->world = nullptr;
  body->index = -1;
}

void PhysicsWorld::Rebuild(Collider& collider) {
  PhysicsBody* body = collider._body.get();
  if (body == nullptr || body->world != this) {
    return;
  }
  // Rebuilt in place, keeping its index.
  _world->removeRigidBody(&body->bullet());
  body->Release();
  body->Build(_gravity);
  _world->addRigidBody(&body->bullet());
}

void PhysicsWorld::Refresh(PhysicsBody& body) {
  if (body.world == this && body.Sync(*_world, _gravity)) {
    Rebuild(body.collider());
  }
}

void PhysicsWorld::SyncTransforms() {
  const Vec3 gravity = Physics::gravity();
  if (gravity != _gravity) {
    _gravity = gravity;
    _world->setGravity(ToBt(gravity));
    for (PhysicsBody* body : _bodies) {
      if (!(body->bullet().getFlags() & BT_DISABLE_WORLD_GRAVITY)) {
        body->bullet().setGravity(ToBt(gravity));
        body->bullet().activate(true);
      }
    }
  }
  // A rebuild keeps the body at its index, so the walk stays valid.
  for (size_t i = 0; i < _bodies.size(); ++i) {
    if (_bodies[i]->Sync(*_world, _gravity)) {
      Rebuild(_bodies[i]->collider());
    }
  }
}

void PhysicsWorld::SyncFresh() {
  // Refresh may rebuild a body but never removes one, so the list stays as it is meanwhile.
  for (PhysicsBody* body : _fresh) {
    Refresh(*body);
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
  SnapshotBegins();
  if (_statsEnabled) {
    _stats.simulateSeconds += Since(start);
    start = Clock::now();
  }

  WriteBack();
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
  for (PhysicsBody* body : _bodies) {
    body->WriteBack();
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
  SyncFresh();
  if (radius < 0.0f) {
    return 0;
  }
  // The broadphase finds the candidates whose bounds meet the sphere's; GJK decides.
  struct Candidates : btBroadphaseAabbCallback {
    const btSphereShape* sphere = nullptr;
    btTransform sphereTransform;
    int mask = 0;
    btScalar radius2 = 0;
    std::vector<Collider*>* out = nullptr;

    bool process(const btBroadphaseProxy* proxy) override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      PhysicsBody* body = BodyOf(object);
      if (body == nullptr || !InMask(mask, body->layer())) {
        return true;
      }
      // Bounds that miss the sphere itself (only its box) rule the candidate out cheaply.
      const btVector3& c = sphereTransform.getOrigin();
      btVector3 nearest = c;
      nearest.setMax(proxy->m_aabbMin);
      nearest.setMin(proxy->m_aabbMax);
      if ((nearest - c).length2() > radius2) {
        return true;
      }
      btGjkEpaSolver2::sResults r;
      const btConvexShape& shape = body->bulletShape();
      const bool apart = btGjkEpaSolver2::Distance(&shape, object->getWorldTransform(), sphere,
                                                   sphereTransform, btVector3(1, 0, 0), r);
      // Distance works on the shapes without their margins; sphere margin is its radius.
      if (!apart || r.distance <= shape.getMargin() + sphere->getMargin()) {
        out->push_back(&body->collider());
      }
      return true;
    }
  };
  const btSphereShape sphere(std::max(radius, 1e-4f));
  Candidates candidates;
  candidates.sphere = &sphere;
  candidates.sphereTransform = btTransform(btQuaternion::getIdentity(), ToBt(center));
  candidates.mask = layerMask;
  candidates.radius2 = radius * radius;
  candidates.out = &results;
  const btVector3 extent(radius, radius, radius);
  _broadphase->aabbTest(ToBt(center) - extent, ToBt(center) + extent, candidates);
  return static_cast<int>(results.size());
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
      return body != nullptr && InMask(mask, body->layer());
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
