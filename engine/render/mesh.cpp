#include "engine/render/mesh.h"

#include <array>
#include <cmath>

namespace sw {
namespace {

constexpr std::array<const char*, kPrimitiveCount> kNames = {
    "box", "cylinder", "capsule", "sphere", "cone", "plane", "quad"};

// Around the y axis of round shapes, and per quarter circle of spheres and capsules.
constexpr int kSegments[] = {24, 12};
constexpr int kRings[] = {8, 3};

// A point of a profile turned about the y axis: its radius and height, and the normal's radial
// and vertical parts.
struct ProfilePoint {
  float radius = 0.0f;
  float y = 0.0f;
  float normalRadial = 1.0f;
  float normalY = 0.0f;
};

class MeshBuilder {
 public:
  MeshBuilder(Mesh& mesh, int segments) : _mesh(mesh), _segments(segments) {}

  uint32_t Add(const Vec3& position, const Vec3& normal) {
    _mesh.vertices.push_back({position, glm::normalize(normal)});
    return static_cast<uint32_t>(_mesh.vertices.size() - 1);
  }

  // Adds a triangle wound so that cross(b - a, c - a) points along its vertices' normals; a
  // triangle of no area (the tip of a cone) is left out.
  // NOTE: the area test is relative to the edges and coincident corners are caught exactly:
  // with fused multiply-adds, the cross product of a vector with itself is a rounding error
  // rather than zero, and a fixed threshold let such slivers through with a random winding.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& v = _mesh.vertices;
    const Vec3 ab = v[b].position - v[a].position;
    const Vec3 ac = v[c].position - v[a].position;
    if (v[a].position == v[b].position || v[b].position == v[c].position ||
        v[a].position == v[c].position) {
      return;
    }
    const Vec3 face = glm::cross(ab, ac);
    if (glm::length(face) <= 1e-5f * glm::length(ab) * glm::length(ac)) {
      return;
    }
    if (glm::dot(face, v[a].normal + v[b].normal + v[c].normal) < 0.0f) {
      std::swap(b, c);
    }
    _mesh.indices.insert(_mesh.indices.end(), {a, b, c});
  }

  // A flat four-sided face, corners in order around it.
  void Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& normal) {
    const uint32_t a = Add(p0, normal);
    const uint32_t b = Add(p1, normal);
    const uint32_t c = Add(p2, normal);
    const uint32_t d = Add(p3, normal);
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  // A flat disc of radius 0.5 at height y facing up (+1) or down (-1).
  void Disc(float y, float facing) {
    const Vec3 normal{0.0f, facing, 0.0f};
    const uint32_t centre = Add({0.0f, y, 0.0f}, normal);
    const uint32_t first = static_cast<uint32_t>(_mesh.vertices.size());
    for (int j = 0; j <= _segments; j++) {
      const float phi = 2.0f * math::kPi * j / _segments;
      Add({0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, normal);
    }
    for (int j = 0; j < _segments; j++) {
      Triangle(centre, first + j, first + j + 1);
    }
  }

  // The surface swept by turning the profile (bottom to top) once about the y axis.
  void Lathe(const std::vector<ProfilePoint>& profile) {
    const uint32_t first = static_cast<uint32_t>(_mesh.vertices.size());
    const int columns = _segments + 1;  // the seam column is doubled
    for (const ProfilePoint& p : profile) {
      for (int j = 0; j < columns; j++) {
        const float phi = 2.0f * math::kPi * j / _segments;
        const Vec3 radial{std::cos(phi), 0.0f, std::sin(phi)};
        // NOTE: a tip (a cone's apex) is shared by one triangle per segment, the one to its
        // column's left; its normal points between the two sides, or the facets streak.
        const float tipPhi = phi - math::kPi / _segments;
        const Vec3 normalRadial =
            p.radius == 0.0f ? Vec3(std::cos(tipPhi), 0.0f, std::sin(tipPhi)) : radial;
        Add(radial * p.radius + Vec3(0.0f, p.y, 0.0f),
            normalRadial * p.normalRadial + Vec3(0.0f, p.normalY, 0.0f));
      }
    }
    for (size_t i = 0; i + 1 < profile.size(); i++) {
      for (int j = 0; j < _segments; j++) {
        const uint32_t a = first + static_cast<uint32_t>(i * columns + j);
        const uint32_t b = a + 1;
        const uint32_t c = a + columns + 1;
        const uint32_t d = a + columns;
        Triangle(a, b, c);
        Triangle(a, c, d);
      }
    }
  }

 private:
  Mesh& _mesh;
  int _segments;
};

// A quarter circle of radius 0.5 centred at height `centreY`, from angle `from` to `to`
// (radians, 0 at the equator).
void AddArc(std::vector<ProfilePoint>& profile, float centreY, float from, float to, int rings) {
  for (int k = 0; k <= rings; k++) {
    const float theta = from + (to - from) * k / rings;
    profile.push_back({0.5f * std::cos(theta), centreY + 0.5f * std::sin(theta), std::cos(theta),
                       std::sin(theta)});
  }
}

void BuildBox(MeshBuilder& b) {
  for (int axis = 0; axis < 3; axis++) {
    for (float side : {-1.0f, 1.0f}) {
      Vec3 n{0.0f};
      n[axis] = side;
      Vec3 u{0.0f};
      u[(axis + 1) % 3] = 0.5f;
      Vec3 v{0.0f};
      v[(axis + 2) % 3] = 0.5f;
      const Vec3 c = n * 0.5f;
      b.Quad(c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
}

}  // namespace

const char* PrimitiveName(Primitive primitive) {
  return kNames[static_cast<int>(primitive)];
}

bool PrimitiveFromName(std::string_view name, Primitive& primitive) {
  for (int i = 0; i < kPrimitiveCount; i++) {
    if (name == kNames[i]) {
      primitive = static_cast<Primitive>(i);
      return true;
    }
  }
  return false;
}

bool Mesh::IsRound(Primitive primitive) {
  return primitive == Primitive::Cylinder || primitive == Primitive::Capsule ||
         primitive == Primitive::Sphere || primitive == Primitive::Cone;
}

Mesh Mesh::Build(Primitive primitive, Detail detail) {
  Mesh mesh;
  const int level = static_cast<int>(detail);
  const int rings = kRings[level];
  MeshBuilder b(mesh, kSegments[level]);
  const float slope = 1.0f / std::sqrt(1.25f);  // the cone's side normal: radius 0.5 over height 1
  std::vector<ProfilePoint> profile;
  switch (primitive) {
    case Primitive::Box:
      BuildBox(b);
      break;
    case Primitive::Cylinder:
      b.Lathe({{0.5f, -0.5f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.0f}});
      b.Disc(-0.5f, -1.0f);
      b.Disc(0.5f, 1.0f);
      break;
    case Primitive::Capsule:
      AddArc(profile, -0.5f, -0.5f * math::kPi, 0.0f, rings);
      AddArc(profile, 0.5f, 0.0f, 0.5f * math::kPi, rings);
      b.Lathe(profile);
      break;
    case Primitive::Sphere:
      AddArc(profile, 0.0f, -0.5f * math::kPi, 0.0f, rings);
      profile.pop_back();
      AddArc(profile, 0.0f, 0.0f, 0.5f * math::kPi, rings);
      b.Lathe(profile);
      break;
    case Primitive::Cone:
      b.Lathe({{0.5f, -0.5f, slope, 0.5f * slope}, {0.0f, 0.5f, slope, 0.5f * slope}});
      b.Disc(-0.5f, -1.0f);
      break;
    case Primitive::Plane:
      b.Quad({-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f},
             {0.0f, 1.0f, 0.0f});
      break;
    case Primitive::Quad:
      b.Quad({-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f},
             {0.0f, 0.0f, -1.0f});
      break;
  }
  return mesh;
}

}  // namespace sw
