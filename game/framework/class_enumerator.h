#pragma once

#include "engine/core/component_registry.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class IState;

// The state classes that carry a registration marker, in the order they are declared. A class
// is listed by marking it itself (`Marker::Mark<CreateLevelState>()`): a marker on a base class
// does not mark what derives from it. Classes that are abstract or not states are not kept.
class ClassEnumerator {
 public:
  struct StateClass {
    std::string name;
    std::function<std::unique_ptr<IState>()> make;
  };

  // The marked classes of `Marker` that derive from IState and can be made.
  template <class Marker>
  static ClassEnumerator Find() {
    ClassEnumerator found;
    found.results = Marked<Marker>();
    return found;
  }

  // Marks class T with `Marker`; returns whether T was kept.
  template <class Marker, class T>
  static bool Mark() {
    if constexpr (std::is_base_of_v<IState, T> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>) {
      Marked<Marker>().push_back({sw::ComponentRegistry::ClassName(typeid(T)),
                                  [] { return std::unique_ptr<IState>(std::make_unique<T>()); }});
      return true;
    } else {
      return false;
    }
  }

  const std::vector<StateClass>& Results() const { return results; }

 private:
  template <class Marker>
  static std::vector<StateClass>& Marked() {
    static std::vector<StateClass> classes;
    return classes;
  }

  std::vector<StateClass> results;
};
