#include "engine/physics/physics_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace sw {
namespace {

// Bullet rounds box and cylinder edges by a margin inside the shape; thin pieces need a thinner
// one.
constexpr float kDefaultMargin = 0.04f;
// How many bodies a dynamic body has room to note touching as it comes to rest.
constexpr size_t kRestingRoom = 8;
// A scale of zero would collapse the shape; Bullet divides by it.
constexpr float kMinimumScale = 1e-3f;
// A transform set within this of where the body is (in metres, and in each entry of the
// rotation) puts it there without waking it: code that holds a body at a height it already has
// writes rounding noise, and must not keep it awake for ever.
constexpr float kSlightMove = 1e-5f;

btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
Vec3 ToVec3(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

Vec3 ScaleOf(const Mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

Quat RotationOf(const Mat4& m, const Vec3& scale) {
  const glm::mat3 r{Vec3(m[0]) / std::max(scale.x, 1e-12f), Vec3(m[1]) / std::max(scale.y, 1e-12f),
                    Vec3(m[2]) / std::max(scale.z, 1e-12f)};
  return glm::normalize(glm::quat_cast(r));
}

// The scaling of a shape's own axes: boxes scale per axis; a sphere takes the largest axis; a
// capsule or cylinder scales its length by its axis and its radius by the larger other axis.
Vec3 ShapeScaling(const ColliderShape& shape, const Vec3& scale) {
  const Vec3 s = glm::max(glm::abs(scale), Vec3(kMinimumScale));
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      return s;
    case ColliderShape::Kind::Sphere:
      return Vec3(std::max({s.x, s.y, s.z}));
    case ColliderShape::Kind::Capsule:
    case ColliderShape::Kind::Cylinder: {
      const int axis = std::clamp(shape.direction, 0, 2);
      const float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      Vec3 result(radial);
      result[axis] = s[axis];
      return result;
    }
  }
  return s;
}

// Makes a T in `storage` where `object` was (ended first, if there was one). Only for objects out
// of the world, which nothing else points to.
template <class T, class Base, class... Args>
void Make(Base*& object, std::byte* storage, const Args&... args) {
  static_assert(alignof(T) <= 16);
  if (object != nullptr) {
    std::destroy_at(object);
    object = nullptr;
  }
  object = std::construct_at(reinterpret_cast<T*>(storage), args...);
}

bool SlightMove(const Mat4& a, const Mat4& b) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) {
      if (std::fabs(a[c][r] - b[c][r]) > kSlightMove) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool PhysicsBody::MovedSlightly() const {
  return SlightMove(_transform->localToWorld(), _synced);
}

PhysicsBody::PhysicsBody(Collider& collider) : _collider(&collider) {}

PhysicsBody::~PhysicsBody() {
  if (parkedIn != nullptr) {
    parkedIn->DropParked(*this);
  }
  if (_body != nullptr) {
    std::destroy_at(_body);
  }
  if (_shape != nullptr) {
    std::destroy_at(_shape);
  }
}

void PhysicsBody::OnTransformChanged(Transform& /*transform*/) {
  if (world != nullptr) {
    world->NoteMoved(*this);
  }
}

void PhysicsBody::Activate() {
  if (state == State::Resting && world != nullptr) {
    world->Wake(*this);
  }
  _body->activate(true);
}

bool PhysicsBody::CanRebuildInPlace() const {
  return _body != nullptr && _collider->shape() == _shapeDesc;
}

bool PhysicsBody::SettingsChanged() const {
  return _owner != nullptr && !(ReadSettings() == _settings);
}

PhysicsBody::Kind PhysicsBody::WantedKind(Rigidbody*& owner) const {
  owner = nullptr;
  Rigidbody* own = _collider->gameObject().GetComponent<Rigidbody>();
  if (own != nullptr && !own->present()) {
    own = nullptr;
  }
  // The first collider on the object carries its Rigidbody; any other follows the object.
  if (own != nullptr && (own->body() == nullptr || own->body() == this)) {
    owner = own;
    return own->isKinematic ? Kind::Kinematic : Kind::Dynamic;
  }
  return _collider->attachedRigidbody() != nullptr ? Kind::Kinematic : Kind::Static;
}

PhysicsBody::Settings PhysicsBody::ReadSettings() const {
  Settings s;
  const Rigidbody* rb = _owner;
  if (rb == nullptr) {
    return s;
  }
  s.mass = rb->mass;
  s.drag = rb->drag;
  s.angularDrag = rb->angularDrag;
  s.useGravity = rb->useGravity;
  s.isKinematic = rb->isKinematic;
  s.freeze[0] = rb->freezeRotation;
  s.freeze[1] = rb->freezeRotationX;
  s.freeze[2] = rb->freezeRotationY;
  s.freeze[3] = rb->freezeRotationZ;
  return s;
}

void PhysicsBody::MakeShape() {
  const ColliderShape& d = _shapeDesc;
  const int axis = std::clamp(d.direction, 0, 2);
  const float radius = std::max(d.size.x, 1e-4f);
  switch (d.kind) {
    case ColliderShape::Kind::Box:
      Make<btBoxShape>(_shape, _shapeStorage, ToBt(glm::max(d.size * 0.5f, Vec3(1e-4f))));
      break;
    case ColliderShape::Kind::Sphere:
      Make<btSphereShape>(_shape, _shapeStorage, radius);
      break;
    case ColliderShape::Kind::Capsule: {
      // Bullet's height runs between the centres of the end spheres.
      const float between = std::max(d.size.y - 2.0f * radius, 0.0f);
      if (axis == 0) {
        Make<btCapsuleShapeX>(_shape, _shapeStorage, radius, between);
      } else if (axis == 2) {
        Make<btCapsuleShapeZ>(_shape, _shapeStorage, radius, between);
      } else {
        Make<btCapsuleShape>(_shape, _shapeStorage, radius, between);
      }
      break;
    }
    case ColliderShape::Kind::Cylinder: {
      Vec3 half(radius);
      half[axis] = std::max(d.size.y * 0.5f, 1e-4f);
      if (axis == 0) {
        Make<btCylinderShapeX>(_shape, _shapeStorage, ToBt(half));
      } else if (axis == 2) {
        Make<btCylinderShapeZ>(_shape, _shapeStorage, ToBt(half));
      } else {
        Make<btCylinderShape>(_shape, _shapeStorage, ToBt(half));
      }
      break;
    }
  }
  _scale = Vec3(1.0f);
}

void PhysicsBody::ApplyScale(const Vec3& lossyScale) {
  _scale = lossyScale;
  _shape->setLocalScaling(ToBt(ShapeScaling(_shapeDesc, lossyScale)));
  if (_shapeDesc.kind == ColliderShape::Kind::Box ||
      _shapeDesc.kind == ColliderShape::Kind::Cylinder) {
    btVector3 aabbMin;
    btVector3 aabbMax;
    _shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
    const btVector3 half = (aabbMax - aabbMin) * 0.5f;
    _shape->setMargin(std::min(kDefaultMargin, 0.25f * half[half.minAxis()]));
  }
}

btTransform PhysicsBody::BodyPose(const Mat4& objectToWorld) const {
  const Vec3 scale = ScaleOf(objectToWorld);
  const Quat rotation = RotationOf(objectToWorld, scale);
  const Vec3 origin = Vec3(objectToWorld * Vec4(_center, 1.0f));
  return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), ToBt(origin));
}

void PhysicsBody::Build(const Vec3& gravity) {
  Rigidbody* owner = nullptr;
  _kind = WantedKind(owner);
  _owner = owner;
  _rigidbody = owner;
  _transform = &_collider->transform();
  _center = _collider->center;
  _stepLayer = layer();
  // Shape and body are made afresh in this object's own memory: a piece switched off and on as
  // it is picked up and dropped is as new, without an allocation.
  if (_body != nullptr) {
    std::destroy_at(_body);
    _body = nullptr;
  }
  _shapeDesc = _collider->shape();
  MakeShape();

  const Mat4& m = _transform->localToWorld();
  ApplyScale(ScaleOf(m));
  _synced = m;

  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, _shape);
  info.m_startWorldTransform = BodyPose(m);
  info.m_friction = 0.6f;
  info.m_restitution = 0.0f;
  Make<btRigidBody>(_body, _bodyStorage, info);
  _body->setUserPointer(this);

  _settings = ReadSettings();
  _trigger = !_collider->isTrigger;  // forces the first apply
  ApplyTrigger();
  ApplySettings(_settings, gravity);
  // A dynamic body notes whom it touches each time it comes to rest; the room for that is made
  // with the body, not at its first rest in play.
  if (_kind == Kind::Dynamic && restingWith.capacity() < kRestingRoom) {
    restingWith.reserve(kRestingRoom);
  }
  if (owner != nullptr) {
    owner->_link.body = this;
    if (_kind == Kind::Dynamic) {
      _body->setLinearVelocity(ToBt(owner->_velocity));
      _body->setAngularVelocity(ToBt(owner->_angularVelocity));
    }
  }
}

void PhysicsBody::Release() {
  Rigidbody* rb = _owner;
  if (rb != nullptr && rb->_link.body == this) {
    if (_kind == Kind::Dynamic) {
      rb->_velocity = ToVec3(_body->getLinearVelocity());
      rb->_angularVelocity = ToVec3(_body->getAngularVelocity());
    }
    rb->_link.body = nullptr;
  }
  _owner = nullptr;
  _rigidbody = nullptr;
}

void PhysicsBody::ApplyTrigger() {
  if (_trigger == _collider->isTrigger) {
    return;
  }
  _trigger = _collider->isTrigger;
  int flags = _body->getCollisionFlags();
  if (_trigger) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  } else {
    flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  }
  _body->setCollisionFlags(flags);
}

void PhysicsBody::ApplySettings(const Settings& s, const Vec3& gravity) {
  _settings = s;
  btRigidBody& b = *_body;
  int flags = b.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  switch (_kind) {
    case Kind::Static:
      b.setMassProps(0.0f, btVector3(0, 0, 0));
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      b.setCollisionFlags(flags);
      break;
    case Kind::Kinematic:
      b.setMassProps(0.0f, btVector3(0, 0, 0));
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      b.setCollisionFlags(flags);
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
      b.forceActivationState(DISABLE_DEACTIVATION);
      break;
    case Kind::Dynamic: {
      const float mass = std::max(s.mass, 1e-6f);
      btVector3 inertia(0, 0, 0);
      _shape->calculateLocalInertia(mass, inertia);
      b.setCollisionFlags(flags);
      b.setMassProps(mass, inertia);
      // Drag is a share of the speed lost per second, as in the common engines.
      b.setDamping(std::clamp(s.drag * 0.02f, 0.0f, 1.0f),
                   std::clamp(s.angularDrag * 0.02f, 0.0f, 1.0f));
      const bool all = s.freeze[0];
      b.setAngularFactor(btVector3(all || s.freeze[1] ? 0.0f : 1.0f,
                                   all || s.freeze[2] ? 0.0f : 1.0f,
                                   all || s.freeze[3] ? 0.0f : 1.0f));
      // A body that cannot turn keeps no angular velocity, so its gyroscopic term is zero: it is
      // left out rather than worked out at every step.
      const bool turns = !(all || (s.freeze[1] && s.freeze[2] && s.freeze[3]));
      b.setFlags(turns ? b.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                       : b.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
      if (b.getActivationState() == DISABLE_DEACTIVATION) {
        b.forceActivationState(ACTIVE_TAG);
      }
      b.activate(true);
      break;
    }
  }
  // Bullet keeps its own gravity per body; a body without gravity is left out of the world's.
  if (_kind == Kind::Dynamic && s.useGravity) {
    b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(ToBt(gravity));
  } else {
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(btVector3(0, 0, 0));
  }
  b.updateInertiaTensor();
}

bool PhysicsBody::Sync(btDiscreteDynamicsWorld& world, const Vec3& gravity) {
  _stepLayer = layer();
  bool moved = false;
  const Mat4& m = _transform->localToWorld();
  const bool transformMoved = std::memcmp(&m, &_synced, sizeof(Mat4)) != 0;
  // NOTE: a sleeping dynamic body that nobody moved takes its setting changes when it next
  // wakes or moves; it neither moves nor pushes meanwhile, and skipping it keeps a level of
  // resting wood cheap.
  if (!transformMoved && _kind == Kind::Dynamic && !_body->isActive()) {
    return false;
  }
  if (transformMoved || _center != _collider->center) {
    _center = _collider->center;
    const Vec3 scale = ScaleOf(m);
    if (scale != _scale) {
      ApplyScale(scale);
      if (_kind == Kind::Dynamic) {
        ApplySettings(_settings, gravity);  // the inertia follows the size
      }
    }
    const btTransform pose = BodyPose(m);
    if (_kind == Kind::Kinematic) {
      // Only the world transform: Bullet takes the kinematic velocity from the last pose.
      _body->setWorldTransform(pose);
    } else {
      _body->setCenterOfMassTransform(pose);
      _body->setInterpolationWorldTransform(pose);
      if (_kind == Kind::Dynamic && !SlightMove(m, _synced)) {
        _body->activate(true);
      }
    }
    _synced = m;
    moved = true;
  }

  if (_collider->shape() != _shapeDesc) {
    // A new shape needs new collision algorithms: the body goes out of the world and back.
    return true;
  }
  ApplyTrigger();
  if (_owner != nullptr) {
    const Settings s = ReadSettings();
    if (!(s == _settings)) {
      _kind = s.isKinematic ? Kind::Kinematic : Kind::Dynamic;
      ApplySettings(s, gravity);
    }
  }
  if (moved && !_body->isActive()) {
    // Bullet refreshes the bounds of awake bodies only.
    world.updateSingleAabb(_body);
  }
  return false;
}

void PhysicsBody::WriteBack() {
  if (_kind != Kind::Dynamic || !_body->isActive()) {
    return;
  }
  const btTransform& pose = _body->getWorldTransform();
  const btQuaternion q = pose.getRotation();
  const Quat rotation(q.w(), q.x(), q.y(), q.z());
  Transform& t = *_transform;
  const Vec3 offset = rotation * (_center * _scale);
  t.SetPositionAndRotation(ToVec3(pose.getOrigin()) - offset, rotation);
  _synced = t.localToWorld();
}

}  // namespace sw
