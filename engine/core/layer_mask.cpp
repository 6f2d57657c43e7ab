/*
 * Turns layer names into numbers and bit masks by searching a fixed table from layer 0 up, so a
 * name given twice resolves to the lower layer.
 */
#include "engine/core/layer_mask.h"

namespace sw {
namespace {

const std::string kNoName;

}  // namespace

Layers::Layers() {
  _names[0] = "Default";
}

void Layers::SetName(int layer, std::string_view name) {
  if (layer >= 0 && layer < LayerMask::kLayerCount) {
    _names[static_cast<size_t>(layer)] = std::string(name);
  }
}

const std::string& Layers::Name(int layer) const {
  if (layer < 0 || layer >= LayerMask::kLayerCount) {
    return kNoName;
  }
  return _names[static_cast<size_t>(layer)];
}

int Layers::NameToLayer(std::string_view name) const {
  // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) {
    return -1;
  }
  for (int i = 0; i < LayerMask::kLayerCount; ++i) {
    if (_names[static_cast<size_t>(i)] == name) {
      return i;
    }
  }
  return -1;
}

int Layers::GetMaskOf(std::initializer_list<std::string_view> names) const {
  unsigned mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    if (layer >= 0) {
      // Layers 0 and 3 give 1 | 8 = 9.
      mask |= 1u << layer;
    }
  }
  return static_cast<int>(mask);
}

}  // namespace sw
