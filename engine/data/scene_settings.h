#pragma once

#include "engine/fields/field_codec.h"

#include <functional>
#include <string>
#include <string_view>

namespace sw {

class Scene;

// The "settings" of a scene file: named sections of scene-wide values: "layers" (names of the
// physics layers), "physics" (gravity and the layer pairs that never collide) and "render" (the
// look of RenderSettings). A section is read with the rest of the file and applied only once the
// whole file is good, just before its objects enter the scene.
class SceneSettings {
 public:
  // Applies the section to the scene the file is loaded into.
  using Apply = std::function<void(Scene& scene)>;
  // Reads one section; on success sets `apply` to the change to make, else calls reader.Fail.
  using SectionReader = std::function<bool(const Json& section, FieldReader& reader, Apply& apply)>;

  static const SectionReader* Find(std::string_view name);
  // The known section names, quoted and separated by commas, for messages.
  static std::string Names();
};

}  // namespace sw
