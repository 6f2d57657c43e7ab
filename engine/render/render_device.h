#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/builtin_shaders.h"
#include "engine/render/mesh.h"

namespace sw {

// One instance as the shaders read it (locations 2..10).
struct InstanceData {
  Mat4 model{1.0f};
  Vec4 color{1.0f};
  Vec4 params{0.0f};  // smoothness, unlit, receives shadows, unused
  Vec3 normalMatrix[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

// The GL objects of the renderer: the programs, a vertex array per primitive, the instance
// buffer, the shadow map and the frame target (multisampled; it keeps the frame until the next
// one, resolved into a picture when read). Made once a GL context is current; every call needs
// that context.
class RenderDevice {
 public:
  struct Program {
    unsigned id = 0;
    std::array<int, 20> uniforms{};  // locations, by the order of the renderer's uniform names
  };

  RenderDevice() = default;
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // Compiles the programs and uploads the meshes; false with a message on failure.
  bool Init(std::string* error);
  // Deletes every GL object in the current context (the one they were made in).
  void Release();
  // Forgets the GL objects without a GL call: their context is gone and took them along (a new
  // context may be current by now, where these names mean other objects or none).
  void Forget() { _forgotten = true; }

  // Makes sure the frame target is `width` x `height` with `samples` per pixel (fewer when the
  // driver cannot) and binds it for drawing.
  void BindFrameTarget(int width, int height, int samples);
  // Whether the GL driver rasterises on the processor (Mesa's llvmpipe or softpipe, SwiftShader).
  bool softwareRasterizer() const { return _softwareRasterizer; }
  // Shows the frame in the window's back buffer (resolving the samples on the way).
  void FinishFrame();
  // The last finished frame, resolved; false before the first one or while a frame is drawn.
  bool ReadFrame(std::vector<uint8_t>& bottomUpRgba, int& width, int& height);

  void BindShadowTarget(int size);
  unsigned shadowTexture() const { return _shadowTexture; }

  // Uploads this frame's instances (the buffer grows to the largest frame seen).
  void UploadInstances(const std::vector<InstanceData>& instances);
  // One instanced draw of `count` instances starting at `first` in the uploaded buffer, with the
  // coarse level of detail of a round shape when `coarse`.
  void DrawMesh(Primitive mesh, bool coarse, int first, int count);
  void DrawSky();

  Program lit;
  Program litOneTap;  // lit with a single shadow tap
  Program depth;
  Program sky;

 private:
  struct GpuMesh {
    unsigned vao = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    int indexCount = 0;
  };

  bool BuildProgram(const char* name, const std::vector<const char*>& uniforms, Program& program,
                    std::string* error);
  void ReleaseFrameTarget();
  // Resolves the multisampled frame into the picture (made at the first resolve).
  void ResolveFrame();
  unsigned PictureFramebuffer() const {
    return _samples > 1 ? _resolveFramebuffer : _drawFramebuffer;
  }

  // Each primitive at full detail, then the round ones' coarse detail (by the same index).
  std::array<GpuMesh, 2 * kPrimitiveCount> _meshes{};
  unsigned _instanceBuffer = 0;
  size_t _instanceCapacity = 0;  // in instances
  unsigned _skyVao = 0;

  unsigned _shadowFramebuffer = 0;
  unsigned _shadowTexture = 0;
  int _shadowSize = 0;

  unsigned _drawFramebuffer = 0;  // multisampled, or the picture itself without MSAA
  unsigned _drawColor = 0;
  unsigned _drawDepth = 0;
  unsigned _resolveFramebuffer = 0;  // the picture of a multisampled frame, made when first read
  unsigned _resolveColor = 0;
  int _frameWidth = 0;
  int _frameHeight = 0;
  int _samples = 1;
  bool _hasFrame = false;
  bool _resolved = false;        // the picture holds the last frame
  bool _resolveToWindow = true;  // false once the driver refused it
  bool _resolveToWindowTried = false;
  bool _forgotten = false;
  bool _softwareRasterizer = false;
  int _maxSamples = 16;  // lowered when the driver cannot make a target with more
};

// The uniform names of the programs, in the order of Program::uniforms.
enum LitUniform {
  kViewProj,
  kLightViewProj,
  kNormalBias,
  kLightDir,
  kLightColor,
  kShadowStrength,
  kShadowsOn,
  kShadowTexel,
  kAmbientSky,
  kAmbientGround,
  kCameraPos,
  kFogColor,
  kFog,
  kShadowMap,
};
enum DepthUniform { kDepthLightViewProj };
enum SkyUniform { kInverseViewProj, kSkyColor, kHorizonColor };

}  // namespace sw
