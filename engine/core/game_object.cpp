/*
 * Edits the scene tree: adds components and children, moves objects and switches them on and off.
 * Changes to the tree first settle the links and the cached hierarchy flags, and only then pass
 * the affected components to the scene to be enabled or disabled. An object's children and its
 * transform's children are parallel lists, so both are appended to together.
 */
#include "engine/core/game_object.h"

#include "engine/core/scene.h"

#include <algorithm>
#include <cassert>

namespace sw {

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), _scene(&scene) {}

// Children and components go with their object; by now their lifecycle has run (or never
// started, for templates and trees that were never attached).
GameObject::~GameObject() {
  _children.clear();
  _components.clear();
}

void GameObject::UpdateActiveInHierarchy() {
  const GameObject* up = parent();
  // A parentless object outside the scene has _inScene false, so its whole tree works out as
  // inactive.
  const bool now = _activeSelf && (up != nullptr ? up->_activeInHierarchy : _inScene);
  if (now == _activeInHierarchy) {
    return;  // the flags below follow this one: they are right already
  }
  _activeInHierarchy = now;
  for (const auto& child : _children) {
    child->UpdateActiveInHierarchy();
  }
}

GameObject* GameObject::Find(std::string_view path) const {
  Transform* t = _transform.Find(path);
  return t != nullptr ? &t->gameObject() : nullptr;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) {
    return;
  }
  const bool wasActive = activeInHierarchy();
  _activeSelf = active;
  UpdateActiveInHierarchy();
  ++_scene->_structureVersion;
  const bool nowActive = activeInHierarchy();
  // Under an inactive parent only the own flag flips; the hierarchy flag stays false and no
  // component is touched.
  if (wasActive != nowActive) {
    PropagateActivation(nowActive);
  }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  assert(component != nullptr && component->_gameObject == nullptr);
  Component* raw = component.get();
  raw->BindTo(*this);
  _components.push_back(std::move(component));
  _scene->MarkOrderDirty();
  // On an inactive object the component just waits in the list until a later activation collects
  // it.
  if (activeInHierarchy()) {
    std::vector<Component*>& one = _scene->AcquireScratch();
    one.push_back(raw);
    _scene->AwakeAndEnable(one);
    _scene->ReleaseScratch();
  }
  return raw;
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
  assert(child != nullptr && child->parent() == nullptr && !child->_inScene);
  GameObject* raw = child.get();
  raw->_transform._parent = &_transform;
  _transform._children.push_back(&raw->_transform);
  _children.push_back(std::move(child));
  raw->UpdateActiveInHierarchy();
  raw->_transform.MarkChanged();
  _scene->MarkOrderDirty();
  if (raw->activeInHierarchy()) {
    raw->PropagateActivation(true);
  }
  return raw;
}

void GameObject::ReserveChildren(size_t count) {
  _children.reserve(count);
  _transform._children.reserve(count);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  // Scene roots and unattached objects both have a null parent; _inScene tells them apart.
  if (newParent == parent() && (newParent != nullptr || _inScene)) {
    return;
  }
  // An object cannot become its own descendant.
  assert(newParent == nullptr || !newParent->_transform.IsChildOf(_transform));
  // Read before the move, since afterwards localToWorld would follow the new parent.
  const Mat4 world = _transform.localToWorld();
  const bool wasActive = activeInHierarchy();
  // The run order follows the hierarchy only through the components in it.
  const bool reorder = _scene->_orderDirty || _scene->HasPerFrameHooks(*this);

  std::unique_ptr<GameObject> self = _scene->Detach(*this);
  if (newParent != nullptr) {
    _transform._parent = &newParent->_transform;
    newParent->_transform._children.push_back(&_transform);
    newParent->_children.push_back(std::move(self));
  } else {
    _inScene = true;
    _scene->_roots.push_back(std::move(self));
  }
  UpdateActiveInHierarchy();

  if (worldPositionStays) {
    // With a parent shifted by 10 along x and this object at world x 12, the local x becomes 2.
    const Mat4 local = newParent != nullptr ? newParent->_transform.worldToLocal() * world : world;
    Vec3 p;
    Quat q;
    Vec3 s;
    math::Decompose(local, p, q, s);
    _transform.SetLocalPose(p, q, s);
  } else {
    _transform.MarkChanged();
  }
  // Replaces whatever the move did to the flag. This must precede activation, whose hooks may add
  // components and mark the order dirty again.
  _scene->_orderDirty = reorder;

  const bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) {
    PropagateActivation(nowActive);
  }
}

void GameObject::CollectActive(std::vector<Component*>& out) {
  if (!_activeSelf) {
    return;
  }
  for (auto& c : _components) {
    out.push_back(c.get());
  }
  for (auto& child : _children) {
    child->CollectActive(out);
  }
}

void GameObject::PropagateActivation(bool nowActive) {
  std::vector<Component*>& affected = _scene->AcquireScratch();
  // The change is this object's own or came from above: walk what is active below it.
  const bool selfFlag = _activeSelf;
  // On deactivation the own flag is already false and CollectActive would return at once with
  // nothing, so it is raised for the walk and put back before any hook can read it.
  _activeSelf = true;
  CollectActive(affected);
  _activeSelf = selfFlag;
  if (nowActive) {
    _scene->AwakeAndEnable(affected);
  } else {
    _scene->DisableAll(affected);
  }
  _scene->ReleaseScratch();
}

}  // namespace sw
