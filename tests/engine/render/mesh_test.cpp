/*
 * Tests the built-in primitive meshes at both levels of detail against a table of expected bounds,
 * and the look-up of primitives by name. Each mesh has its index count compared with the full one,
 * its vertices measured, and its normals and winding checked triangle by triangle. A primitive is
 * covered only if it has a row in kCases.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sw {
namespace {

struct PrimitiveCase {
  Primitive primitive;
  // Opposite corners of the box that just encloses the shape. They are equal on one axis for the
  // flat shapes.
  Vec3 lo;
  Vec3 hi;
};

// Unit sizes centred on the origin, as the scene data expects them.
const PrimitiveCase kCases[] = {
    {Primitive::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {Primitive::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {Primitive::Cylinder, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {Primitive::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {Primitive::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {Primitive::Plane, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}},
    {Primitive::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
};

// At both levels of detail; the coarse one of a round shape has at most half the triangles.
TEST(MeshTest, PrimitivesHaveUnitSizesAndOutwardWinding) {
  for (const Mesh::Detail detail : {Mesh::Detail::Full, Mesh::Detail::Coarse}) {
    for (const PrimitiveCase& c : kCases) {
      SCOPED_TRACE(std::string(PrimitiveName(c.primitive)) +
                   (detail == Mesh::Detail::Coarse ? " coarse" : " full"));
      const Mesh mesh = Mesh::Build(c.primitive, detail);
      // Counted in indices, three to a triangle, on both sides of the comparisons below, so the
      // ratio is that of the triangles.
      const size_t fullTriangles = Mesh::Build(c.primitive).indices.size();
      if (detail == Mesh::Detail::Coarse && Mesh::IsRound(c.primitive)) {
        EXPECT_LE(mesh.indices.size() * 2, fullTriangles);
      } else {
        EXPECT_EQ(mesh.indices.size(), fullTriangles);
      }
      ASSERT_FALSE(mesh.indices.empty());
      // Has to stop the test here: the loop below reads indices in threes and would run past the
      // end.
      ASSERT_EQ(mesh.indices.size() % 3, 0u);
      // The bounds start inside out, so that the first vertex sets both of them.
      Vec3 lo{1e9f};
      Vec3 hi{-1e9f};
      for (const Mesh::Vertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      }
      for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(lo[axis], c.lo[axis], 1e-4f);
        EXPECT_NEAR(hi[axis], c.hi[axis], 1e-4f);
      }
      // Every triangle faces the way its normals say, and on the closed shapes away from the
      // centre: culling and lighting both rely on it.
      const bool closed = c.primitive != Primitive::Plane && c.primitive != Primitive::Quad;
      for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Mesh::Vertex& a = mesh.vertices[mesh.indices[i]];
        const Mesh::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const Mesh::Vertex& d = mesh.vertices[mesh.indices[i + 2]];
        // Swapping two of the three indices turns this vector round, so a wrong winding gives a
        // negative product with the normals. A triangle without area gives 0 and fails too.
        const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
        ASSERT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3;
        if (closed) {
          // The middle of the triangle, seen from the origin, serves as the outward direction;
          // this works because the closed shapes are convex and centred there. The flat ones pass
          // through the origin and would give 0.
          ASSERT_GT(glm::dot(face, (a.position + b.position + d.position) / 3.0f), 0.0f)
              << "triangle " << i / 3;
        }
      }
    }
  }
  // The flat shapes skip the outward check, so the side they face is fixed here.
  EXPECT_EQ(Mesh::Build(Primitive::Plane).vertices[0].normal, Vec3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(Mesh::Build(Primitive::Quad).vertices[0].normal, Vec3(0.0f, 0.0f, -1.0f));
}

TEST(MeshTest, PrimitiveNamesRoundTripAndUnknownNamesAreRejected) {
  for (const PrimitiveCase& c : kCases) {
    Primitive read = Primitive::Box;
    ASSERT_TRUE(PrimitiveFromName(PrimitiveName(c.primitive), read));
    EXPECT_EQ(read, c.primitive);
  }
  // A value that neither name below asks for, so that a failed look-up which still wrote to its
  // output could be seen.
  Primitive untouched = Primitive::Cone;
  EXPECT_FALSE(PrimitiveFromName("Box", untouched));
  EXPECT_FALSE(PrimitiveFromName("", untouched));
  EXPECT_EQ(untouched, Primitive::Cone);
}

}  // namespace
}  // namespace sw
