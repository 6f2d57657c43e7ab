#pragma once

#include "engine/fields/field_codec.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <memory>

namespace sw {

// The render module's types as fields of data files.
// A material of the material table, by name, or null.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static bool Read(const Json& j, std::shared_ptr<Material>& out, FieldReader& reader);
};

// A mesh primitive by name: "box", "cylinder", "capsule", "sphere", "cone", "plane", "quad".
template <>
struct FieldCodec<Primitive> {
  static bool Read(const Json& j, Primitive& out, FieldReader& reader);
};

}  // namespace sw
