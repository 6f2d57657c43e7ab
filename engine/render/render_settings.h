#pragma once

#include "engine/math/math.h"

namespace sw {

// The scene-wide look: hemisphere ambient, sky gradient, fog and shadow range. One set for the
// program, as the common engines keep it per scene; Reset() restores the defaults.
struct RenderSettings {
  // Hemisphere ambient: ambientColor lights surfaces facing up, ambientGroundColor those facing
  // down, blended by the normal; both scaled by ambientIntensity.
  static inline Color ambientColor{0.6f, 0.65f, 0.7f, 1.0f};
  static inline Color ambientGroundColor{0.42f, 0.38f, 0.34f, 1.0f};
  static inline float ambientIntensity = 0.6f;
  // The sky: skyColor overhead fading to skyHorizonColor at the horizon.
  static inline Color skyColor{0.55f, 0.75f, 0.95f, 1.0f};
  static inline Color skyHorizonColor{0.82f, 0.9f, 0.98f, 1.0f};
  // Linear fog by distance from the camera.
  static inline bool fog = false;
  static inline Color fogColor{0.82f, 0.9f, 0.98f, 1.0f};
  static inline float fogStart = 40.0f;
  static inline float fogEnd = 120.0f;
  // Shadows are drawn up to this distance from the camera.
  static inline float shadowDistance = 60.0f;
  static inline int shadowMapSize = 2048;
  // Multisampling of the frame (1: none).
  static inline int msaaSamples = 4;

  static void Reset() {
    ambientColor = {0.6f, 0.65f, 0.7f, 1.0f};
    ambientGroundColor = {0.42f, 0.38f, 0.34f, 1.0f};
    ambientIntensity = 0.6f;
    skyColor = {0.55f, 0.75f, 0.95f, 1.0f};
    skyHorizonColor = {0.82f, 0.9f, 0.98f, 1.0f};
    fog = false;
    fogColor = {0.82f, 0.9f, 0.98f, 1.0f};
    fogStart = 40.0f;
    fogEnd = 120.0f;
    shadowDistance = 60.0f;
    shadowMapSize = 2048;
    msaaSamples = 4;
  }
};

}  // namespace sw
