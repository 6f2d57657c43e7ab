#pragma once

#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_system.h"

namespace sw {

class Camera;
class Light;
class MeshRenderer;

// The scene's enabled cameras, lights and mesh renderers: each component enters its own scene's
// lists when it is enabled and leaves them when it is disabled or destroyed, so a lookup sees
// only its scene and nothing outlives the scene. Cameras and lights keep the order they were
// enabled in; the mesh renderers are in no set order.
class RenderLists : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;

  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<MeshRenderer*> meshRenderers;
};

}  // namespace sw
