#pragma once

#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/scene.h"
#include "engine/core/scene_system.h"

// The managers a scene has handed out, by class: the scene's own, so that they go with it and a
// lookup never reaches another scene's.
class SceneManagers : public sw::SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  sw::Component* Get(const std::type_info& type) const {
    for (const auto& [key, manager] : _managers) {
      if (key == type) {
        return manager.Get();
      }
    }
    return nullptr;
  }
  void Set(const std::type_info& type, sw::Component* manager) {
    for (auto& [key, held] : _managers) {
      if (key == type) {
        held = manager;
        return;
      }
    }
    _managers.emplace_back(type, manager);
  }

 private:
  std::vector<std::pair<std::type_index, sw::Ref<sw::Component>>> _managers;
};

// The base of the scene singletons: `T::instance()` is the scene's active T, found on first use
// and kept by the scene until its object is destroyed. When the scene holds none, a new object
// named after T is made to carry one, so that `instance()` never returns nothing. Without a
// scene argument the scene is the running one (sw::Scene::Running).
template <class T>
class ManagerBase : public sw::Component {
 public:
  static T* instance() {
    sw::Scene* scene = sw::Scene::Running();
    return scene != nullptr ? instance(*scene) : nullptr;
  }
  static T* instance(sw::Scene& scene) {
    SceneManagers& managers = scene.System<SceneManagers>();
    if (auto* cached = static_cast<T*>(managers.Get(typeid(T)))) {
      return cached;
    }
    T* found = scene.FindObjectOfType<T>();
    if (found == nullptr) {
      found = scene.CreateGameObject(sw::ComponentRegistry::ClassName(typeid(T)))
                  ->template AddComponent<T>();
    }
    managers.Set(typeid(T), found);
    return found;
  }
};
