#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sw {

// Draws one primitive with a material at its object's transform. The renderer draws every
// enabled MeshRenderer of an active object each frame.
class MeshRenderer : public Component {
 public:
  MeshRenderer();
  // A copy (Instantiate) shares the shared material and gets its own copy of an own material.
  MeshRenderer(const MeshRenderer& other);
  ~MeshRenderer() override;

  Primitive mesh = Primitive::Box;
  std::shared_ptr<Material> sharedMaterial;
  bool castShadows = true;
  bool receiveShadows = true;

  // This renderer's own material: copied from sharedMaterial on the first call and used by this
  // renderer alone from then on. Assigning sharedMaterial later drops the own copy.
  Material& material();
  // What the renderer draws with: the own copy, else the shared material, else a plain white.
  const Material& drawMaterial() const;

  void OnEnable() override;
  void OnDisable() override;

  // Every enabled renderer on an active object of `scene`, in no set order. The renderer walks
  // this instead of the scene tree.
  static const std::vector<MeshRenderer*>& enabledRenderers(const Scene& scene);

 private:
  std::shared_ptr<Material> _ownMaterial;
  std::shared_ptr<Material> _ownSource;  // the shared material the own copy was made from
  int _listIndex = -1;
};

}  // namespace sw
