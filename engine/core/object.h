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
  // The live object behind a handle, or nullptr once it is gone.
  static Object* Resolve(Handle handle);
  // Number of live objects in the process; tests use it to see that nothing leaked.
  static size_t LiveCount();

 private:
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
