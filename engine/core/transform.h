#pragma once

#include "engine/math/math.h"

#include <string_view>
#include <vector>

namespace sw {

class GameObject;
class Transform;

// Told when a transform's world pose goes stale: the first change after the pose was last read
// (later changes find it stale and say nothing until it is read again).
class TransformObserver {
 public:
  virtual void OnTransformChanged(Transform& transform) = 0;

 protected:
  ~TransformObserver() = default;
};

// Owes transforms their local poses: an animator that has stepped writes a joint only once
// something reads or writes it, or works out a world pose through it. WriteJointPose writes the
// pose owed to the transform it was given as `slot` by OwePose, and only that one (clearing what
// that transform is owed first).
class PoseSource {
 public:
  virtual void WriteJointPose(int slot) = 0;

 protected:
  ~PoseSource() = default;
};

// The pose of a scene object in its parent's frame, with the world pose derived on demand. The
// hierarchy itself (parent, ordered children) lives here too; GameObject owns the children.
// Every change marks the transform and its descendants changed, so that systems mirroring poses
// (physics bodies, renderers) pick it up before they next use them.
class Transform {
 public:
  explicit Transform(GameObject& owner) : _owner(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *_owner; }

  // Local pose.
  const Vec3& localPosition() const {
    Settle();
    return _localPosition;
  }
  const Quat& localRotation() const {
    Settle();
    return _localRotation;
  }
  const Vec3& localScale() const {
    Settle();
    return _localScale;
  }
  Vec3 localEulerAngles() const { return math::ToEuler(localRotation()); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(math::Euler(degrees)); }
  void SetLocalScale(const Vec3& s);
  void SetLocalPose(const Vec3& p, const Quat& q, const Vec3& s);
  void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

  // World pose.
  Vec3 position() const { return Vec3(localToWorld()[3]); }
  Quat rotation() const {
    if (_rotationDirty) {
      RebuildRotation();
    }
    return _rotation;
  }
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3(0, 1, 0));
  void Translate(const Vec3& worldOffset) { SetPosition(position() + worldOffset); }

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  // Inline while fresh, as most reads find it: only a stale pose is worked out again.
  const Mat4& localToWorld() const {
    if (_worldDirty) {
      RebuildWorld();
    }
    return _localToWorld;
  }
  // The inverse of localToWorld, kept until the pose next changes (a parent placing its
  // children by world positions inverts its matrix once, not once per child).
  const Mat4& worldToLocal() const;
  Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
  Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }

  // Hierarchy.
  Transform* parent() const { return _parent; }
  int childCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const;
  // The descendant at a path of child names separated by '/', or nullptr.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;

  // The local pose is owed by `source` (nullptr: by nobody), which knows this transform as
  // `slot`: the transform counts as changed now and takes the pose from the source when first
  // read or written.
  void OwePose(PoseSource* source, int slot = 0) {
    _poseSource = source;
    _poseSlot = slot;
    if (source != nullptr) {
      MarkChanged();
    }
  }
  PoseSource* poseSource() const { return _poseSource; }

  // At most one observer (a resting physics body waits for a move); nullptr clears it.
  void SetObserver(TransformObserver* observer) { _observer = observer; }
  TransformObserver* observer() const { return _observer; }

 private:
  friend class GameObject;
  friend class Scene;
  // A transform whose world pose is already stale has stale descendants too (a pose is made
  // fresh only through its parent's), so marking stops there: a carried stack under an animated
  // joint is walked once per frame, not once per joint write. The matrix and the rotation are
  // made fresh apart, so it stops only where both are stale.
  void MarkChanged() {
    if (!_worldDirty || !_rotationDirty) {
      MarkFreshChanged();
    }
  }
  // Marks this transform, fresh in one way at least, and its descendants changed.
  void MarkFreshChanged();
  // Work the stale world matrix or world rotation out again, from the parent's.
  void RebuildWorld() const;
  void RebuildRotation() const;
  // Has an owed pose written before the local pose is used.
  void Settle() const {
    if (_poseSource != nullptr) [[unlikely]] {
      _poseSource->WriteJointPose(_poseSlot);
    }
  }

  GameObject* _owner = nullptr;
  TransformObserver* _observer = nullptr;
  PoseSource* _poseSource = nullptr;  // set while the local pose is owed (then the world is stale)
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;  // owned by the GameObjects, in sibling order

  Vec3 _localPosition{0.0f};
  Quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 _localScale{1.0f};
  mutable Mat4 _localToWorld{1.0f};
  mutable Quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the world rotation, as last worked out
  mutable Mat4 _worldToLocal{1.0f};
  mutable bool _worldDirty = true;
  mutable bool _rotationDirty = true;
  mutable bool _inverseDirty = true;  // set with _worldDirty, cleared by worldToLocal
  int _poseSlot = 0;                  // what _poseSource calls this transform
};

}  // namespace sw
