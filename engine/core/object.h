#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

// Every scene object and component is an Object: it owns a slot in the process-wide handle
// table, so that a Ref<T> can tell whether what it points at still exists. A slot's generation
// grows each time it is freed; a handle whose generation no longer matches reads as empty.
class Object {
 public:
  struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never a live generation
    bool operator==(const Handle&) const = default;
  };

  Object();
  Object(const Object&);  // a copy is a new object with a handle of its own
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  Handle GetHandle() const { return _handle; }
  // The live object behind a handle, or nullptr once it is gone. Inline: every Ref read is one.
  static Object* Resolve(Handle handle) {
    const std::vector<Slot>& slots = Handles().slots;
    if (handle.index >= slots.size()) {
      return nullptr;
    }
    // Slot 0 never holds an object, so a default handle reads as empty.
    const Slot& slot = slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
  }
  // Number of live objects in the process; tests use it to see that nothing leaked.
  static size_t LiveCount() { return Handles().live; }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  // The table is only touched from the main thread.
  struct HandleTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: a default handle never resolves
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
  };
  static HandleTable& Handles() {
    static HandleTable table;
    return table;
  }
  static Handle Allocate(Object* object);

  Handle _handle;
};

// A checked reference to an object that somebody else owns (the scene). It reads as empty once
// the object is destroyed; it is never a dangling pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object != nullptr) {
      _handle = static_cast<const Object*>(object)->GetHandle();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return static_cast<T*>(Object::Resolve(_handle)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  Object::Handle GetHandle() const { return _handle; }

 private:
  Object::Handle _handle;
};

}  // namespace sw
