/*
 * Keeps one process-wide table of component types, found by C++ type or by scene-data name. The
 * type map owns the entries and the name map only points at them. Ensure in the header reaches Get
 * once per type and keeps the reference; Register then goes through Rename, which changes the
 * entry and its name key together.
 */
#include "engine/core/component_registry.h"

#include "engine/core/component.h"

#include <cxxabi.h>
#include <cassert>
#include <cstdlib>

namespace sw {
namespace {

struct Registry {
  // Entries never move once made: callers keep references to them.
  std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> byType;
  std::unordered_map<std::string, ComponentType*> byName;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
  for (const FieldInfo& f : fields) {
    if (f.name == fieldName) {
      return &f;
    }
  }
  return nullptr;
}

ComponentType& ComponentRegistry::Get(std::type_index type,
                                      const std::function<ComponentType()>& make) {
  Registry& r = TheRegistry();
  auto it = r.byType.find(type);
  if (it == r.byType.end()) {
    auto entry = std::make_unique<ComponentType>(make());
    ComponentType* raw = entry.get();
    it = r.byType.emplace(type, std::move(entry)).first;
    // emplace leaves a taken name alone: of two classes with the same unqualified name, the second
    // is found by type only until it is renamed.
    r.byName.emplace(raw->name, raw);
  }
  return *it->second;
}

void ComponentRegistry::Rename(ComponentType& type, std::string_view name) {
  Registry& r = TheRegistry();
  auto old = r.byName.find(type.name);
  // The old name may belong to another type that took it first; that key has to stay.
  if (old != r.byName.end() && old->second == &type) {
    r.byName.erase(old);
  }
  type.name = std::string(name);
  r.byName[type.name] = &type;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  const Registry& r = TheRegistry();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
  const Registry& r = TheRegistry();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second.get();
}

const ComponentType& ComponentRegistry::Of(const Component& component) {
  const ComponentType* type = Find(typeid(component));
  assert(type != nullptr && "component type was never registered");
  return *type;
}

std::string ComponentRegistry::ClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  // Strip namespaces, but not inside template arguments.
  const size_t angle = name.find('<');
  // For "sw::Pool<sw::Ball>" angle is 8, so the search backwards from there finds the "::" at 2
  // and leaves "Pool<sw::Ball>". Without a '<' it covers the whole name.
  const size_t colon = name.rfind("::", angle);
  if (colon != std::string::npos) {
    name = name.substr(colon + 2);
  }
  return name;
}

}  // namespace sw
