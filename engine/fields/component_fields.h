#pragma once

#include "engine/core/component_registry.h"
#include "engine/core/object.h"
#include "engine/fields/field_codec.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sw {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

// An editor-set field as the scene-data loader sees it: something it can read from a file.
class DataField : public FieldAccess {
 public:
  virtual bool Read(Component& component, const Json& value, FieldReader& reader) const = 0;
};

// One editor-set field: a member of component class C of type F. The scene-data loader reads it
// through its FieldCodec; Instantiate remaps it when F holds references.
template <class C, class F>
class MemberField : public DataField {
 public:
  explicit MemberField(F C::*member, FieldLimits limits = {}) : _member(member), _limits(limits) {}

  F& Get(Component& c) const { return static_cast<C&>(c).*_member; }
  const F& Get(const Component& c) const { return static_cast<const C&>(c).*_member; }

  void Remap(Component& c, const ObjectRemap& remap) const override { RemapValue(Get(c), remap); }

  // Reads into a temporary first, so that a rejected value leaves the field as it was.
  bool Read(Component& c, const Json& value, FieldReader& reader) const override {
    reader.SetLimits(_limits);
    F read = Get(c);
    if (!FieldCodec<F>::Read(value, read, reader)) {
      return false;
    }
    Get(c) = std::move(read);
    return true;
  }

 private:
  template <class V>
  static void RemapValue(V& value, const ObjectRemap& remap) {
    if constexpr (IsRef<V>::value) {
      if (Object* target = static_cast<Object*>(value.Get())) {
        value = static_cast<decltype(value.Get())>(remap(target));
      }
    } else if constexpr (requires {
                           value.begin();
                           value.end();
                         } &&
                         !std::is_same_v<V, std::string>) {
      for (auto& element : value) {
        RemapValue(element, remap);
      }
    }
  }

  F C::*_member;
  FieldLimits _limits;
};

// Declares a component type for scene data: its name, its execution order and its editor-set
// fields, once, in the component's own source file:
//
//   const bool kRegistered = [] {
//     sw::Fields<TowerCtrl>("TowerCtrl").Field("id", &TowerCtrl::id);
//     return true;
//   }();
template <class C>
class Fields {
 public:
  explicit Fields(std::string_view name, int executionOrder = 0)
      : _type(ComponentRegistry::Register<C>(name, executionOrder)) {}

  // `member` may belong to a base class of C. `limits` bounds its numbers (each element's, for
  // a list): `.Field("radius", &SphereCollider::radius, {.min = 0})`.
  template <class F, class B>
  requires std::is_base_of_v<B, C> Fields& Field(std::string_view name, F B::*member,
                                                 FieldLimits limits = {}) {
    _type.fields.push_back(
        FieldInfo{std::string(name), std::make_shared<MemberField<B, F>>(member, limits)});
    return *this;
  }

  ComponentType& type() const { return _type; }

 private:
  ComponentType& _type;
};

}  // namespace sw
