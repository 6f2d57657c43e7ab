/*
 * Keeps one process-wide table of layer names and translates between names, numbers and bit masks.
 * LayerMask reads the table and Layers changes it, so a rename affects later lookups but not masks
 * already made.
 */
#include "engine/physics/layer_mask.h"

#include <array>

namespace sw {
namespace {

std::array<std::string, LayerMask::kLayerCount> DefaultNames() {
  std::array<std::string, LayerMask::kLayerCount> names;
  names[0] = "Default";
  names[3] = "Character";
  names[6] = "Wood";
  names[7] = "Tree";
  names[8] = "Tower";
  names[10] = "Target";
  return names;
}

std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = DefaultNames();
  return names;
}

const std::string kNoName;

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) {
    return -1;
  }
  const auto& names = Names();
  for (int i = 0; i < kLayerCount; ++i) {
    // If two layers share a name, the lower number wins.
    if (names[static_cast<size_t>(i)] == name) {
      return i;
    }
  }
  return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
  return Layers::Name(layer);
}

int LayerMask::GetMaskOf(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    if (layer >= 0) {
      // With the default names, "Character" and "Tree" give 8 | 128 = 136.
      mask |= 1u << layer;
    }
  }
  return static_cast<int>(mask);
}

void Layers::SetName(int layer, std::string_view name) {
  if (layer >= 0 && layer < LayerMask::kLayerCount) {
    Names()[static_cast<size_t>(layer)] = std::string(name);
  }
}

const std::string& Layers::Name(int layer) {
  if (layer < 0 || layer >= LayerMask::kLayerCount) {
    return kNoName;
  }
  return Names()[static_cast<size_t>(layer)];
}

void Layers::Reset() {
  Names() = DefaultNames();
}

}  // namespace sw
