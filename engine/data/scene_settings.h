#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/data/field_codec.h"

namespace sw {

// The "settings" of a scene file: named sections of scene-wide values. "layers" (names of the
// physics layers) and "render" (the look of RenderSettings) are built in; a module adds its own
// section with AddSection. A section is read with the rest of the file and applied only once the
// whole file is good, just before its objects enter the scene.
class SceneSettings {
 public:
  using Apply = std::function<void()>;
  // Reads one section; on success sets `apply` to the change to make, else calls reader.Fail.
  using SectionReader = std::function<bool(const Json& section, FieldReader& reader, Apply& apply)>;

  static void AddSection(const std::string& name, SectionReader read);
  static const SectionReader* Find(std::string_view name);
  // The known section names, quoted and separated by commas, for messages.
  static std::string Names();

  // Physics layer names: "Tree" -> 7. The common engines' built-in names are there from the
  // start ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5); a scene's
  // "layers" section adds to them.
  static int LayerFromName(std::string_view name);  // -1 when unknown
  static void SetLayerName(int layer, const std::string& name);
  static std::string LayerName(int layer);
};

}  // namespace sw
