#pragma once

#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/core/scene_system.h"
#include "engine/math/math.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sw {

struct ComponentType;

// The scene: owner of every object, the frame loop and the engine systems.
//
// One frame, in order:
//   1. advance time (the caller has polled input)
//   2. zero or more physics steps: FixedUpdate, then each system's FixedStep (physics and
//      contact callbacks)
//   3. pending Starts
//   4. Update
//   5. routines and timed calls
//   6. tweens
//   7. LateUpdate
//   8. animation and particles
//   9. render the 3D scene, then the UI
//  10. destroy what was marked, then each system's EndFrame
//
// Templates (scene data loaded to be copied) live in a store of their own: they never run and
// no search finds them.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene that answers the engine's scene-wide lookups (physics queries, the main camera and
  // light, the game's managers): the scene whose frame or object callbacks run now on this
  // thread, the innermost when one scene's callback drives another's. Outside of them it is the
  // one scene alive, and none while several are: a lookup never picks a scene by its age.
  static Scene* Running();

  // Objects.
  GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr);
  // A copy of `original` and its subtree (child order, components and their values) under
  // `parent` with the original's local pose. References inside the subtree point at the copies.
  // The copy's components are created (Awake, OnEnable) during the call if it is active.
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  // A copy as Instantiate makes it, with its root switched off: nothing in it awakes, enables or
  // enters the physics world until it is switched on, so a pool can be filled ahead of play and
  // its pieces still come into play when they first appear.
  GameObject* InstantiateInactive(const GameObject& original, const Vec3& position,
                                  const Quat& rotation, GameObject* parent = nullptr);
  // Marks a game object (with its subtree) or a component for destruction at the end of the
  // frame, or after `delay` seconds of game time.
  void Destroy(Object* object, float delay = 0.0f);
  template <class T>
  void Destroy(const Ref<T>& ref, float delay = 0.0f) {
    Destroy(static_cast<Object*>(ref.Get()), delay);
  }

  const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
  // The first active object with this name, in hierarchy order; a name with '/' is a path from
  // a root.
  GameObject* Find(std::string_view name) const;
  // The first component of type T on an active object, in hierarchy order.
  template <class T>
  T* FindObjectOfType() const {
    T* found = nullptr;
    for (const auto& root : _roots) {
      root->VisitComponents(false, [&](Component& c) {
        found = ComponentAs<T>(c);
        return found == nullptr;
      });
      if (found != nullptr) {
        break;
      }
    }
    return found;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> result;
    for (const auto& root : _roots) {
      auto more = root->GetComponentsInChildren<T>(includeInactive);
      result.insert(result.end(), more.begin(), more.end());
    }
    return result;
  }

  // Puts a tree built off-scene (by the scene-data loader) into the scene under `parent` and
  // starts its components.
  GameObject* Attach(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr);
  // Puts several trees at the scene's root at once: their components start together, in
  // execution order across all of them (the state manager before everything else).
  void AttachAll(std::vector<std::unique_ptr<GameObject>>& trees);

  // Templates: objects kept to be copied. Made inactive-by-store: their own flags are kept for
  // the copies, but they never run.
  GameObject* CreateTemplate(std::string name);
  void DestroyTemplate(GameObject* templateRoot);
  bool IsTemplate(const GameObject& object) const;

  // The names of this scene's physics layers.
  Layers& layers() { return _layers; }
  const Layers& layers() const { return _layers; }

  // Systems, made on first use.
  template <class T>
  T& System() {
    if (T* existing = FindSystem<T>()) {
      return *existing;
    }
    auto system = std::make_unique<T>(*this);
    T* raw = system.get();
    _systems.push_back({typeid(T), std::move(system)});
    // Each hook is walked over the systems that have it: a type that declares none of a hook's
    // overrides (nor has a base between it and SceneSystem that does) keeps the default, which
    // does nothing.
    if constexpr (!std::is_same_v<decltype(&T::FixedStep), void (SceneSystem::*)(float)>) {
      _hooks[kFixedStepHook].push_back(raw);
    }
    if constexpr (!std::is_same_v<decltype(&T::UpdateTweens), void (SceneSystem::*)(float)>) {
      _hooks[kTweensHook].push_back(raw);
    }
    if constexpr (!std::is_same_v<decltype(&T::Animate), void (SceneSystem::*)(float)>) {
      _hooks[kAnimateHook].push_back(raw);
    }
    if constexpr (!std::is_same_v<decltype(&T::Render), void (SceneSystem::*)()>) {
      _hooks[kRenderHook].push_back(raw);
    }
    if constexpr (!std::is_same_v<decltype(&T::RenderUI), void (SceneSystem::*)()>) {
      _hooks[kRenderUIHook].push_back(raw);
    }
    if constexpr (!std::is_same_v<decltype(&T::EndFrame), void (SceneSystem::*)()>) {
      _hooks[kEndFrameHook].push_back(raw);
    }
    return *raw;
  }
  // Systems are only ever added while the scene lives: a lookup kept with this count holds while
  // the count stays.
  size_t systemCount() const { return _systems.size(); }
  template <class T>
  T* FindSystem() const {
    // One type has one type_info in a program, so its name's address finds it without comparing
    // strings; the names themselves are compared only when that finds nothing. The lookups
    // done last are remembered by that address, those that found nothing with the count of
    // systems then: most lookups are one compare.
    const char* name = typeid(T).name();
    FoundSystem& found = _found[FoundSlot(name)];
    if (found.name == name && (found.system != nullptr || found.count == _systems.size())) {
      return static_cast<T*>(found.system);
    }
    SceneSystem* system = nullptr;
    for (const auto& entry : _systems) {
      if (entry.type.name() == name) {
        system = entry.system.get();
        break;
      }
    }
    if (system == nullptr) {
      for (const auto& entry : _systems) {
        if (entry.type == typeid(T)) {
          system = entry.system.get();
          break;
        }
      }
    }
    found = {name, system, _systems.size()};
    return static_cast<T*>(system);
  }

  // Every system lets go of its GL objects (SceneSystem::ReleaseGpuObjects): before the GL
  // context goes (`contextAlive`) or after it went, as a phone's may in the background.
  void ReleaseGpuObjects(bool contextAlive) {
    for (const auto& entry : _systems) {
      entry.system->ReleaseGpuObjects(contextAlive);
    }
  }

  // Grows whenever an object is added, destroyed, moved in the hierarchy or switched on or off,
  // and whenever a component is added or removed: a system that keeps what a walk of the objects
  // found walks again only when it has grown.
  uint64_t structureVersion() const { return _structureVersion; }

  // Runs one frame of `unscaledDelta` seconds of real time (clipped to Time::kMaximumDeltaTime).
  void RunFrame(float unscaledDelta);
  // Physics steps run in the last frame; tests use it to check the stepping.
  int stepsLastFrame() const { return _stepsLastFrame; }
  // Skips the render steps (headless runs).
  void SetRenderEnabled(bool enabled) { _renderEnabled = enabled; }
  // Whether the last RunFrame drew a picture: rendering is on and the on-demand interval let
  // that frame draw. A frame that drew nothing has nothing new to present.
  bool renderedThisFrame() const { return _renderedThisFrame; }

  // Scheduling, used through Component.
  void StartRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);
  void Invoke(Component& owner, std::function<void()> call, float delay);

 private:
  friend class GameObject;
  friend class Component;

  struct SystemEntry {
    std::type_index type;
    std::unique_ptr<SceneSystem> system;
  };
  // A lookup by the address of its type's name. Systems stay until the scene goes, so a system
  // found is never stale while the scene runs, and none found holds until the next is made.
  struct FoundSystem {
    const char* name = nullptr;
    SceneSystem* system = nullptr;
    size_t count = 0;  // systems when it found none
  };
  static constexpr size_t kFoundSlots = 64;
  static size_t FoundSlot(const char* name) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(name) * 0x9e3779b97f4a7c15ull) >> 58) %
           kFoundSlots;
  }
  // The systems that override each hook, in the order they were made.
  enum Hook {
    kFixedStepHook,
    kTweensHook,
    kAnimateHook,
    kRenderHook,
    kRenderUIHook,
    kEndFrameHook,
    kHookCount
  };
  struct RoutineEntry {
    Ref<Component> owner;
    Routine routine;
    int64_t startFrame = 0;
  };
  struct TimedCall {
    Ref<Component> owner;
    double due = 0.0;
    std::function<void()> call;
  };
  struct DelayedDestroy {
    Ref<Object> target;
    double due = 0.0;
  };

  // Runs Awake (first time) and OnEnable for newly active components, state manager first.
  void AwakeAndEnable(std::vector<Component*>& components);
  void DisableAll(const std::vector<Component*>& components);
  // Lists reused by activation, so that pooled objects come and go without allocating. Nested
  // activations (an OnEnable that activates something) take the next list.
  std::vector<Component*>& AcquireScratch();
  void ReleaseScratch();
  // Structure changed: the update order must be rebuilt before the next walk.
  void MarkOrderDirty() {
    _orderDirty = true;
    ++_structureVersion;
  }
  void RebuildOrder();
  // Whether a component of the tree is in a run order list: a tree without one moves in the
  // hierarchy (a wood piece changing hands) without a rebuild of the lists.
  bool HasPerFrameHooks(const GameObject& tree);
  template <class F>
  void ForEachRunnable(const std::vector<Component*>& list, F&& call);
  void RunFixedSteps();
  void RunStarts();
  void RunRoutines();
  void FlushDestroyed();
  void DestroyNow(GameObject& object);
  void DestroyNow(Component& component);
  std::unique_ptr<GameObject> Detach(GameObject& object);
  std::unique_ptr<GameObject> CopyWithReferences(const GameObject& original);
  // A copy at a world pose (under `parent`, if given), not yet in the scene.
  std::unique_ptr<GameObject> PlacedCopy(const GameObject& original, const Vec3& position,
                                         const Quat& rotation, GameObject* parent);
  std::unique_ptr<GameObject> CopyTree(const GameObject& original,
                                       std::vector<std::pair<Object*, Object*>>& copies);

  // Marks this scene as running for the length of a frame or of its objects' callbacks.
  class RunningScope;
  // The registry's entry of a component's type, kept by type: the registry's lookup hashes the
  // type's name, too slow for the rebuilds of the run order.
  const ComponentType& TypeOf(const Component& component);

  static constexpr size_t kSpareRoots = 32;
  std::vector<std::unique_ptr<GameObject>> _roots;
  std::vector<std::unique_ptr<GameObject>> _templates;
  std::vector<SystemEntry> _systems;
  std::array<std::vector<SceneSystem*>, kHookCount> _hooks;
  mutable std::array<FoundSystem, kFoundSlots> _found{};
  Layers _layers;

  // The components with each per-frame hook, in run order; rebuilt when the tree changes.
  std::vector<Component*> _fixedUpdateOrder;
  std::vector<Component*> _updateOrder;
  std::vector<Component*> _lateUpdateOrder;
  bool _orderDirty = true;
  uint64_t _structureVersion = 0;
  std::vector<Component*> _pendingStart;
  std::vector<Component*> _startingNow;
  struct OrderEntry {
    int order = 0;
    size_t sequence = 0;
    Component* component = nullptr;
    const ComponentType* type = nullptr;
  };
  std::vector<OrderEntry> _orderEntries;  // reused by every rebuild of the run order
  std::unordered_map<const std::type_info*, const ComponentType*> _types;
  std::deque<std::vector<Component*>> _scratch;  // a deque: taking one keeps the others in place
  size_t _scratchDepth = 0;

  static constexpr size_t kRoutineRoom = 64;
  std::vector<RoutineEntry> _routines;
  std::vector<TimedCall> _timedCalls;
  static constexpr size_t kDestroyRoom = 64;  // what play destroys at once, or has waiting
  std::vector<DelayedDestroy> _delayedDestroys;
  std::vector<Ref<Object>> _destroyQueue;

  int _stepsLastFrame = 0;
  bool _renderEnabled = true;
  bool _renderedThisFrame = false;
};

}  // namespace sw
