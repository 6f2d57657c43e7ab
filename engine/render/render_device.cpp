/*
 * Owns the GL objects of the renderer and wraps the calls that use them. Init builds the shader
 * programs and one vertex array per primitive and detail level, with all of them reading
 * per-instance data from one shared buffer. A frame goes from BindFrameTarget through the draws to
 * FinishFrame, which shows it in the window; ReadFrame can fetch it until the next
 * BindFrameTarget. UploadInstances must come before the DrawMesh calls that read its data. All of
 * it needs a current GL context.
 */
#include "engine/render/render_device.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/render/driver_leak_guard.h"
#include "engine/render/shader_program.h"

namespace sw {
namespace {

// Points locations 2 to 10 at the instance numbered `first`: 2 to 5 take the columns of the model
// matrix, 6 the colour, 7 the params and 8 to 10 the columns of the normal matrix. GL stores the
// pointers in the bound vertex array together with the buffer bound to GL_ARRAY_BUFFER, so both
// must be bound before the call.
void PointInstanceAttributes(int first) {
  const size_t stride = sizeof(InstanceData);
  const size_t base = static_cast<size_t>(first) * stride;
  for (int column = 0; column < 4; column++) {
    glVertexAttribPointer(
        2 + column, 4, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<void*>(base + offsetof(InstanceData, model) + column * sizeof(Vec4)));
  }
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
  for (int column = 0; column < 3; column++) {
    glVertexAttribPointer(8 + column, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, normalMatrix) +
                                                  column * sizeof(Vec3)));
  }
}

}  // namespace

RenderDevice::~RenderDevice() {
  // NOTE: once the window (and its context) is gone the GL objects went with it.
  if (SDL_GL_GetCurrentContext() == nullptr || _forgotten) {
    return;
  }
  // The guard has to outlive Release, so that it covers the deletions.
  const DriverLeakGuard guard;
  Release();
}

// GL ignores the name 0 in these delete calls, so slots that were never filled need no check.
// Zeroing the names afterwards makes a second Release delete nothing.
void RenderDevice::Release() {
  for (GpuMesh& mesh : _meshes) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteBuffers(1, &mesh.indexBuffer);
  }
  glDeleteBuffers(1, &_instanceBuffer);
  glDeleteVertexArrays(1, &_skyVao);
  glDeleteFramebuffers(1, &_shadowFramebuffer);
  glDeleteTextures(1, &_shadowTexture);
  ReleaseFrameTarget();
  glDeleteProgram(lit.id);
  glDeleteProgram(litOneTap.id);
  glDeleteProgram(depth.id);
  glDeleteProgram(sky.id);
  _meshes = {};
  _instanceBuffer = 0;
  _instanceCapacity = 0;
  _skyVao = 0;
  _shadowFramebuffer = 0;
  _shadowTexture = 0;
  _shadowSize = 0;
  _frameWidth = 0;
  _frameHeight = 0;
  _hasFrame = false;
  lit = {};
  litOneTap = {};
  depth = {};
  sky = {};
}

bool RenderDevice::Init(std::string* error) {
  // The two lit programs list the same uniforms in the same order, so one index means the same
  // uniform in both. The chain stops at the first program that fails; those built before it stay
  // in their fields until Release.
  if (!BuildProgram("lit",
                    {"uViewProj", "uLightViewProj", "uNormalBias", "uLightDir", "uLightColor",
                     "uShadowStrength", "uShadowsOn", "uShadowTexel", "uAmbientSky",
                     "uAmbientGround", "uCameraPos", "uFogColor", "uFog", "uShadowMap"},
                    lit, error) ||
      !BuildProgram("lit_one_tap",
                    {"uViewProj", "uLightViewProj", "uNormalBias", "uLightDir", "uLightColor",
                     "uShadowStrength", "uShadowsOn", "uShadowTexel", "uAmbientSky",
                     "uAmbientGround", "uCameraPos", "uFogColor", "uFog", "uShadowMap"},
                    litOneTap, error) ||
      !BuildProgram("depth", {"uLightViewProj"}, depth, error) ||
      !BuildProgram("sky", {"uInverseViewProj", "uSkyColor", "uHorizonColor"}, sky, error)) {
    return false;
  }

  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view name = renderer != nullptr ? renderer : "";
  // These are the names of CPU renderers. When GL returns no renderer string, the empty name
  // matches none of them.
  _softwareRasterizer = name.find("llvmpipe") != std::string_view::npos ||
                        name.find("softpipe") != std::string_view::npos ||
                        name.find("SwiftShader") != std::string_view::npos;

  glGenBuffers(1, &_instanceBuffer);
  // The first kPrimitiveCount slots hold the full meshes and the next ones the coarse meshes in
  // the same order: slot 3 is the full sphere, slot 10 the coarse one. Coarse slots of shapes that
  // are not round stay empty, and DrawMesh never picks them.
  for (int i = 0; i < 2 * kPrimitiveCount; i++) {
    const auto primitive = static_cast<Primitive>(i % kPrimitiveCount);
    const bool coarse = i >= kPrimitiveCount;
    if (coarse && !Mesh::IsRound(primitive)) {
      continue;
    }
    const Mesh mesh = Mesh::Build(primitive, coarse ? Mesh::Detail::Coarse : Mesh::Detail::Full);
    GpuMesh& gpu = _meshes[i];
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, mesh.vertices.size() * sizeof(Mesh::Vertex), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex),
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex),
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, normal)));
    glGenBuffers(1, &gpu.indexBuffer);
    // The index buffer binding is part of the vertex array, so it must happen while gpu.vao is
    // bound; DrawMesh then gets the indices by binding the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.size() * sizeof(uint32_t),
                 mesh.indices.data(), GL_STATIC_DRAW);
    gpu.indexCount = static_cast<int>(mesh.indices.size());
    // The position and normal pointers keep the vertex buffer they were set with; from here on
    // pointers refer to the instance buffer. It has no storage yet, which is fine until something
    // is drawn.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    for (int location = 2; location <= 10; location++) {
      glEnableVertexAttribArray(location);
      // A divisor of 1 advances these attributes once per instance instead of once per vertex.
      glVertexAttribDivisor(location, 1);
    }
    PointInstanceAttributes(0);
  }
  // Unbinding keeps later index buffer bindings from changing the last mesh's vertex array.
  glBindVertexArray(0);
  glGenVertexArrays(1, &_skyVao);
  return true;
}

bool RenderDevice::BuildProgram(const char* name, const std::vector<const char*>& uniforms,
                                Program& program, std::string* error) {
  program.id = CompileShaderProgram(FindBuiltinShader(name), error);
  if (program.id == 0) {
    return false;
  }
  for (size_t i = 0; i < uniforms.size(); i++) {
    // uniforms[i] holds the location of the i-th name, so the order of the list is what callers
    // index by. A name the linked program does not use gives -1, which glUniform calls ignore.
    program.uniforms[i] = glGetUniformLocation(program.id, uniforms[i]);
  }
  return true;
}

void RenderDevice::BindFrameTarget(int width, int height, int wantedSamples) {
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // The inner max keeps the upper bound at 1 or more, as std::clamp needs. Asking for 8 where the
  // driver allows 4 gives 4; once _maxSamples has dropped to 1, any request gives 1.
  const int samples = std::clamp(wantedSamples, 1, std::max(1, std::min(maxSamples, _maxSamples)));
  if (width != _frameWidth || height != _frameHeight || samples != _samples ||
      _drawFramebuffer == 0) {
    // This also drops the resolve buffer, which has the old size; ResolveFrame makes a new one
    // when it is next needed.
    ReleaseFrameTarget();
    _frameWidth = width;
    _frameHeight = height;
    _samples = samples;
    glGenFramebuffers(1, &_drawFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFramebuffer);
    glGenRenderbuffers(1, &_drawColor);
    glBindRenderbuffer(GL_RENDERBUFFER, _drawColor);
    // Zero samples asks GL for ordinary single-sampled storage.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, width,
                                     height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _drawColor);
    glGenRenderbuffers(1, &_drawDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, _drawDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0,
                                     GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _drawDepth);
    _hasFrame = false;
    if (samples > 1 && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // NOTE: a driver may list sample counts it cannot combine with these formats; draw
      // without multisampling then.
      _maxSamples = 1;
      // The retry goes one level deep: its sample count of 1 differs from the stored one, so the
      // target is rebuilt, and the check above is skipped for a single sample.
      BindFrameTarget(width, height, 1);
      return;
    }
  }
  // While a frame is being drawn ReadFrame refuses; FinishFrame allows it again. Nothing is
  // cleared here, so the contents of the last frame are the caller's to clear.
  _hasFrame = false;
  glBindFramebuffer(GL_FRAMEBUFFER, _drawFramebuffer);
  glViewport(0, 0, width, height);
}

// Averages the samples into a single-sampled buffer that is created on first use. It leaves the
// read and draw framebuffer bindings changed, so callers set their own afterwards.
void RenderDevice::ResolveFrame() {
  if (_resolveFramebuffer == 0) {
    glGenFramebuffers(1, &_resolveFramebuffer);
    glGenRenderbuffers(1, &_resolveColor);
    glBindRenderbuffer(GL_RENDERBUFFER, _resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _frameWidth, _frameHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolveFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _resolveColor);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFramebuffer);
  // Source and destination rectangles are equal because a multisample resolve cannot scale.
  glBlitFramebuffer(0, 0, _frameWidth, _frameHeight, 0, 0, _frameWidth, _frameHeight,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  _resolved = true;
}

void RenderDevice::FinishFrame() {
  if (_drawFramebuffer == 0) {
    return;
  }
  // The multisampled frame resolves straight into the window; the picture that stays for
  // ReadFrame is resolved from it only when someone asks. A driver that refuses to resolve into
  // the window's format (GLES wants identical formats) gets the frame through the picture.
  _resolved = _samples == 1;
  bool shown = false;
  if (_samples > 1 && _resolveToWindow) {
    const bool firstTry = !_resolveToWindowTried;
    if (firstTry) {
      // Earlier errors are not this blit's (a lost context may keep reporting one: bounded).
      for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
      }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, _frameWidth, _frameHeight, 0, 0, _frameWidth, _frameHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    shown = true;
    if (firstTry) {
      _resolveToWindowTried = true;
      // Only the first blit is checked for an error. A failure turns the direct path off, and this
      // same frame still reaches the window through the branch below.
      if (glGetError() != GL_NO_ERROR) {
        _resolveToWindow = false;
        shown = false;
      }
    }
  }
  if (!shown) {
    if (!_resolved) {
      ResolveFrame();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, PictureFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, _frameWidth, _frameHeight, 0, 0, _frameWidth, _frameHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  _hasFrame = true;
}

bool RenderDevice::ReadFrame(std::vector<uint8_t>& bottomUpRgba, int& width, int& height) {
  if (!_hasFrame) {
    return false;
  }
  width = _frameWidth;
  height = _frameHeight;
  bottomUpRgba.resize(static_cast<size_t>(width) * height * 4);
  GLint previousRead = 0;
  GLint previousDraw = 0;
  // The bindings are saved before ResolveFrame, which changes both of them.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  // Blitting to the window left the multisampled frame intact, so it can still be resolved now. A
  // second read of the same frame finds _resolved set and skips the work.
  if (!_resolved) {
    ResolveFrame();
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, PictureFramebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUpRgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, previousRead);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previousDraw);
  // NOTE: the frame is opaque; alpha left by blended drawing must not make the picture see-through.
  for (size_t i = 3; i < bottomUpRgba.size(); i += 4) {
    bottomUpRgba[i] = 255;
  }
  return true;
}

void RenderDevice::BindShadowTarget(int size) {
  // The map is rebuilt only when the size changes; otherwise the old texture is bound again with
  // its old depths still in it.
  if (size != _shadowSize) {
    glDeleteFramebuffers(1, &_shadowFramebuffer);
    glDeleteTextures(1, &_shadowTexture);
    _shadowSize = size;
    glGenTextures(1, &_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    // NOTE: 16 bits of depth across the light's box are finer than the shadow bias; the map
    // takes half the memory of a 24-bit one (8 MiB at 2048).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of the depth test rather than the
    // depth, and linear filtering can blend neighbouring results into a softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth only, so colour drawing and reading are switched off. This setting
    // belongs to the framebuffer and needs to be made just once for it.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer);
  glViewport(0, 0, size, size);
}

void RenderDevice::UploadInstances(const std::vector<InstanceData>& instances) {
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  if (instances.size() > _instanceCapacity) {
    // Doubling leaves room to grow: 10 instances reserve 256, 300 reserve 600, and the next
    // allocation comes at 601. The buffer keeps its name, so the pointers in the vertex arrays
    // stay valid.
    _instanceCapacity = std::max<size_t>(instances.size() * 2, 256);
    glBufferData(GL_ARRAY_BUFFER, _instanceCapacity * sizeof(InstanceData), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  if (!instances.empty()) {
    // Each upload writes from the start of the buffer, replacing the instances of the one before.
    glBufferSubData(GL_ARRAY_BUFFER, 0, instances.size() * sizeof(InstanceData), instances.data());
  }
}

void RenderDevice::DrawMesh(Primitive mesh, bool coarse, int first, int count) {
  const bool useCoarse = coarse && Mesh::IsRound(mesh);
  const GpuMesh& gpu = _meshes[static_cast<int>(mesh) + (useCoarse ? kPrimitiveCount : 0)];
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  // The starting instance is chosen by moving the attribute pointers, as this draw call has no
  // parameter for it. With first = 100 and count = 20, instances 100 to 119 of the last upload are
  // drawn.
  PointInstanceAttributes(first);
  glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, count);
}

void RenderDevice::DrawSky() {
  // The array has no attributes enabled, but a core profile refuses to draw without a vertex array
  // bound. The vertex shader has only the vertex number to tell the three corners apart.
  glBindVertexArray(_skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void RenderDevice::ReleaseFrameTarget() {
  glDeleteFramebuffers(1, &_drawFramebuffer);
  glDeleteRenderbuffers(1, &_drawColor);
  glDeleteRenderbuffers(1, &_drawDepth);
  glDeleteFramebuffers(1, &_resolveFramebuffer);
  glDeleteRenderbuffers(1, &_resolveColor);
  // A zero _drawFramebuffer makes the next BindFrameTarget rebuild even at an unchanged size, and
  // makes FinishFrame return at once.
  _drawFramebuffer = 0;
  _drawColor = 0;
  _drawDepth = 0;
  _resolveFramebuffer = 0;
  _resolveColor = 0;
  _resolved = false;
}

}  // namespace sw
