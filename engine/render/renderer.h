#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene_system.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sw {

class Camera;
class RenderDevice;

// Draws the 3D scene from Camera::main() in the scene's Render step: the sky, a shadow map from
// the main light, then every enabled MeshRenderer of an active object and the instanced draws
// queued for the frame, batched by mesh so that hundreds of objects cost a few draw calls.
//
// The frame is drawn into an offscreen target, which the UI draws over in RenderUI; EndFrame
// copies it to the window, and the target keeps the last frame for ScreenCapture.
//
// Without a current GL context (headless runs, tests without a window) it draws nothing.
class Renderer : public SceneSystem {
 public:
  explicit Renderer(Scene& scene);
  ~Renderer() override;

  // Queues `count` copies of a primitive for this frame's draw, one per model matrix (copied).
  void DrawInstanced(Primitive mesh, const Material& material, const Mat4* models, int count);

  void Render() override;
  void EndFrame() override;

  // Figures of the last drawn frame.
  int drawCalls() const { return _drawCalls; }
  int drawnObjects() const { return _drawnObjects; }

  // The renderer that drew last, or null; ScreenCapture reads its frame.
  static Renderer* Active();
  // Reads the last frame as top-down RGBA rows; false when nothing was drawn yet.
  bool ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) const;

 private:
  struct Queued {
    Mat4 model{1.0f};
    Vec4 color{1.0f};
    Vec4 params{0.0f};  // smoothness, unlit, receive shadows, cast shadows
    uint32_t key = 0;   // mesh and pass bits, the sort order
  };

  void Collect();
  void DrawFrame(const Camera& camera);

  std::unique_ptr<RenderDevice> _device;
  std::vector<Queued> _items;
  std::vector<Queued> _extra;  // DrawInstanced of this frame
  int _drawCalls = 0;
  int _drawnObjects = 0;
  bool _drewThisFrame = false;
};

}  // namespace sw
