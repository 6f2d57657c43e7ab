/*
 * Reads the settings of a scene file in two phases. Find looks a section name up in a fixed table
 * and gives its reader, which checks the JSON and hands back an Apply function holding the parsed
 * values. Nothing changes in the scene or in Physics until that function runs, so a bad section
 * found later in the file costs nothing. A reader that fails returns false and leaves `apply`
 * unset.
 */
#include "engine/data/scene_settings.h"

#include "engine/core/layer_mask.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/render_settings.h"

#include <map>
#include <optional>
#include <vector>

namespace sw {
namespace {

constexpr int kLayerCount = LayerMask::kLayerCount;

// std::less<> lets Find look up a string_view without building a std::string.
struct Sections {
  std::map<std::string, SceneSettings::SectionReader, std::less<>> readers;
};

// "layers": {"7": "Tree", "6": "Wood"}: each layer and each name at most once.
bool ReadLayers(const Json& section, FieldReader& reader, SceneSettings::Apply& apply) {
  if (!section.is_object()) {
    return reader.Fail("an object of layer numbers to names, like {\"7\": \"Tree\"}", section);
  }
  std::vector<std::pair<int, std::string>> names;
  for (const auto& [key, value] : section.items()) {
    // The place is held until the end of this round, so a failure below is reported at this key.
    auto place = reader.At(key);
    int layer = -1;
    // At most two characters, digits only, is what keeps std::stoi from throwing. "7" gives 7;
    // "-1", "" and "100" leave -1 and fail the range check below, as does "32", which is converted
    // first.
    if (key.size() <= 2 && !key.empty() && key.find_first_not_of("0123456789") == key.npos) {
      layer = std::stoi(key);
    }
    if (layer < 0 || layer >= kLayerCount) {
      return reader.FailWith("a layer number from 0 to 31 as the key", "\"" + key + "\"");
    }
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      return reader.Fail("a layer name", value);
    }
    const std::string& name = value.get_ref<const std::string&>();
    // Compares with the names read so far: {"6": "Wood", "7": "Wood"} fails at the second of the
    // two.
    for (const auto& [other, otherName] : names) {
      if (otherName == name) {
        return reader.Fail("a name no other layer of this file has", value);
      }
    }
    names.emplace_back(layer, name);
  }
  // The names are captured by copy because the function runs after this reader has returned.
  apply = [names](Scene& scene) {
    for (const auto& [layer, name] : names) {
      scene.layers().SetName(layer, name);
    }
  };
  return true;
}

// A layer by number or by name.
bool ReadLayer(const Json& j, int& layer, FieldReader& reader) {
  if (j.is_string()) {
    // An unknown name gives a negative number, which turns into the failure on the next line.
    layer = reader.FindLayer(j.get_ref<const std::string&>());
    return layer >= 0 || reader.Fail("a layer number or the name of a layer", j);
  }
  // The codec takes its range from the reader, so the limits must be set before the read. Both
  // ends are allowed, hence one less than the count.
  reader.SetLimits({0, kLayerCount - 1});
  return FieldCodec<int>::Read(j, layer, reader);
}

// "physics": {"gravity": [0, -9.81, 0], "ignoreCollisions": [["Wood", "Character"], [0, 6]]}.
// A scene that lists ignored pairs gives the whole matrix: every other pair collides.
bool ReadPhysics(const Json& section, FieldReader& reader, SceneSettings::Apply& apply) {
  if (!section.is_object()) {
    return reader.Fail("an object of physics settings", section);
  }
  // Starts from the gravity in force now: a section without "gravity" sets this same value again
  // when applied.
  Vec3 gravity = Physics::gravity();
  // Tells a missing list from an empty one. "ignoreCollisions": [] resets the matrix so that every
  // pair collides, while leaving the key out keeps the matrix as it is.
  bool hasPairs = false;
  std::vector<std::pair<int, int>> pairs;
  for (const auto& [key, value] : section.items()) {
    auto place = reader.At(key);
    if (key == "gravity") {
      reader.SetLimits({-1000.0, 1000.0});
      if (!FieldCodec<Vec3>::Read(value, gravity, reader)) {
        return false;
      }
    } else if (key == "ignoreCollisions") {
      hasPairs = true;
      if (!value.is_array()) {
        return reader.Fail("an array of layer pairs", value);
      }
      for (size_t i = 0; i < value.size(); ++i) {
        auto pairPlace = reader.At(i);
        if (!value[i].is_array() || value[i].size() != 2) {
          return reader.Fail("a pair of layers, like [\"Wood\", \"Character\"]", value[i]);
        }
        int a = 0;
        int b = 0;
        {
          // The inner block ends this place before the one for element 1 begins; otherwise an
          // error in the second layer would be reported below the first.
          auto first = reader.At(size_t(0));
          if (!ReadLayer(value[i][0], a, reader)) {
            return false;
          }
        }
        auto second = reader.At(size_t(1));
        if (!ReadLayer(value[i][1], b, reader)) {
          return false;
        }
        pairs.emplace_back(a, b);
      }
    } else {
      return reader.FailWith("one of \"gravity\", \"ignoreCollisions\"", "\"" + key + "\"");
    }
  }
  apply = [gravity, hasPairs, pairs](Scene&) {
    Physics::SetGravity(gravity);
    if (hasPairs) {
      // The reset must come before the loop, or it would wipe out the pairs just set.
      Physics::ResetLayerCollisions();
      for (const auto& [a, b] : pairs) {
        Physics::IgnoreLayerCollision(a, b);
      }
    }
  };
  return true;
}

// "render": {"ambientColor": [...], "fog": true, ...}: the members of RenderSettings.
bool ReadRender(const Json& section, FieldReader& reader, SceneSettings::Apply& apply) {
  if (!section.is_object()) {
    return reader.Fail("an object of render settings", section);
  }
  // Only the members the section names change.
  struct Values {
    std::optional<Color> ambientColor;
    std::optional<Color> ambientGroundColor;
    std::optional<float> ambientIntensity;
    std::optional<Color> skyColor;
    std::optional<Color> skyHorizonColor;
    std::optional<bool> fog;
    std::optional<Color> fogColor;
    std::optional<float> fogStart;
    std::optional<float> fogEnd;
    std::optional<float> shadowDistance;
  };
  Values v;
  for (const auto& [key, value] : section.items()) {
    auto place = reader.At(key);
    // Set again for each key, before its value is read: numbers run from 0 to 100000.
    reader.SetLimits({0.0, 1.0e5});
    bool ok = false;
    if (key == "ambientColor") {
      // emplace() marks the member as given and hands the codec a default value to fill. If the
      // read fails the member stays marked, but the reader then returns without setting `apply`,
      // so the value is never used.
      ok = FieldCodec<Color>::Read(value, v.ambientColor.emplace(), reader);
    } else if (key == "ambientGroundColor") {
      ok = FieldCodec<Color>::Read(value, v.ambientGroundColor.emplace(), reader);
    } else if (key == "ambientIntensity") {
      ok = FieldCodec<float>::Read(value, v.ambientIntensity.emplace(), reader);
    } else if (key == "skyColor") {
      ok = FieldCodec<Color>::Read(value, v.skyColor.emplace(), reader);
    } else if (key == "skyHorizonColor") {
      ok = FieldCodec<Color>::Read(value, v.skyHorizonColor.emplace(), reader);
    } else if (key == "fog") {
      ok = FieldCodec<bool>::Read(value, v.fog.emplace(), reader);
    } else if (key == "fogColor") {
      ok = FieldCodec<Color>::Read(value, v.fogColor.emplace(), reader);
    } else if (key == "fogStart") {
      ok = FieldCodec<float>::Read(value, v.fogStart.emplace(), reader);
    } else if (key == "fogEnd") {
      ok = FieldCodec<float>::Read(value, v.fogEnd.emplace(), reader);
    } else if (key == "shadowDistance") {
      ok = FieldCodec<float>::Read(value, v.shadowDistance.emplace(), reader);
    } else {
      return reader.FailWith(
          "one of \"ambientColor\", \"ambientGroundColor\", \"ambientIntensity\", \"skyColor\", "
          "\"skyHorizonColor\", \"fog\", \"fogColor\", \"fogStart\", \"fogEnd\", "
          "\"shadowDistance\"",
          "\"" + key + "\"");
    }
    if (!ok) {
      return false;
    }
  }
  apply = [v](Scene& scene) {
    RenderSettings& look = scene.System<RenderSettings>();
    // Tests whether the optional holds a value, not the value itself, so "fog": false is written
    // and a missing "fog" is not.
    const auto set = [](auto& to, const auto& from) {
      if (from) {
        to = *from;
      }
    };
    set(look.ambientColor, v.ambientColor);
    set(look.ambientGroundColor, v.ambientGroundColor);
    set(look.ambientIntensity, v.ambientIntensity);
    set(look.skyColor, v.skyColor);
    set(look.skyHorizonColor, v.skyHorizonColor);
    set(look.fog, v.fog);
    set(look.fogColor, v.fogColor);
    set(look.fogStart, v.fogStart);
    set(look.fogEnd, v.fogEnd);
    set(look.shadowDistance, v.shadowDistance);
  };
  return true;
}

// Built on first use, so it does not depend on the order in which source files set up their
// globals. Each reader must be added here to be found by Find and listed by Names.
const Sections& TheSections() {
  static const Sections sections = [] {
    Sections s;
    s.readers.emplace("layers", ReadLayers);
    s.readers.emplace("physics", ReadPhysics);
    s.readers.emplace("render", ReadRender);
    return s;
  }();
  return sections;
}

}  // namespace

// The pointer stays valid because the table does not change once it is built. An unknown name
// gives nullptr.
const SceneSettings::SectionReader* SceneSettings::Find(std::string_view name) {
  const auto& readers = TheSections().readers;
  auto it = readers.find(name);
  return it == readers.end() ? nullptr : &it->second;
}

// The map keeps its keys sorted, so the result is "layers", "physics", "render", each in quotes.
std::string SceneSettings::Names() {
  std::string names;
  for (const auto& [name, read] : TheSections().readers) {
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  }
  return names;
}

}  // namespace sw
