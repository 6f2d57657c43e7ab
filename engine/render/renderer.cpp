#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/driver_leak_guard.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace sw {
namespace {

// Casters this far beyond the camera's view towards the light still reach the shadow map.
constexpr float kShadowCasterReach = 60.0f;

// A round shape whose outline spans fewer pixels (or shadow-map texels) than this across its
// radius is drawn with its coarse mesh: the coarse outline then strays by less than a pixel.
constexpr float kCoarseBelowPixels = 24.0f;
// A shape with a bounding radius of more than this many world units (the ground) is drawn after
// the others.
constexpr float kLargeRadius = 12.0f;

// The radius of the sphere around each unit primitive, in the order of Primitive.
constexpr float kBoundingRadius[kPrimitiveCount] = {0.8661f, 0.7072f, 1.0f,   0.5f,
                                                    0.7072f, 0.7072f, 0.7072f};

// The six planes of a GL clip volume, facing inwards.
struct Frustum {
  Vec4 planes[6] = {};

  static Frustum FromClip(const Mat4& m) {
    const Vec4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const Vec4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const Vec4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const Vec4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
    return Frustum{{row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2}};
  }

  bool Touches(const Vec3& centre, float radius) const {
    for (const Vec4& p : planes) {
      if (glm::dot(Vec3(p), centre) + p.w < -radius * glm::length(Vec3(p))) {
        return false;
      }
    }
    return true;
  }
};

Vec3 ToVec3(const Color& c) {
  return {c.r, c.g, c.b};
}
Vec3 Scaled(const Color& c, float s) {
  return ToVec3(c) * s;
}

}  // namespace

Renderer::Renderer(Scene& scene) : SceneSystem(scene) {}

Renderer::~Renderer() = default;

void Renderer::DrawInstanced(Primitive mesh, const Material& material, const Mat4* models,
                             int count) {
  for (int i = 0; i < count; i++) {
    Queued q;
    q.model = models[i];
    q.color = material.color.ToVec4();
    q.params = {material.smoothness, material.unlit ? 1.0f : 0.0f, 1.0f, 0.0f};
    q.mesh = mesh;
    q.castShadows = !material.transparent && !material.unlit;
    q.transparent = material.transparent;
    q.instanced = true;
    _extra.push_back(q);
  }
}

bool Renderer::EnsureDevice() {
  if (_device != nullptr) {
    return true;
  }
  if (_deviceFailed || SDL_GL_GetCurrentContext() == nullptr) {
    return false;
  }
  auto device = std::make_unique<RenderDevice>();
  std::string error;
  bool ok = false;
  {
    const DriverLeakGuard guard;
    ok = device->Init(&error);
  }
  if (!ok) {
    Log::Error("renderer: " + error);
    _deviceFailed = true;
    return false;
  }
  _device = std::move(device);
  _software = _policy == RenderPolicy::Software ||
              (_policy == RenderPolicy::Auto && _device->softwareRasterizer());
  return true;
}

void Renderer::Render() {
  _drewThisFrame = false;
  _drawCalls = 0;
  _drawnObjects = 0;
  const int width = Screen::width();
  const int height = Screen::height();
  if (!EnsureDevice() || width <= 0 || height <= 0) {
    _extra.clear();
    return;
  }
  // NOTE: the driver builds pipeline variants lazily, at the first draws of each state.
  const DriverLeakGuard guard;
  _drewThisFrame = true;
  Camera* camera = Camera::main(scene());
  const int samples = _software ? 1 : Look().msaaSamples;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (camera == nullptr) {
    _device->BindFrameTarget(width, height, samples);
    const Color& sky = Look().skyColor;
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    _extra.clear();
    return;
  }

  // 1. The light, and the box it casts shadows in.
  Light* light = Light::main(scene());
  const Vec3 lightDir = light != nullptr ? glm::normalize(light->transform().forward())
                                         : glm::normalize(Vec3(0.3f, -1.0f, 0.4f));
  const bool shadows = light != nullptr && light->shadows && light->shadowStrength > 0.0f &&
                       Look().shadowMapSize > 0;
  Mat4 lightViewProj{1.0f};
  float texelWorld = 0.0f;
  if (shadows) {
    lightViewProj = FitShadow(*camera, lightDir, texelWorld);
  }
  const Mat4 viewProj = camera->projectionMatrix() * camera->viewMatrix();

  // 2. Gather what the camera or the shadow map sees, in batches of one mesh.
  Collect(*camera, viewProj, shadows ? &lightViewProj : nullptr, texelWorld);
  if (_dumpWanted) {
    KeepDump(*camera, lightDir);
  }
  _instances.clear();
  for (const Queued& q : _items) {
    InstanceData& d = _instances.emplace_back();
    d.model = q.model;
    d.color = q.color;
    d.params = q.params;
    // A shape scaled to nothing (popped away by a tween) covers no pixel; its normals are
    // left as they are rather than inverted into NaNs.
    const glm::mat3 linear(q.model);
    if (std::abs(glm::determinant(linear)) < 1e-12f) {
      continue;
    }
    const glm::mat3 normal = glm::transpose(glm::inverse(linear));
    d.normalMatrix[0] = normal[0];
    d.normalMatrix[1] = normal[1];
    d.normalMatrix[2] = normal[2];
  }
  _device->UploadInstances(_instances);
  _drawnObjects = static_cast<int>(
      std::count_if(_items.begin(), _items.end(), [](const Queued& q) { return q.inView; }));
  const size_t opaqueEnd = static_cast<size_t>(
      std::find_if(_items.begin(), _items.end(), [](const Queued& q) { return q.transparent; }) -
      _items.begin());

  // 3. The shadow map.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // NOTE: meshes wind counter-clockwise in right-handed terms; both views here are mirrored
  // (left-handed), so their front faces come out clockwise.
  glFrontFace(GL_CW);
  if (shadows) {
    _device->BindShadowTarget(Look().shadowMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(_device->depth.id);
    glUniformMatrix4fv(_device->depth.uniforms[kDepthLightViewProj], 1, GL_FALSE,
                       glm::value_ptr(lightViewProj));
    DrawRuns(0, opaqueEnd, true, [](const Queued& q) { return q.inShadow; });
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // 4. The background: the camera's colour, or the sky gradient drawn after the opaque objects
  // where they left the far plane, so that no pixel behind them is shaded twice. The sky covers
  // every sample the objects leave, so under it only depth needs clearing; a view that one large
  // box fills (the ground seen from above) shows no sky at all.
  _device->BindFrameTarget(width, height, samples);
  const bool skyCamera = camera->clearFlags != Camera::ClearFlags::SolidColor;
  const bool drawSky = skyCamera && !FilledByOneBox(*camera);
  if (drawSky) {
    glClear(GL_DEPTH_BUFFER_BIT);
  } else {
    const Color& bg = skyCamera ? Look().skyHorizonColor : camera->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // 5. Opaque objects, then the transparent ones far to near.
  const RenderDevice::Program& lit = _software ? _device->litOneTap : _device->lit;
  glUseProgram(lit.id);
  const auto& u = lit.uniforms;
  const float ambient = Look().ambientIntensity;
  const Vec3 lightColor = light != nullptr ? Scaled(light->color, light->intensity) : Vec3(0.0f);
  const Vec3 cameraPos = camera->transform().position();
  const float size = static_cast<float>(std::max(Look().shadowMapSize, 1));
  glUniformMatrix4fv(u[kViewProj], 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(u[kLightViewProj], 1, GL_FALSE, glm::value_ptr(lightViewProj));
  glUniform1f(u[kNormalBias], texelWorld * 1.5f);
  glUniform3fv(u[kLightDir], 1, glm::value_ptr(lightDir));
  glUniform3fv(u[kLightColor], 1, glm::value_ptr(lightColor));
  glUniform1f(u[kShadowStrength], light != nullptr ? light->shadowStrength : 0.0f);
  glUniform1f(u[kShadowsOn], shadows ? 1.0f : 0.0f);
  glUniform2f(u[kShadowTexel], 1.0f / size, 1.0f / size);
  glUniform3fv(u[kAmbientSky], 1, glm::value_ptr(Scaled(Look().ambientColor, ambient)));
  glUniform3fv(u[kAmbientGround], 1, glm::value_ptr(Scaled(Look().ambientGroundColor, ambient)));
  glUniform3fv(u[kCameraPos], 1, glm::value_ptr(cameraPos));
  glUniform3fv(u[kFogColor], 1, glm::value_ptr(ToVec3(Look().fogColor)));
  glUniform3f(u[kFog], Look().fogStart, Look().fogEnd, Look().fog ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _device->shadowTexture());
  glUniform1i(u[kShadowMap], 0);
  auto inView = [](const Queued& q) { return q.inView; };
  DrawRuns(0, opaqueEnd, false, inView);
  if (drawSky) {
    // NOTE: the sky lies on the far plane: the depth test keeps it to the pixels left empty.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(_device->sky.id);
    const Mat4 inverse = glm::inverse(viewProj);
    const auto& su = _device->sky.uniforms;
    glUniformMatrix4fv(su[kInverseViewProj], 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(su[kSkyColor], 1, glm::value_ptr(ToVec3(Look().skyColor)));
    glUniform3fv(su[kHorizonColor], 1, glm::value_ptr(ToVec3(Look().skyHorizonColor)));
    _device->DrawSky();
    _drawCalls++;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glUseProgram(lit.id);
  }
  if (opaqueEnd < _items.size()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawRuns(opaqueEnd, _items.size(), false, inView);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // The UI draws over the frame next: leave it a plain 2D state.
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  _extra.clear();
}

void Renderer::EndFrame() {
  if (_drewThisFrame && _device != nullptr) {
    const DriverLeakGuard guard;
    _device->FinishFrame();
  }
  _drewThisFrame = false;
  _extra.clear();
}

void Renderer::RequestFrameDump(long frame) {
  _dumpWanted = true;
  _dumpReady = false;
  _dumpFrame = frame;
}

bool Renderer::TakeFrameDump(FrameDump& dump) {
  if (!_dumpReady) {
    return false;
  }
  dump = std::move(_dump);
  _dump = FrameDump();
  _dumpReady = false;
  return true;
}

void Renderer::KeepDump(const Camera& camera, const Vec3& lightDir) {
  // The items were kept by Collect, before it left out what no view sees.
  FrameDump& d = _dump;
  d.frame = _dumpFrame;
  const Transform& pose = camera.transform();
  d.cameraPosition = pose.position();
  d.cameraForward = glm::normalize(pose.forward());
  d.cameraUp = glm::normalize(pose.up());
  d.verticalFov = camera.verticalFieldOfView();
  d.nearClip = camera.nearClipPlane;
  d.farClip = camera.farClipPlane;
  d.sky = camera.clearFlags == Camera::ClearFlags::Sky;
  d.background = ToVec3(camera.backgroundColor);
  const Light* light = Light::main(scene());
  d.lightDirection = lightDir;
  d.lightColor = light != nullptr ? ToVec3(light->color) : Vec3(0.0f);
  d.lightIntensity = light != nullptr ? light->intensity : 0.0f;
  d.shadowStrength = light != nullptr ? light->shadowStrength : 0.0f;
  d.shadows = light != nullptr && light->shadows;
  d.ambient = ToVec3(Look().ambientColor);
  d.ambientGround = ToVec3(Look().ambientGroundColor);
  d.ambientIntensity = Look().ambientIntensity;
  d.skyColor = ToVec3(Look().skyColor);
  d.horizonColor = ToVec3(Look().skyHorizonColor);
  d.fog = Look().fog;
  d.fogColor = ToVec3(Look().fogColor);
  d.fogStart = Look().fogStart;
  d.fogEnd = Look().fogEnd;
  d.shadowDistance = Look().shadowDistance;
  d.shadowMapSize = Look().shadowMapSize;
  d.msaa = Look().msaaSamples;
  _dumpWanted = false;
  _dumpReady = true;
}

void Renderer::ReleaseGpuObjects(bool contextAlive) {
  if (_device != nullptr) {
    if (contextAlive) {
      const DriverLeakGuard guard;
      _device->Release();
    } else {
      _device->Forget();
    }
  }
  _device.reset();
  _deviceFailed = false;
  _drewThisFrame = false;
}

const RenderSettings& Renderer::Look() const {
  return scene().System<RenderSettings>();
}

Renderer* Renderer::Active() {
  const Scene* running = Scene::Running();
  return running != nullptr ? running->FindSystem<Renderer>() : nullptr;
}

bool Renderer::ReadLastFrame(std::vector<uint8_t>& bottomUpRgba, int& width, int& height) const {
  const DriverLeakGuard guard;
  return _device != nullptr && _device->ReadFrame(bottomUpRgba, width, height);
}

void Renderer::Queue(Primitive mesh, const Material& material, const Mat4& model, bool castShadows,
                     bool receiveShadows) {
  Queued& q = _items.emplace_back();
  q.model = model;
  q.color = material.color.ToVec4();
  q.params = {material.smoothness, material.unlit ? 1.0f : 0.0f, receiveShadows ? 1.0f : 0.0f,
              0.0f};
  q.mesh = mesh;
  q.castShadows = castShadows && !material.transparent;
  q.transparent = material.transparent;
}

void Renderer::Collect(const Camera& camera, const Mat4& viewProj, const Mat4* lightViewProj,
                       float texelWorld) {
  _items.clear();
  for (MeshRenderer* r : MeshRenderer::enabledRenderers(scene())) {
    const Material& material = r->drawMaterial();
    if (material.transparent && material.color.a <= 0.0f) {
      continue;
    }
    Queue(r->mesh, material, r->transform().localToWorld(), r->castShadows, r->receiveShadows);
  }
  _items.insert(_items.end(), _extra.begin(), _extra.end());
  if (_dumpWanted) {
    _dump.items.clear();
    for (const Queued& q : _items) {
      FrameDump::Item& it = _dump.items.emplace_back();
      it.mesh = q.mesh;
      it.model = q.model;
      it.color = q.color;
      it.smoothness = q.params.x;
      it.unlit = q.params.y > 0.5f;
      it.receiveShadows = q.params.z > 0.5f;
      it.castShadows = q.castShadows;
      it.transparent = q.transparent;
      it.instanced = q.instanced;
    }
  }

  // Keep what the camera sees and what casts a shadow into the shadow box.
  const Frustum view = Frustum::FromClip(viewProj);
  const Frustum lightBox =
      Frustum::FromClip(lightViewProj != nullptr ? *lightViewProj : Mat4(1.0f));
  const Mat4 cameraView = camera.viewMatrix();
  // Pixels across one world unit at one unit of depth along the view.
  const float pixelsPerUnit = 0.5f * static_cast<float>(Screen::height()) /
                              std::tan(glm::radians(camera.verticalFieldOfView()) * 0.5f);
  const float coarseShadowRadius = kCoarseBelowPixels * texelWorld;
  for (Queued& q : _items) {
    const Vec3 centre{q.model[3]};
    const float scale = std::max({glm::length(Vec3(q.model[0])), glm::length(Vec3(q.model[1])),
                                  glm::length(Vec3(q.model[2]))});
    const float radius = kBoundingRadius[static_cast<int>(q.mesh)] * scale;
    q.inView = view.Touches(centre, radius);
    q.inShadow = lightViewProj != nullptr && q.castShadows && lightBox.Touches(centre, radius);
    const float depth = (cameraView * q.model[3]).z;
    if (q.transparent) {
      q.depth = depth;
    }
    q.large = radius > kLargeRadius;
    const bool round = Mesh::IsRound(q.mesh);
    q.coarseInView = round && radius * pixelsPerUnit <
                                  kCoarseBelowPixels * std::max(depth, camera.nearClipPlane);
    q.coarseInShadow = round && radius < coarseShadowRadius;
  }
  std::erase_if(_items, [](const Queued& q) { return !q.inView && !q.inShadow; });

  // Opaque ones by mesh, and within a mesh those for the frame only, then those for both passes,
  // then those for the shadow map only: each pass then draws one run per mesh.
  auto passOrder = [](const Queued& q) { return q.inShadow ? (q.inView ? 1 : 2) : 0; };
  std::sort(_items.begin(), _items.end(), [&passOrder](const Queued& a, const Queued& b) {
    if (a.transparent != b.transparent) {
      return !a.transparent;
    }
    if (a.transparent) {
      return a.depth > b.depth;
    }
    if (a.large != b.large) {
      return b.large;
    }
    if (a.mesh != b.mesh) {
      return a.mesh < b.mesh;
    }
    if (a.coarseInView != b.coarseInView) {
      return b.coarseInView;
    }
    if (a.coarseInShadow != b.coarseInShadow) {
      return b.coarseInShadow;
    }
    return passOrder(a) < passOrder(b);
  });
}

bool Renderer::FilledByOneBox(const Camera& camera) const {
  // The part of a box between the near and the far plane covers a convex part of the screen,
  // and its nearest surface has its greatest depth at a corner of any convex region of it. So
  // when the rays through the four corners of the screen all enter the box before the far plane,
  // and the near plane's rectangle lies outside one of the box's faces (the near plane then cuts
  // no visible part of it away), the box covers every pixel.
  Vec3 nearCorners[4];
  Vec3 farCorners[4];
  int c = 0;
  for (float vx : {0.0f, 1.0f}) {
    for (float vy : {0.0f, 1.0f}) {
      nearCorners[c] = camera.ViewportToWorldPoint({vx, vy, camera.nearClipPlane});
      farCorners[c] = camera.ViewportToWorldPoint({vx, vy, camera.farClipPlane});
      c++;
    }
  }
  for (const Queued& q : _items) {
    if (!q.large || !q.inView || q.transparent || q.mesh != Primitive::Box ||
        std::abs(glm::determinant(glm::mat3(q.model))) < 1e-12f) {
      continue;
    }
    // In the box's own space, where it is the unit cube around the origin.
    const Mat4 toLocal = glm::inverse(q.model);
    Vec3 from[4];
    Vec3 along[4];
    for (int i = 0; i < 4; i++) {
      from[i] = Vec3(toLocal * Vec4(nearCorners[i], 1.0f));
      along[i] = Vec3(toLocal * Vec4(farCorners[i], 1.0f)) - from[i];
    }
    bool nearOutside = false;
    for (int axis = 0; axis < 3 && !nearOutside; axis++) {
      for (float side : {-1.0f, 1.0f}) {
        bool allOut = true;
        for (const Vec3& p : from) {
          allOut = allOut && p[axis] * side > 0.5f;
        }
        nearOutside = nearOutside || allOut;
      }
    }
    bool filled = nearOutside;
    for (int i = 0; i < 4 && filled; i++) {
      float enter = 0.0f;
      float leave = 1.0f;
      for (int axis = 0; axis < 3 && enter <= leave; axis++) {
        if (std::abs(along[i][axis]) < 1e-12f) {
          if (std::abs(from[i][axis]) > 0.5f) {
            leave = -1.0f;
          }
          continue;
        }
        float t0 = (-0.5f - from[i][axis]) / along[i][axis];
        float t1 = (0.5f - from[i][axis]) / along[i][axis];
        if (t0 > t1) {
          std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
      }
      filled = enter <= leave && enter < 1.0f;
    }
    if (filled) {
      return true;
    }
  }
  return false;
}

Mat4 Renderer::FitShadow(const Camera& camera, const Vec3& lightDir, float& texelWorld) const {
  // The light's view box around the part of the camera's view that gets shadows, its corners
  // snapped to whole texels so that shadow edges keep still while the camera moves.
  const float nearDepth = camera.nearClipPlane;
  const float farDepth =
      std::max(std::min(camera.farClipPlane, Look().shadowDistance), nearDepth + 0.01f);
  const Vec3 up = std::abs(lightDir.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
  const Mat4 lightView = glm::lookAtLH(Vec3(0.0f), lightDir, up);
  Vec3 lo{1e30f};
  Vec3 hi{-1e30f};
  for (float depth : {nearDepth, farDepth}) {
    for (float vx : {0.0f, 1.0f}) {
      for (float vy : {0.0f, 1.0f}) {
        const Vec3 world = camera.ViewportToWorldPoint({vx, vy, depth});
        const Vec3 p = Vec3(lightView * Vec4(world, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
  }
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  texelWorld = extent / static_cast<float>(std::max(Look().shadowMapSize, 1));
  const float left = std::floor(lo.x / texelWorld) * texelWorld;
  const float bottom = std::floor(lo.y / texelWorld) * texelWorld;
  const Mat4 projection = glm::orthoLH_NO(left, left + extent, bottom, bottom + extent,
                                          lo.z - kShadowCasterReach, hi.z);
  return projection * lightView;
}

template <class Take>
void Renderer::DrawRuns(size_t from, size_t to, bool shadowPass, Take take) {
  const auto coarse = [shadowPass](const Queued& q) {
    return shadowPass ? q.coarseInShadow : q.coarseInView;
  };
  size_t i = from;
  while (i < to) {
    if (!take(_items[i])) {
      i++;
      continue;
    }
    size_t j = i + 1;
    while (j < to && _items[j].mesh == _items[i].mesh && coarse(_items[j]) == coarse(_items[i]) &&
           take(_items[j])) {
      j++;
    }
    _device->DrawMesh(_items[i].mesh, coarse(_items[i]), static_cast<int>(i),
                      static_cast<int>(j - i));
    _drawCalls++;
    i = j;
  }
}

}  // namespace sw
