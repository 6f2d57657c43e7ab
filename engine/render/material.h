#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/math/math.h"

namespace sw {

// How a surface looks: a flat colour lit by the scene's light, or unlit. Materials are shared
// between renderers through std::shared_ptr; a renderer that changes its colour alone asks for
// its own copy (MeshRenderer::material()).
class Material {
 public:
  std::string name;
  Color color;
  float smoothness = 0.2f;   // 0 matte .. 1 a small sharp highlight
  bool unlit = false;        // the colour as it stands: no light, no shadow, no fog
  bool transparent = false;  // blended by color.a, drawn after the opaque objects, far to near

  std::shared_ptr<Material> Clone() const;
};

// The table of named materials. The scene data loads its material file into it; fields that name
// a material look it up here.
class MaterialTable {
 public:
  static void Add(const std::string& name, std::shared_ptr<Material> material);
  // Empty when no material of that name was added.
  static std::shared_ptr<Material> Find(std::string_view name);
  static void Clear();
};

}  // namespace sw
