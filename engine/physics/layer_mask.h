#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sw {

// Layer numbers and masks. A mask has bit i set for layer i; ~0 (kAll) means every layer.
class LayerMask {
 public:
  static constexpr int kAll = ~0;
  static constexpr int kLayerCount = 32;

  // The layer with this name, or -1.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  template <class... Names>
  static int GetMask(const Names&... names) {
    return GetMaskOf({std::string_view(names)...});
  }
  static int GetMaskOf(std::initializer_list<std::string_view> names);
};

// The names of the 32 layers. Defaults: 0 "Default", 3 "Character", 6 "Wood", 7 "Tree",
// 8 "Tower", 10 "Target"; the others are unnamed. Scene settings may rename any of them.
class Layers {
 public:
  static void SetName(int layer, std::string_view name);
  static const std::string& Name(int layer);
  // Back to the default names.
  static void Reset();
};

}  // namespace sw
