#pragma once

#include "engine/core/object.h"

#include <functional>
#include <memory>
#include <vector>

namespace sw {

// A list of listeners of a UI event (a button's clicks, an input field's changes). A listener
// added with a target lives as long as the target: once the target is destroyed it is skipped,
// never called, and dropped. A run covers the list as it stood when the run began.
//
// NOTE: copying a component copies no listeners: the copy made by Instantiate starts with an
// empty list, as listeners added by code belong to the object that added them.
template <class... Args>
class UIEvent {
 public:
  UIEvent() = default;
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) { return *this; }

  // A listener bound to `target`'s lifetime (a null target binds it to nothing).
  void AddListener(const Object* target, std::function<void(Args...)> call) {
    auto entry = std::make_shared<Entry>();
    entry->target = target != nullptr ? target->GetHandle() : Object::Handle{};
    entry->bound = target != nullptr;
    entry->call = std::move(call);
    _entries.push_back(std::move(entry));
  }
  // A listener that nothing owns.
  void AddListener(std::function<void(Args...)> call) {
    auto entry = std::make_shared<Entry>();
    entry->call = std::move(call);
    _entries.push_back(std::move(entry));
  }
  // Listeners that would still be called.
  size_t listenerCount() const {
    size_t count = 0;
    for (const auto& entry : _entries) {
      count += entry->Alive() ? 1 : 0;
    }
    return count;
  }

  void Invoke(Args... args) {
    const size_t count = _entries.size();
    _running++;
    for (size_t i = 0; i < count; ++i) {
      // NOTE: the entry is held while it runs, as the call may add listeners and so move the
      // list's storage.
      const std::shared_ptr<Entry> entry = _entries[i];
      if (entry->Alive()) {
        entry->call(args...);
      }
    }
    _running--;
    if (_running == 0) {
      std::erase_if(_entries, [](const std::shared_ptr<Entry>& e) { return !e->Alive(); });
    }
  }

 private:
  struct Entry {
    Object::Handle target;
    bool bound = false;
    std::function<void(Args...)> call;
    bool Alive() const { return !bound || Object::Resolve(target) != nullptr; }
  };

  std::vector<std::shared_ptr<Entry>> _entries;
  int _running = 0;
};

}  // namespace sw
