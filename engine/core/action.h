#pragma once

#include "engine/core/inline_function.h"
#include "engine/core/object.h"

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <typeinfo>
#include <vector>

namespace sw {

// A parameterless callback, optionally bound to a target object: a bound action whose target is
// gone is skipped, never called. Two actions made from the same target and the same member
// function compare equal, so that a registration can be found again for removal. The callback is
// kept inside the action when it fits in Call's room (a member function, or a lambda of a few
// captures): making and copying such an action allocates nothing.
class Action {
 public:
  using Call = InlineFunction<void(), 48>;

  Action() = default;
  // An unbound action; it compares equal to nothing but itself copied.
  Action(Call call);
  // A target's member function.
  template <class T>
  Action(T* target, void (T::*operation)())
      : _target(target != nullptr ? static_cast<Object*>(target)->GetHandle() : Object::Handle{}),
        _bound(true),
        _call([target, operation] { (target->*operation)(); }) {
    static_assert(sizeof(operation) <= sizeof(_key), "member function pointer too large");
    std::memcpy(_key.data(), &operation, sizeof(operation));
    _keyType = &typeid(operation);
  }
  // A callback that lives as long as `target` does (its identity is the target alone).
  Action(Object* target, Call call)
      : _target(target != nullptr ? target->GetHandle() : Object::Handle{}),
        _bound(true),
        _call(std::move(call)) {}

  explicit operator bool() const { return static_cast<bool>(_call); }
  // False when the action is bound and its target has been destroyed.
  bool IsAlive() const { return _call && (!_bound || Object::Resolve(_target) != nullptr); }
  // Calls the callback unless its target is gone.
  void operator()() const {
    if (IsAlive()) {
      _call();
    }
  }
  bool operator==(const Action& other) const;

 private:
  Object::Handle _target;
  bool _bound = false;
  std::array<unsigned char, 2 * sizeof(void*)> _key{};
  const std::type_info* _keyType = nullptr;
  size_t _unboundId = 0;
  Call _call;
};

// An ordered list of actions. A run covers the list as it stood when the run began: an action
// added during the run waits for the next run, and one removed during the run still runs this
// once. Actions whose targets are gone are skipped and dropped.
class ActionList {
 public:
  void Add(const Action& action) { _entries.push_back({action, false}); }
  // Removes the most recently added registration equal to `action`; false when there is none.
  bool RemoveLast(const Action& action);
  void Invoke();
  void Clear();
  // Registrations still in the list (removed ones excluded).
  size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    Action action;
    bool removed = false;
  };
  void Compact();

  // A deque, so that an action added during a run leaves the running one in place.
  std::deque<Entry> _entries;
  int _running = 0;
};

}  // namespace sw
