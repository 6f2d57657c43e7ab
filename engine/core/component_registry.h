#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sw {

class Component;
class Object;

// Maps an object of a copied subtree to its copy; objects outside the subtree map to themselves.
using ObjectRemap = std::function<Object*(Object*)>;

// How one editor-set field of a component type is read, written and copied. The scene-data
// module derives its codecs from this; the core only needs the reference remapping of Instantiate.
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  // Points references into the copied subtree at the copies.
  virtual void Remap(Component& /*component*/, const ObjectRemap& /*remap*/) const {}
};

struct FieldInfo {
  std::string name;
  std::shared_ptr<const FieldAccess> access;
};

// What the engine knows of a component class: its name in scene data, how to make and copy one,
// where it runs in the frame and which fields the scene data sets.
struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  int executionOrder = 0;  // lower runs first; the default 0 keeps hierarchy order
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::vector<FieldInfo> fields;
  // Which per-frame hooks the type overrides: the frame calls only those that do.
  bool hasFixedUpdate = true;
  bool hasUpdate = true;
  bool hasLateUpdate = true;

  const FieldInfo* FindField(std::string_view fieldName) const;
};

class ComponentRegistry {
 public:
  // The entry of T, made on first use with T's unqualified class name.
  template <class T>
  static ComponentType& Ensure() {
    static ComponentType* cached = nullptr;
    if (cached == nullptr) {
      cached = &Get(typeid(T), [] { return MakeType<T>(); });
    }
    return *cached;
  }
  // Registers T under a scene-data name and returns its entry for field declarations.
  template <class T>
  static ComponentType& Register(std::string_view name, int executionOrder = 0) {
    ComponentType& type = Ensure<T>();
    Rename(type, name);
    type.executionOrder = executionOrder;
    return type;
  }

  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(std::type_index type);
  // The entry of a component's dynamic type; every component is added through a path that
  // registers its type, so it is always there.
  static const ComponentType& Of(const Component& component);

  // The unqualified, demangled class name of a type ("sw::Camera" gives "Camera").
  static std::string ClassName(const std::type_info& type);

 private:
  template <class T>
  static ComponentType MakeType() {
    ComponentType type;
    type.name = ClassName(typeid(T));
    type.type = typeid(T);
    if constexpr (std::is_default_constructible_v<T>) {
      type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    }
    if constexpr (std::is_base_of_v<Component, T>) {
      using Hook = void (Component::*)();
      type.hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), Hook>;
      type.hasUpdate = !std::is_same_v<decltype(&T::Update), Hook>;
      type.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), Hook>;
    }
    if constexpr (std::is_copy_constructible_v<T>) {
      type.clone = [](const Component& c) {
        return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
      };
    }
    return type;
  }
  static ComponentType& Get(std::type_index type, const std::function<ComponentType()>& make);
  static void Rename(ComponentType& type, std::string_view name);
};

}  // namespace sw
