/*
 * Keeps local poses as the stored truth and caches world matrix, inverse and rotation behind
 * separate stale flags. Setters settle any owed pose, store local values, then mark the subtree
 * stale; world setters first convert into the parent's frame. Reads rebuild a stale cache by
 * recursing up through the parents.
 */
#include "engine/core/transform.h"

#include "engine/core/game_object.h"

#include <algorithm>

namespace sw {

// The flags are set before the observer is told. Children go through MarkChanged, which skips
// branches already wholly stale.
void Transform::MarkFreshChanged() {
  _worldDirty = true;
  _rotationDirty = true;
  _inverseDirty = true;
  if (_observer != nullptr) {
    _observer->OnTransformChanged(*this);
  }
  for (Transform* child : _children) {
    child->MarkChanged();
  }
}

void Transform::SetLocalPosition(const Vec3& p) {
  Settle();
  _localPosition = p;
  MarkChanged();
}

void Transform::SetLocalRotation(const Quat& q) {
  Settle();
  _localRotation = glm::normalize(q);
  MarkChanged();
}

void Transform::SetLocalScale(const Vec3& s) {
  Settle();
  _localScale = s;
  MarkChanged();
}

void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q) {
  Settle();
  _localPosition = p;
  _localRotation = glm::normalize(q);
  MarkChanged();
}

void Transform::SetLocalPose(const Vec3& p, const Quat& q, const Vec3& s) {
  // Needed even though all three parts are overwritten: a pose still owed would otherwise land on
  // top of these values at the next read.
  Settle();
  _localPosition = p;
  _localRotation = glm::normalize(q);
  _localScale = s;
  MarkChanged();
}

void Transform::RebuildWorld() const {
  Settle();
  const Mat4 local = math::Compose(_localPosition, _localRotation, _localScale);
  _localToWorld = _parent != nullptr ? _parent->localToWorld() * local : local;
  _worldDirty = false;
}

const Mat4& Transform::worldToLocal() const {
  // Fetched before the flag is tested, so the inverse is taken from a fresh matrix.
  const Mat4& world = localToWorld();
  if (_inverseDirty) {
    _worldToLocal = glm::inverse(world);
    _inverseDirty = false;
  }
  return _worldToLocal;
}

// Composed from quaternions rather than extracted from the matrix, so scale does not affect it.
void Transform::RebuildRotation() const {
  Settle();
  _rotation =
      _parent != nullptr ? glm::normalize(_parent->rotation() * _localRotation) : _localRotation;
  _rotationDirty = false;
}

// Column lengths carry no sign: a root scaled (-2, 1, 1) reports (2, 1, 1).
Vec3 Transform::lossyScale() const {
  const Mat4& m = localToWorld();
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(_parent != nullptr ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
  SetLocalRotation(_parent != nullptr ? glm::inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  // Stores both parts itself, so the subtree is marked once.
  Settle();
  if (_parent != nullptr) {
    _localPosition = _parent->InverseTransformPoint(p);
    _localRotation = glm::normalize(glm::inverse(_parent->rotation()) * q);
  } else {
    _localPosition = p;
    _localRotation = glm::normalize(q);
  }
  MarkChanged();
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
  const Vec3 dir = worldPoint - position();
  // Compares squared length: within about 1e-6 units there is no usable direction, and the
  // rotation stays as it was.
  if (glm::dot(dir, dir) > 1e-12f) {
    SetRotation(math::LookRotation(dir, up));
  }
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    return nullptr;
  }
  return _children[static_cast<size_t>(index)];
}

// An empty path gives this transform itself. The first sibling with a matching name is taken
// without backtracking, so a later namesake holding the rest of the path is not tried.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // For "arm/hand", name is "arm" and path becomes "hand"; the last name leaves path empty,
    // which ends the loop.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty()) {
      continue;
    }
    const Transform* next = nullptr;
    for (const Transform* child : current->_children) {
      if (child->gameObject().name == name) {
        next = child;
        break;
      }
    }
    if (next == nullptr) {
      return nullptr;
    }
    current = next;
  }
  return const_cast<Transform*>(current);
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->_parent) {
    if (t == &ancestor) {
      return true;
    }
  }
  return false;
}

}  // namespace sw
