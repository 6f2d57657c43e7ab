#pragma once

#include "engine/core/inline_function.h"
#include "engine/core/object.h"

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace sw {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;

// A routine run by a component: called once a frame, in the delayed-call step, until it returns
// true. It dies, uncalled, when its component is destroyed or its object deactivated.
// Kept inside the routine's entry when it fits (a delayed call and its wait do): starting one
// allocates nothing.
using Routine = InlineFunction<bool(), 96>;

// The base of every behaviour on a scene object.
//
// Lifecycle, in the order the engine calls it (override only what you need):
//   Awake        once, when the object is created active, or first activated
//   OnEnable     each time the component becomes enabled on an active object
//   Start        once, before the component's first FixedUpdate or Update
//   FixedUpdate  every physics step, before the physics world steps
//   OnCollisionEnter / OnTriggerEnter   after the physics step, once per touching pair
//   Update       every frame
//   LateUpdate   every frame, after all updates, delayed calls and tweens
//   OnDisable    when disabled, deactivated, or before OnDestroy
//   OnDestroy    when destroyed (at the end of the frame), if Awake ran
// Components of one object run in their order on the object, objects in hierarchy order; a type's
// execution order (lower first) comes before both.
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject& gameObject() const { return *_gameObject; }
  Transform& transform() const { return *_transform; }
  Scene& scene() const { return *_scene; }

  // A disabled component gets no calls but OnDisable and OnDestroy.
  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Runs `routine` each frame until it returns true. A routine handed over while the object is
  // inactive is dropped, as the common engines do.
  void StartRoutine(Routine routine);
  // A timed call of this component's own operation after `delay` seconds of game time. It is
  // cancelled when the component is destroyed.
  void Invoke(std::function<void()> call, float delay);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}

 private:
  friend class GameObject;
  friend class Scene;

  // Puts the component on `owner` (once, before it joins the scene).
  void BindTo(GameObject& owner);

  GameObject* _gameObject = nullptr;
  Transform* _transform = nullptr;  // the owner's, kept for the calls every frame makes
  Scene* _scene = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enableCalled = false;  // OnEnable ran and OnDisable has not yet
};

// The component as a T, or nullptr: what dynamic_cast gives, cheaper for the lookups that run every
// frame. A final T is matched by its exact type; others try the exact type before the full cast.
template <class T>
T* ComponentAs(Component& c) {
  static_assert(std::is_base_of_v<Component, T>);
  const std::type_info& type = typeid(c);
  if (&type == &typeid(T)) {
    return static_cast<T*>(&c);
  }
  if constexpr (std::is_final_v<T>) {
    return type == typeid(T) ? static_cast<T*>(&c) : nullptr;
  } else {
    return dynamic_cast<T*>(&c);
  }
}

}  // namespace sw
