#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/mesh.h"

namespace sw {

// One drawn frame as plain data: the camera, the light, the scene-wide look and every object the
// renderer was given (before it left out what no view sees). Written by `--dump-frame` and drawn
// again by the snapshot benchmark, so that a real match frame can be timed on its own.
struct FrameDump {
  struct Item {
    Primitive mesh = Primitive::Box;
    Mat4 model{1.0f};  // world matrix
    Vec4 color{1.0f};
    float smoothness = 0.2f;
    bool unlit = false;
    bool receiveShadows = true;
    bool castShadows = true;
    bool transparent = false;
    bool instanced = false;  // queued through Renderer::DrawInstanced rather than a MeshRenderer
  };

  long frame = 0;
  // The camera (world space, left-handed, y up).
  Vec3 cameraPosition{0.0f};
  Vec3 cameraForward{0.0f, 0.0f, 1.0f};
  Vec3 cameraUp{0.0f, 1.0f, 0.0f};
  float verticalFov = 60.0f;  // degrees
  float nearClip = 0.3f;
  float farClip = 500.0f;
  bool sky = true;  // else the background colour
  Vec3 background{0.0f};
  // The directional light.
  Vec3 lightDirection{0.0f, -1.0f, 0.0f};
  Vec3 lightColor{1.0f};
  float lightIntensity = 1.0f;
  float shadowStrength = 0.55f;
  bool shadows = true;
  // The scene-wide look (RenderSettings).
  Vec3 ambient{0.6f};
  Vec3 ambientGround{0.4f};
  float ambientIntensity = 0.6f;
  Vec3 skyColor{0.55f, 0.75f, 0.95f};
  Vec3 horizonColor{0.82f, 0.9f, 0.98f};
  bool fog = false;
  Vec3 fogColor{0.82f, 0.9f, 0.98f};
  float fogStart = 40.0f;
  float fogEnd = 120.0f;
  float shadowDistance = 60.0f;
  int shadowMapSize = 2048;
  int msaa = 4;

  std::vector<Item> items;

  // One JSON object; the world matrices column by column.
  std::string ToJson() const;
  // Reads what ToJson writes. False with the place and the reason in `error` on a malformed or
  // incomplete dump; `dump` is then left as it was.
  static bool Parse(std::string_view json, FrameDump& dump, std::string* error);
  static bool Load(const std::string& path, FrameDump& dump, std::string* error);
  bool Save(const std::string& path, std::string* error) const;
};

}  // namespace sw
