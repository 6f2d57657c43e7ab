#pragma once

namespace sw {

class Scene;

// An engine module that takes part in the frame (physics, tweens, animation, rendering, UI). The
// scene calls each hook at its place in the frame, systems in the order they were created.
class SceneSystem {
 public:
  explicit SceneSystem(Scene& scene) : _scene(scene) {}
  virtual ~SceneSystem() = default;
  SceneSystem(const SceneSystem&) = delete;
  SceneSystem& operator=(const SceneSystem&) = delete;

  Scene& scene() const { return _scene; }

  // After FixedUpdate of one physics step: step the world and deliver contact callbacks.
  virtual void FixedStep(float /*dt*/) {}
  // After delayed calls: advance tweens by the scaled frame time.
  virtual void UpdateTweens(float /*dt*/) {}
  // After LateUpdate: animation and particles.
  virtual void Animate(float /*dt*/) {}
  // Draw the 3D scene, then the UI over it.
  virtual void Render() {}
  virtual void RenderUI() {}
  // After the destroyed objects of the frame are gone.
  virtual void EndFrame() {}
  // Lets go of the system's GL objects, to be made again in the next frame drawn. With
  // `contextAlive` they are deleted in the current context, else their context is gone already.
  virtual void ReleaseGpuObjects(bool /*contextAlive*/) {}

 private:
  Scene& _scene;
};

}  // namespace sw
