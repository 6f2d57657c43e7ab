#pragma once

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/scene.h"

// The base of the scene singletons: `T::instance()` is the scene's active T, found on first use
// and cached until its object is destroyed. When the scene holds none, a new object named after
// T is made to carry one, so that `instance()` never returns nothing.
template <class T>
class ManagerBase : public sw::Component {
 public:
  static T* instance() {
    if (T* cached = _instance.Get()) {
      return cached;
    }
    sw::Scene* scene = sw::Scene::Current();
    if (scene == nullptr) {
      return nullptr;
    }
    T* found = scene->FindObjectOfType<T>();
    if (found == nullptr) {
      found = scene->CreateGameObject(sw::ComponentRegistry::ClassName(typeid(T)))
                  ->template AddComponent<T>();
    }
    _instance = found;
    return found;
  }
  // The T that instance() last gave, while it lives; never looks for or makes one.
  static T* Reached() { return _instance.Get(); }

 private:
  static inline sw::Ref<T> _instance;
};
