#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace sw {

// The shapes the scene data builds from, in unit sizes centred on the origin:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 1, axis y
//   capsule   diameter 1, height 2 (end spheres included), axis y
//   cone      base diameter 1 at y = -0.5, apex at y = +0.5
//   plane     1 x 1 in xz, facing +y
//   quad      1 x 1 in xy, facing -z
enum class Primitive { Box, Cylinder, Capsule, Sphere, Cone, Plane, Quad };
constexpr int kPrimitiveCount = 7;

// "box", "cylinder", "capsule", "sphere", "cone", "plane", "quad".
const char* PrimitiveName(Primitive primitive);
bool PrimitiveFromName(std::string_view name, Primitive& primitive);

// The triangles of one primitive, with outward normals: the geometry the renderer uploads.
// Each triangle (a, b, c) winds so that cross(b - a, c - a) points outwards; seen through the
// game's left-handed view that is clockwise on the screen.
class Mesh {
 public:
  struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
  };

  // Round shapes (cylinder, capsule, sphere, cone) come in two levels of detail: Full (24
  // segments around, 8 rings a quarter circle) and Coarse (12 and 3), for shapes that cover a
  // few pixels or shadow-map texels. The other shapes are the same in both.
  enum class Detail { Full, Coarse };
  static Mesh Build(Primitive primitive, Detail detail = Detail::Full);
  static bool IsRound(Primitive primitive);

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

}  // namespace sw
