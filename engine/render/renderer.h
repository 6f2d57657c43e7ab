#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene_system.h"
#include "engine/math/math.h"
#include "engine/render/frame_dump.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_device.h"
#include "engine/render/render_settings.h"

namespace sw {

class Camera;

// How the frame is drawn on this machine. Full keeps the scene's picture settings (multisampling,
// soft shadow edges); Software is cheaper for a rasteriser running on the processor: no
// multisampling and fewer shadow taps. Auto takes Software when the GL driver is one of those.
enum class RenderPolicy { Auto, Full, Software };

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

  void SetPolicy(RenderPolicy policy) { _policy = policy; }
  // Whether frames are drawn with the Software policy (known once a frame was drawn).
  bool softwarePolicy() const { return _software; }

  // Figures of the last drawn frame.
  int drawCalls() const { return _drawCalls; }
  int drawnObjects() const { return _drawnObjects; }

  // Keeps what the next frame with a camera is given to draw; TakeFrameDump hands it over.
  void RequestFrameDump(long frame);
  // False until a requested frame was drawn.
  bool TakeFrameDump(FrameDump& dump);

  // Lets go of every GL object (programs, meshes, buffers, the shadow map, the frame target).
  // With `contextAlive` they are deleted in the current context; without it the context is
  // already gone with them and they are only forgotten. The next frame drawn in a current
  // context builds them all again from the renderer's own data.
  void ReleaseGpuObjects(bool contextAlive) override;

  // The running scene's renderer (Scene::Running), or null; ScreenCapture reads its last frame.
  static Renderer* Active();
  // Reads the last frame as RGBA rows from the bottom up (GL's order); false when nothing was
  // drawn yet.
  bool ReadLastFrame(std::vector<uint8_t>& bottomUpRgba, int& width, int& height) const;

 private:
  // The scene's look, which this renderer draws with.
  const RenderSettings& Look() const;
  struct Queued {
    Mat4 model{1.0f};
    Vec4 color{1.0f};
    Vec4 params{0.0f};  // smoothness, unlit, receives shadows, unused
    Primitive mesh = Primitive::Box;
    bool castShadows = true;
    bool transparent = false;
    bool instanced = false;       // from DrawInstanced
    bool inView = true;           // drawn into the frame
    bool inShadow = true;         // drawn into the shadow map
    bool large = false;           // drawn after the others, which then hide most of it at no cost
    bool coarseInView = false;    // a round shape drawn at coarse detail into the frame
    bool coarseInShadow = false;  // and into the shadow map
    float depth = 0.0f;           // along the view, to sort the transparent ones far to near
  };

  // False when there is no GL context or the device cannot be made.
  bool EnsureDevice();
  // Gathers the frame's renderers and instanced draws, leaves out what neither the camera nor
  // the shadow box (when `lightViewProj` is given) sees, and sorts them into runs.
  // `texelWorld` is the shadow map's texel size in world units.
  void Collect(const Camera& camera, const Mat4& viewProj, const Mat4* lightViewProj,
               float texelWorld);
  void KeepDump(const Camera& camera, const Vec3& lightDir);
  void Queue(Primitive mesh, const Material& material, const Mat4& model, bool castShadows,
             bool receiveShadows);
  Mat4 FitShadow(const Camera& camera, const Vec3& lightDir, float& texelWorld) const;
  // Whether one large opaque box among the collected items covers every pixel of the view.
  bool FilledByOneBox(const Camera& camera) const;
  // Draws the runs of equal meshes among _items[from, to) that `take` accepts, into the shadow
  // map or the frame.
  template <class Take>
  void DrawRuns(size_t from, size_t to, bool shadowPass, Take take);

  std::unique_ptr<RenderDevice> _device;
  bool _deviceFailed = false;
  std::vector<Queued> _items;
  std::vector<Queued> _extra;  // DrawInstanced of this frame
  std::vector<InstanceData> _instances;
  int _drawCalls = 0;
  int _drawnObjects = 0;
  bool _drewThisFrame = false;
  RenderPolicy _policy = RenderPolicy::Auto;
  bool _software = false;
  bool _dumpWanted = false;
  bool _dumpReady = false;
  long _dumpFrame = 0;
  FrameDump _dump;
};

}  // namespace sw
