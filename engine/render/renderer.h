#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene_system.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_device.h"

namespace sw {

class Camera;

// Draws the 3D scene from Camera::main() in the scene's Render step: the sky, a shadow map from
// the main light, then every enabled MeshRenderer of an active object and the instanced draws
// queued for the frame, batched by mesh so that hundreds of objects cost a few draw calls. What
// neither the camera nor the shadow map sees is left out.
//
// The frame is drawn into an offscreen target, which the UI draws over in RenderUI; EndFrame
// copies it to the window, and the target keeps the last frame for ScreenCapture.
//
// The UI draws into whatever framebuffer is bound when RenderUI runs (never framebuffer 0);
// Render leaves depth test, face culling and blending off for it.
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
  // Reads the last frame as RGBA rows from the bottom up (GL's order); false when nothing was
  // drawn yet.
  bool ReadLastFrame(std::vector<uint8_t>& bottomUpRgba, int& width, int& height) const;

 private:
  struct Queued {
    Mat4 model{1.0f};
    Vec4 color{1.0f};
    Vec4 params{0.0f};  // smoothness, unlit, receives shadows, unused
    Primitive mesh = Primitive::Box;
    bool castShadows = true;
    bool transparent = false;
    bool inView = true;    // drawn into the frame
    bool inShadow = true;  // drawn into the shadow map
    float depth = 0.0f;    // along the view, to sort the transparent ones far to near
  };

  // False when there is no GL context or the device cannot be made.
  bool EnsureDevice();
  // Gathers the frame's renderers and instanced draws, leaves out what neither the camera nor
  // the shadow box (when `lightViewProj` is given) sees, and sorts them into runs.
  void Collect(const Camera& camera, const Mat4& viewProj, const Mat4* lightViewProj);
  void Queue(Primitive mesh, const Material& material, const Mat4& model, bool castShadows,
             bool receiveShadows);
  Mat4 FitShadow(const Camera& camera, const Vec3& lightDir, float& texelWorld) const;
  // Draws the runs of equal meshes among _items[from, to) that `take` accepts.
  template <class Take>
  void DrawRuns(size_t from, size_t to, Take take);

  std::unique_ptr<RenderDevice> _device;
  bool _deviceFailed = false;
  std::vector<Queued> _items;
  std::vector<Queued> _extra;  // DrawInstanced of this frame
  std::vector<InstanceData> _instances;
  int _drawCalls = 0;
  int _drawnObjects = 0;
  bool _drewThisFrame = false;
};

}  // namespace sw
