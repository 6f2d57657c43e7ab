/*
 * Turns JSON names into shared materials and mesh primitives, reporting anything else through the
 * reader along with what was expected.
 */
#include "engine/render/render_fields.h"

namespace sw {

bool FieldCodec<std::shared_ptr<Material>>::Read(const Json& j, std::shared_ptr<Material>& out,
                                                 FieldReader& reader) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) {
    return reader.Fail("the name of a material, or null", j);
  }
  std::shared_ptr<Material> material = MaterialTable::Find(j.get_ref<const std::string&>());
  // An unknown name fails instead of reading as null, so only an explicit null clears the field;
  // `out` keeps its old value here.
  if (material == nullptr) {
    return reader.Fail("the name of a material of the material table", j);
  }
  out = std::move(material);
  return true;
}

bool FieldCodec<Primitive>::Read(const Json& j, Primitive& out, FieldReader& reader) {
  constexpr std::string_view kExpected =
      "one of \"box\", \"cylinder\", \"capsule\", \"sphere\", \"cone\", \"plane\", \"quad\"";
  // The string test must come first, since get_ref throws on a value of another type.
  if (!j.is_string() || !PrimitiveFromName(j.get_ref<const std::string&>(), out)) {
    return reader.Fail(kExpected, j);
  }
  return true;
}

}  // namespace sw
