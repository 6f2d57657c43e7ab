#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace sw {

// A directional light shining along its transform's forward. The renderer lights the scene with
// the first enabled one; with `shadows` it also casts the shadow map.
class Light : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;
  float shadowStrength = 0.55f;  // 1: a shadowed point gets ambient light only

  // The first enabled light on an active object of `scene` (or of the running scene,
  // Scene::Running); null when there is none.
  static Light* main();
  static Light* main(const Scene& scene);

  ~Light() override;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace sw
