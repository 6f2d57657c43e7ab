#pragma once

#include "engine/core/scene_system.h"
#include "engine/math/math.h"

namespace sw {

// The scene-wide look: hemisphere ambient, sky gradient, fog and shadow range. Each scene has its
// own (`scene.System<RenderSettings>()`), starting from these defaults; the scene file's "render"
// settings set it, and the scene's renderer draws with it.
class RenderSettings : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  // Hemisphere ambient: ambientColor lights surfaces facing up, ambientGroundColor those facing
  // down, blended by the normal; both scaled by ambientIntensity.
  Color ambientColor{0.6f, 0.65f, 0.7f, 1.0f};
  Color ambientGroundColor{0.42f, 0.38f, 0.34f, 1.0f};
  float ambientIntensity = 0.6f;
  // The sky: skyColor overhead fading to skyHorizonColor at the horizon.
  Color skyColor{0.55f, 0.75f, 0.95f, 1.0f};
  Color skyHorizonColor{0.82f, 0.9f, 0.98f, 1.0f};
  // Linear fog by distance from the camera.
  bool fog = false;
  Color fogColor{0.82f, 0.9f, 0.98f, 1.0f};
  float fogStart = 40.0f;
  float fogEnd = 120.0f;
  // Shadows are drawn up to this distance from the camera.
  float shadowDistance = 60.0f;
  int shadowMapSize = 2048;
  // Multisampling of the frame (1: none).
  int msaaSamples = 4;
};

}  // namespace sw
