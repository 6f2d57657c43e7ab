#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sw {

// Layer masks: bit i set for layer i; ~0 (kAll) means every layer.
class LayerMask {
 public:
  static constexpr int kAll = ~0;
  static constexpr int kLayerCount = 32;
};

// The names of a scene's 32 physics layers. Layer 0 is "Default"; the others have no name until
// the game names them (when it sets up a scene) or a scene file's "layers" settings do. Each scene
// has its own (Scene::layers()), so that two scenes, or two runs, never share names.
class Layers {
 public:
  Layers();

  void SetName(int layer, std::string_view name);
  // The layer's name, or "" for an unnamed layer or a number out of range.
  const std::string& Name(int layer) const;
  // The layer with this name, or -1.
  int NameToLayer(std::string_view name) const;
  // The mask of the named layers; unknown names add nothing.
  template <class... Names>
  int GetMask(const Names&... names) const {
    return GetMaskOf({std::string_view(names)...});
  }
  int GetMaskOf(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, LayerMask::kLayerCount> _names;
};

}  // namespace sw
