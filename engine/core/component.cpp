#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace sw {

// A copy carries the values of the original but none of its place in the scene or its
// lifecycle: it is a new component that has not yet woken.
Component::Component(const Component& other) : Object(other), _enabled(other._enabled) {}

void Component::BindTo(GameObject& owner) {
  _gameObject = &owner;
  _transform = &owner.transform();
  _scene = &owner.scene();
}

bool Component::isActiveAndEnabled() const {
  return _enabled && _gameObject != nullptr && _gameObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) {
    return;
  }
  _enabled = enabled;
  if (_gameObject == nullptr || !_gameObject->activeInHierarchy()) {
    return;
  }
  if (enabled) {
    if (!_enableCalled) {
      _enableCalled = true;
      OnEnable();
      if (!_started) {
        scene()._pendingStart.push_back(this);
      }
    }
  } else if (_enableCalled) {
    _enableCalled = false;
    OnDisable();
  }
}

void Component::StartRoutine(Routine routine) {
  if (_gameObject == nullptr || !_gameObject->activeInHierarchy()) {
    Log::Warning("a routine was started on '" + (_gameObject ? _gameObject->name : std::string()) +
                 "', which is inactive; it is dropped");
    return;
  }
  scene().StartRoutine(*this, std::move(routine));
}

void Component::Invoke(std::function<void()> call, float delay) {
  if (_gameObject != nullptr) {
    scene().Invoke(*this, std::move(call), delay);
  }
}

}  // namespace sw
