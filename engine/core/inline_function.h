#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace sw {

template <class Signature, std::size_t Capacity>
class InlineFunction;

// A copyable callable like std::function, whose target is kept inside the object when it fits in
// `Capacity` bytes: making, copying and moving one then allocates nothing. A larger target is
// kept on the heap, as std::function keeps all but the smallest. A moved-from one is empty; so is
// one made from an empty std::function or a null function pointer.
template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
 public:
  static_assert(Capacity >= sizeof(void*), "room for at least the heap target's pointer");

  InlineFunction() = default;
  InlineFunction(std::nullptr_t) {}
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, InlineFunction> &&
                                     std::is_invocable_r_v<R, D&, Args...>>>
  InlineFunction(F&& f) {
    if constexpr (std::is_constructible_v<bool, const D&>) {
      if (!static_cast<bool>(f)) {
        return;
      }
    }
    if constexpr (kFits<D>) {
      ::new (static_cast<void*>(_storage)) D(std::forward<F>(f));
    } else {
      *reinterpret_cast<D**>(_storage) = new D(std::forward<F>(f));
    }
    _ops = &kOps<D>;
  }

  InlineFunction(const InlineFunction& other) {
    if (other._ops != nullptr) {
      other._ops->copy(_storage, other._storage);
      _ops = other._ops;
    }
  }
  InlineFunction(InlineFunction&& other) noexcept { Take(other); }
  InlineFunction& operator=(const InlineFunction& other) {
    if (this != &other) {
      InlineFunction copy(other);
      Reset();
      Take(copy);
    }
    return *this;
  }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }
  InlineFunction& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  ~InlineFunction() { Reset(); }

  explicit operator bool() const { return _ops != nullptr; }

  // Calls the target (which may change its own state, as std::function lets it).
  R operator()(Args... args) const {
    assert(_ops != nullptr && "an empty InlineFunction was called");
    return _ops->invoke(_storage, std::forward<Args>(args)...);
  }

  // Whether a target of type F is kept inside the object.
  template <class F>
  static constexpr bool StoresInline() {
    return kFits<std::decay_t<F>>;
  }

 private:
  struct Ops {
    R (*invoke)(void* storage, Args&&... args);
    void (*copy)(void* to, const void* from);
    void (*move)(void* to, void* from);  // leaves `from` destroyed
    void (*destroy)(void* storage);
  };

  template <class D>
  static constexpr bool kFits =
      sizeof(D) <= Capacity &&
      alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

  template <class D>
  static D& Target(void* storage) {
    if constexpr (kFits<D>) {
      return *std::launder(reinterpret_cast<D*>(storage));
    } else {
      return **reinterpret_cast<D**>(storage);
    }
  }

  template <class D>
  static R Invoke(void* storage, Args&&... args) {
    if constexpr (std::is_void_v<R>) {
      std::invoke(Target<D>(storage), std::forward<Args>(args)...);
    } else {
      return std::invoke(Target<D>(storage), std::forward<Args>(args)...);
    }
  }
  template <class D>
  static void Copy(void* to, const void* from) {
    const D& source = Target<D>(const_cast<void*>(from));
    if constexpr (kFits<D>) {
      ::new (to) D(source);
    } else {
      *reinterpret_cast<D**>(to) = new D(source);
    }
  }
  template <class D>
  static void Move(void* to, void* from) {
    if constexpr (kFits<D>) {
      D& source = Target<D>(from);
      ::new (to) D(std::move(source));
      source.~D();
    } else {
      *reinterpret_cast<D**>(to) = *reinterpret_cast<D**>(from);
    }
  }
  template <class D>
  static void Destroy(void* storage) {
    if constexpr (kFits<D>) {
      Target<D>(storage).~D();
    } else {
      delete *reinterpret_cast<D**>(storage);
    }
  }
  template <class D>
  static constexpr Ops kOps{&Invoke<D>, &Copy<D>, &Move<D>, &Destroy<D>};

  void Take(InlineFunction& other) noexcept {
    if (other._ops != nullptr) {
      other._ops->move(_storage, other._storage);
      _ops = other._ops;
      other._ops = nullptr;
    }
  }
  void Reset() {
    if (_ops != nullptr) {
      _ops->destroy(_storage);
      _ops = nullptr;
    }
  }

  const Ops* _ops = nullptr;
  alignas(std::max_align_t) mutable unsigned char _storage[Capacity];
};

}  // namespace sw
