#include "engine/render/mesh.h"

#include <array>

namespace sw {
namespace {

constexpr std::array<const char*, kPrimitiveCount> kNames = {
    "box", "cylinder", "capsule", "sphere", "cone", "plane", "quad"};

}  // namespace

const char* PrimitiveName(Primitive primitive) {
  return kNames[static_cast<int>(primitive)];
}

bool PrimitiveFromName(std::string_view name, Primitive& primitive) {
  for (int i = 0; i < kPrimitiveCount; i++) {
    if (name == kNames[i]) {
      primitive = static_cast<Primitive>(i);
      return true;
    }
  }
  return false;
}

Mesh Mesh::Build(Primitive /*primitive*/) {
  return Mesh{};
}

}  // namespace sw
