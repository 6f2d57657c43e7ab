#pragma once

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace sw {

class Scene;

// A node of the scene tree: name, tag, physics layer, active flag, a transform, an ordered list of
// components and ordered children. The scene owns the roots; an object owns its children and its
// components.
class GameObject : public Object {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Scene& scene() const { return *_scene; }
  Transform& transform() { return _transform; }
  const Transform& transform() const { return _transform; }

  // Own flag, and the flag of the whole chain up to the root (kept up to date by every change of
  // a flag, a parent or a root, so that reading it walks nothing).
  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const { return _activeInHierarchy; }
  // Activation runs Awake (first time) and OnEnable, deactivation OnDisable, for every component
  // of the subtree whose state changes.
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    ComponentRegistry::Ensure<T>();
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_final_v<T>) {
      // The exact type's type_info first: no string comparison for the components it passes over.
      for (const auto& c : _components) {
        if (&typeid(*c) == &typeid(T)) {
          return static_cast<T*>(c.get());
        }
      }
    }
    for (const auto& c : _components) {
      if (T* t = ComponentAs<T>(*c)) {
        return t;
      }
    }
    return nullptr;
  }
  // Depth-first, this object first, in hierarchy order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitComponents(includeInactive, [&](Component& c) {
      found = ComponentAs<T>(c);
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> result;
    VisitComponents(includeInactive, [&](Component& c) {
      if (T* t = ComponentAs<T>(c)) {
        result.push_back(t);
      }
      return true;
    });
    return result;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent()) {
      if (T* t = o->GetComponent<T>()) {
        return t;
      }
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

  // Hierarchy.
  GameObject* parent() const {
    return _transform._parent != nullptr ? &_transform._parent->gameObject() : nullptr;
  }
  int childCount() const { return static_cast<int>(_children.size()); }
  GameObject* GetChild(int index) const {
    return index >= 0 && index < childCount() ? _children[static_cast<size_t>(index)].get()
                                              : nullptr;
  }
  // Makes room for this many children, so that objects moved under this one later (the pieces
  // of a stack) allocate nothing.
  void ReserveChildren(size_t count);
  // Moves this object under `newParent` (nullptr: the scene root), at the end of its children.
  // With `worldPositionStays` the world pose is kept and the local pose recomputed.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // The descendant at a '/'-separated path of names, or nullptr.
  GameObject* Find(std::string_view path) const;
  bool IsDestroyed() const { return _markedForDestroy; }

  // Appends a child to an object that is being built. On an object in the scene the child's
  // components start as with any activation.
  GameObject* AddChild(std::unique_ptr<GameObject> child);

  // Walks the components of the subtree depth-first until `visit` returns false. Inactive
  // subtrees are skipped unless asked for.
  template <class F>
  bool VisitComponents(bool includeInactive, F&& visit) const {
    if (!includeInactive && !_activeSelf) {
      return true;
    }
    for (const auto& c : _components) {
      if (!visit(*c)) {
        return false;
      }
    }
    for (const auto& child : _children) {
      if (!child->VisitComponents(includeInactive, visit)) {
        return false;
      }
    }
    return true;
  }

 private:
  friend class Scene;
  friend class Component;

  // Lifecycle propagation, used by activation, creation and destruction.
  void PropagateActivation(bool nowActive);
  void CollectActive(std::vector<Component*>& out);
  // Works the hierarchy flag out again from the own flag and the parent's (or, for a root, from
  // being one of the scene's), and below, as far as it changes.
  void UpdateActiveInHierarchy();

  Scene* _scene = nullptr;
  Transform _transform{*this};
  bool _activeSelf = true;
  bool _markedForDestroy = false;
  bool _inScene = false;  // set on roots of the scene; a tree counts as live only under one
  bool _activeInHierarchy = false;  // _activeSelf of the whole chain, up to a root in the scene
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<std::unique_ptr<GameObject>> _children;
};

}  // namespace sw
